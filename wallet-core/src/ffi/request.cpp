/*
 * Reads a request from the parser's text into a Request. readTop consumes the top level, resolves
 * "op" against kVariants and leaves the other fields as one container node in the parser's stack.
 * readRequest then builds name, optional and field tables for that op and hands them to
 * readRecord, which sends each matched field to readField. Nested records (Versions, Signers,
 * Utxo) go through readRecord too, with their own static tables. Every refusal is thrown as
 * ReadError, and the end of input is checked only after all fields are read.
 */
#include "ffi/request.h"

#include <array>
#include <initializer_list>
#include <span>

namespace wallet {

using reader::Kind;
using reader::Node;
using reader::Parser;
using reader::ReadError;

namespace {

// Every field any operation can carry; readField switches on it and fieldName gives its key in the
// request.
enum class Field {
    Text,
    Key,
    Address,
    FromAddress,
    ToAddress,
    Signers,
    Koinu,
    Amount,
    Utxos,
    RawTxs,
    Hex,
    Data,
    Versions,
    FeePerByte,
};

// The final return is reached only for a value outside the listed enumerators.
constexpr const char *fieldName(Field f)
{
    switch (f) {
    case Field::Text: return "text";
    case Field::Key: return "key";
    case Field::Address: return "address";
    case Field::FromAddress: return "fromAddress";
    case Field::ToAddress: return "toAddress";
    case Field::Signers: return "signers";
    case Field::Koinu: return "koinu";
    case Field::Amount: return "amount";
    case Field::Utxos: return "utxos";
    case Field::RawTxs: return "rawTxs";
    case Field::Hex: return "hex";
    case Field::Data: return "data";
    case Field::Versions: return "versions";
    case Field::FeePerByte: return "feePerByte";
    }
    return "";
}

// Only these three may be left out of the object form, or given as null, which leaves the
// Request's defaults (empty optionals, default Versions).
constexpr bool fieldOptional(Field f)
{
    return f == Field::Data || f == Field::Versions || f == Field::FeePerByte;
}

// A variant's index in kVariants is cast straight to Op by readOp and used to index back in
// readRequest, so the table order must match enum Op. `fields` gives the array-form order and
// holds at most 8 entries.
struct Variant {
    const char *op;
    const char *record;
    std::initializer_list<Field> fields;
};

// In their fixed order: the order of the unknown-variant message and of the array form.
const std::array<Variant, 12> kVariants{{
    {"newKey", "struct variant Request::NewKey", {}},
    {"parseKey", "struct variant Request::ParseKey", {Field::Text}},
    {"keyInfo", "struct variant Request::KeyInfo", {Field::Key, Field::Versions}},
    {"wif", "struct variant Request::Wif", {Field::Key, Field::Versions}},
    {"decodeAddress", "struct variant Request::DecodeAddress", {Field::Address, Field::Versions}},
    {"depositAddress",
     "struct variant Request::DepositAddress",
     {Field::Address, Field::Signers, Field::Versions}},
    {"pegOutData", "struct variant Request::PegOutData", {Field::Address, Field::Versions}},
    {"parseDoge", "struct variant Request::ParseDoge", {Field::Text}},
    {"formatDoge", "struct variant Request::FormatDoge", {Field::Koinu}},
    {"planPayment",
     "struct variant Request::PlanPayment",
     {Field::FromAddress, Field::Utxos, Field::RawTxs, Field::ToAddress, Field::Amount, Field::Data,
      Field::Versions, Field::FeePerByte}},
    {"decodeTx", "struct variant Request::DecodeTx", {Field::Hex, Field::Versions}},
    {"buildPayment",
     "struct variant Request::BuildPayment",
     {Field::Key, Field::Utxos, Field::RawTxs, Field::ToAddress, Field::Amount, Field::Data,
      Field::Versions, Field::FeePerByte}},
}};

[[noreturn]] void fault(std::string message)
{
    throw ReadError{std::move(message)};
}

// The found part comes from reader::describeFound; the expected part is the caller's wording, such
// as "a string" or a record name.
[[noreturn]] void invalidType(const Node &n, std::string_view expected)
{
    fault("invalid type: " + reader::describeFound(n) + ", expected " + std::string(expected));
}

// 1 gives "1 element"; 0 and 3 give "0 elements" and "3 elements".
std::string elements(std::size_t k)
{
    return std::to_string(k) + (k == 1 ? " element" : " elements");
}

// Reads a record written as an object (fields by name, unknown ones ignored) or as an array of
// its field values in order. `read(i, node)` reads field i.
template <typename Read>
void readRecord(const Parser &p, const Node &n, std::string_view record,
                std::span<const std::string_view> names, std::span<const bool> optional, Read read)
{
    const std::size_t k = names.size();
    if (n.kind == Kind::Object) {
        // One flag per field, so a record may have at most 16 fields; the largest used here has 8.
        std::array<bool, 16> seen{};
        for (std::uint32_t m = 0; m < n.count; ++m) {
            const reader::Member &member = p.member(n.first + m);
            // Linear match by key; keys that name no field are skipped without error.
            std::size_t i = 0;
            while (i < k && member.key != names[i])
                ++i;
            if (i == k)
                continue;
            if (seen[i])
                fault("duplicate field `" + std::string(names[i]) + "`");
            seen[i] = true;
            // Fields are read in the text's member order, not the table's order.
            read(i, p.node(member.node));
        }
        // Missing fields are reported only after every member was read, so a bad value earlier in
        // the object is reported first.
        for (std::size_t i = 0; i < k; ++i)
            if (!seen[i] && !optional[i])
                fault("missing field `" + std::string(names[i]) + "`");
        return;
    }
    if (n.kind == Kind::Array) {
        // In array form every field is positional, optional ones included. For the three-field
        // Versions, [1,2] stops at i = 2 with "invalid length 2, expected struct Versions with 3
        // elements".
        for (std::size_t i = 0; i < k; ++i) {
            if (i >= n.count)
                fault("invalid length " + std::to_string(i) + ", expected " + std::string(record) +
                      " with " + elements(k));
            read(i, p.node(p.member(n.first + static_cast<std::uint32_t>(i)).node));
        }
        // Surplus elements are refused only after the first k were read: [1,2,3,4] as Versions
        // gives "invalid length 4, expected 3 elements in sequence".
        if (n.count > k)
            fault("invalid length " + std::to_string(n.count) + ", expected " + elements(k) +
                  " in sequence");
        return;
    }
    invalidType(n, record);
}

// The returned view points into the parser's node, so it lives only as long as the parser.
std::string_view readString(const Node &n)
{
    if (n.kind != Kind::String)
        invalidType(n, "a string");
    return n.string;
}

std::uint64_t readUnsigned(const Node &n, std::uint64_t max, const char *expected)
{
    // A UInt above max is refused with its value, e.g. 256 read as u8 gives "invalid value:
    // integer `256`, expected u8".
    if (n.kind == Kind::UInt) {
        if (n.number.u > max)
            fault("invalid value: integer `" + std::to_string(n.number.u) + "`, expected " +
                  expected);
        return n.number.u;
    }
    // An Int node is refused whatever its value; only UInt nodes are accepted.
    if (n.kind == Kind::Int)
        fault("invalid value: integer `" + std::to_string(n.number.i) + "`, expected " + expected);
    invalidType(n, expected);
}

std::int64_t readSigned(const Node &n)
{
    if (n.kind == Kind::Int)
        return n.number.i;
    // A UInt up to INT64_MAX is taken as signed; anything larger is refused.
    if (n.kind == Kind::UInt) {
        if (n.number.u > static_cast<std::uint64_t>(INT64_MAX))
            fault("invalid value: integer `" + std::to_string(n.number.u) + "`, expected i64");
        return static_cast<std::int64_t>(n.number.u);
    }
    invalidType(n, "i64");
}

std::uint8_t readU8(const Node &n)
{
    return static_cast<std::uint8_t>(readUnsigned(n, 0xff, "u8"));
}

Versions readVersions(const Parser &p, const Node &n)
{
    static constexpr std::string_view names[] = {"p2pkh", "p2sh", "wif"};
    static constexpr bool optional[] = {false, false, false};
    Versions v;
    // Indices 0, 1 and 2 are p2pkh, p2sh and wif, in the order of `names`.
    readRecord(p, n, "struct Versions", names, optional, [&](std::size_t i, const Node &value) {
        std::uint8_t byte = readU8(value);
        (i == 0 ? v.p2pkh : i == 1 ? v.p2sh : v.wif) = byte;
    });
    return v;
}

Signers readSigners(const Parser &p, const Node &n)
{
    static constexpr std::string_view names[] = {"required", "publicKeys"};
    static constexpr bool optional[] = {false, false};
    Signers s;
    readRecord(p, n, "struct Signers", names, optional, [&](std::size_t i, const Node &value) {
        if (i == 0) {
            s.required = readU8(value);
            return;
        }
        // publicKeys must be an array, and each element must be a string.
        if (value.kind != Kind::Array)
            invalidType(value, "a sequence");
        s.publicKeys.clear();
        s.publicKeys.reserve(value.count);
        for (std::uint32_t e = 0; e < value.count; ++e)
            s.publicKeys.push_back(readString(p.node(p.member(value.first + e).node)));
    });
    return s;
}

void readUtxo(const Parser &p, const Node &n, Utxo &u)
{
    static constexpr std::string_view names[] = {"txid", "vout", "value", "script",
                                                 "confirmations"};
    static constexpr bool optional[] = {false, false, false, false, false};
    // vout is bounded to u32. value and script stay as text; confirmations is a signed 64-bit
    // value.
    readRecord(p, n, "struct Utxo", names, optional, [&](std::size_t i, const Node &value) {
        switch (i) {
        case 0: u.txid = readString(value); break;
        case 1: u.vout = static_cast<std::uint32_t>(readUnsigned(value, 0xffffffff, "u32")); break;
        case 2: u.value = readString(value); break;
        case 3: u.script = readString(value); break;
        default: u.confirmations = readSigned(value); break;
        }
    });
}

// Writes straight into the Request; which members are set depends only on the fields the variant
// lists.
void readField(const Parser &p, Request &r, Field f, const Node &n)
{
    // Optional fields: null is the same as absent.
    if (fieldOptional(f) && n.kind == Kind::Null)
        return;
    switch (f) {
    case Field::Text: r.text = readString(n); break;
    case Field::Key: r.key = readString(n); break;
    case Field::Address: r.address = readString(n); break;
    case Field::FromAddress: r.fromAddress = readString(n); break;
    case Field::ToAddress: r.toAddress = readString(n); break;
    case Field::Amount: r.amount = readString(n); break;
    case Field::Hex: r.hex = readString(n); break;
    case Field::Data: r.data = readString(n); break;
    // Koinu and feePerByte accept the full u64 range.
    case Field::Koinu: r.koinu = readUnsigned(n, UINT64_MAX, "u64"); break;
    case Field::FeePerByte: r.feePerByte = readUnsigned(n, UINT64_MAX, "u64"); break;
    case Field::Versions: r.versions = readVersions(p, n); break;
    case Field::Signers: r.signers = readSigners(p, n); break;
    case Field::Utxos:
        if (n.kind != Kind::Array)
            invalidType(n, "a sequence");
        // Sizes the vector to the element count first, so each Utxo is filled in place by index.
        r.utxos.assign(n.count, Utxo{});
        for (std::uint32_t e = 0; e < n.count; ++e)
            readUtxo(p, p.node(p.member(n.first + e).node), r.utxos[e]);
        break;
    case Field::RawTxs:
        if (n.kind != Kind::Object)
            invalidType(n, "a map");
        r.rawTxs.clear();
        r.rawTxs.reserve(n.count);
        for (std::uint32_t e = 0; e < n.count; ++e) {
            const reader::Member &m = p.member(n.first + e);
            // Map keys are not checked for repeats: with insert_or_assign a repeated key keeps its
            // last value.
            r.rawTxs.insert_or_assign(m.key, readString(p.node(m.node)));
        }
        break;
    }
}

// The value of "op": a string naming one of the twelve operations.
Op readOp(Parser &p)
{
    int c = p.skipSpace();
    if (c < 0)
        p.errorAtNext("EOF while parsing a value");
    if (c != '"')
        p.invalidTypeHere("variant identifier");
    // Steps over the opening quote before parseString reads the rest.
    p.advance();
    std::string_view name = p.parseString();
    for (std::size_t i = 0; i < kVariants.size(); ++i)
        if (name == kVariants[i].op)
            return static_cast<Op>(i);
    // The refusal lists all twelve ops in table order, each in backticks.
    std::string message = "unknown variant `" + std::string(name) + "`, expected one of ";
    for (std::size_t i = 0; i < kVariants.size(); ++i) {
        if (i != 0)
            message += ", ";
        message += "`" + std::string(kVariants[i].op) + "`";
    }
    throw ReadError{message + p.positionAfter()};
}

// The request's top level: an object with "op" anywhere among its keys, or an array whose first
// element is the op. Returns the op and a container of the other fields.
std::uint32_t readTop(Parser &p, Op &op)
{
    int c = p.skipSpace();
    if (c == '{') {
        p.advance();
        // Entries pushed onto the stack after this mark become the container's members in
        // finishContainer.
        const std::size_t mark = p.stack().size();
        bool first = true;
        bool haveOp = false;
        while (p.nextMember(first, '}') != '}') {
            std::string_view key = p.parseKey();
            // A second "op" is caught as soon as its key is read, before its value.
            if (key == "op" && haveOp) {
                // The object's end is looked for before the fault is reported.
                if (p.skipSpace() == '}')
                    p.advance();
                throw ReadError{"duplicate field `op`" + p.positionAfter()};
            }
            p.expectColon();
            // The op is consumed here and never pushed, so readRecord never sees an "op" key.
            if (key == "op") {
                op = readOp(p);
                haveOp = true;
            } else {
                std::uint32_t value = p.parseValue(1);
                p.stack().push_back({key, value});
            }
        }
        // Steps over the closing brace; a missing op is reported only once the whole object was
        // read.
        p.advance();
        if (!haveOp)
            throw ReadError{"missing field `op`" + p.positionAfter()};
        return p.finishContainer(Kind::Object, mark);
    }
    if (c == '[') {
        p.advance();
        const std::size_t mark = p.stack().size();
        bool first = true;
        // An empty array has no op to read.
        if (p.nextMember(first, ']') == ']') {
            p.advance();
            throw ReadError{"missing field `op`" + p.positionAfter()};
        }
        // After the op, the remaining elements are the variant's fields in order. For newKey, with
        // no fields, any further element fails readRecord's length check.
        op = readOp(p);
        while (p.nextMember(first, ']') != ']') {
            std::uint32_t value = p.parseValue(1);
            // Array members carry an empty key; readRecord reads them by position only.
            p.stack().push_back({{}, value});
        }
        p.advance();
        return p.finishContainer(Kind::Array, mark);
    }
    // Anything else is read, then refused for what it is.
    std::uint32_t value = p.parseValue(0);
    throw ReadError{"invalid type: " + reader::describeFound(p.node(value)) +
                    ", expected internally tagged enum Request" + p.positionAfter()};
}

} // namespace

Request readRequest(Parser &p)
{
    Request r;
    std::uint32_t content = readTop(p, r.op);
    const Variant &variant = kVariants[static_cast<std::size_t>(r.op)];
    // Eight slots cover the largest variants, planPayment and buildPayment.
    std::array<std::string_view, 8> names{};
    std::array<bool, 8> optional{};
    std::array<Field, 8> fields{};
    std::size_t k = 0;
    for (Field f : variant.fields) {
        fields[k] = f;
        names[k] = fieldName(f);
        optional[k] = fieldOptional(f);
        ++k;
    }
    // For a variant with k fields, only the first k slots of each table are passed.
    readRecord(p, p.node(content), variant.record, std::span(names.data(), k),
               std::span(optional.data(), k),
               [&](std::size_t i, const Node &value) { readField(p, r, fields[i], value); });
    // Trailing text is checked only after every field was read, so a field error is reported
    // first.
    p.expectEnd();
    return r;
}

} // namespace wallet
