/*
 * Reads request text strictly as JSON into a flat tree and builds the text of its error messages.
 * parseValue walks the text recursively. Scalars become Node entries in nodes_, and each
 * container's children are gathered on stack_ until finishContainer copies them into members_ as
 * one contiguous run. String nodes point into the request text, or into a decoded_ entry when the
 * string held escapes. Every fault throws ReadError, whose position comes from position(). That
 * helper counts lines and byte columns from the start of the text, up to the parser's index.
 * describeFound, debugQuoted and floatText render an unexpected value for "invalid type" messages.
 */
#include "ffi/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace wallet::reader {

namespace {

// Bytes that end the fast scan of a string: the quote, the backslash and control characters.
constexpr bool isStringSpecial(unsigned char c) noexcept
{
    return c == '"' || c == '\\' || c < 0x20;
}

// Whether any of eight bytes is special, tested on all eight at once: a byte equal to '"' or
// '\\' becomes zero under the xor, and a byte below 0x20 borrows when 0x20 is taken from it. Each
// test is exact on whether such a byte exists, which is all the scan needs.
bool hasStringSpecial(std::uint64_t w) noexcept
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high = 0x8080808080808080ull;
    const std::uint64_t quote = w ^ (ones * '"');
    const std::uint64_t backslash = w ^ (ones * '\\');
    // Each of the three terms sets a byte's high bit where that byte matched. Masking with `high`
    // leaves a nonzero word only when some byte did.
    return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
            ((w - ones * 0x20) & ~w)) &
           high;
}

template <typename S>
void appendUtf8(S &out, char32_t cp)
{
    // This encodes one code point in 1 to 4 bytes. For example, 0xE9 falls in the two-byte range
    // and becomes 0xC0|0x03 = 0xC3 followed by 0x80|0x29 = 0xA9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// Characters that Rust's Debug form writes as \u{..}: controls, format characters, line and
// paragraph separators, private use and non-characters.
bool escapedInDebug(char32_t c) noexcept
{
    // The final test matches any code point whose low sixteen bits are FFFE or FFFF, in every
    // plane.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || (c >= 0x600 && c <= 0x605) ||
           c == 0x61c || c == 0x6dd || c == 0x70f || c == 0x180e || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || c == 0xfeff ||
           (c >= 0xfff9 && c <= 0xfffb) || (c >= 0xe000 && c <= 0xf8ff) || c >= 0xf0000 ||
           (c & 0xfffe) == 0xfffe;
}

} // namespace

std::string debugQuoted(std::string_view text)
{
    std::string out = "\"";
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        // The text is well-formed UTF-8: requests are checked before they are read.
        char32_t c = p[i];
        // The sequence length comes from the lead byte alone. A sequence cut short by the end of
        // the text is taken as a single byte, so reads never pass n.
        std::size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (i + len > n)
            len = 1;
        if (len > 1) {
            // This strips the lead byte's length marker bits, then shifts in six bits per
            // continuation byte. For C3 A9: 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            c &= 0x3fu >> (len - 1);
            for (std::size_t k = 1; k < len; ++k)
                c = c << 6 | (p[i + k] & 0x3f);
        }
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (escapedInDebug(c)) {
                char hex[16];
                auto r = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16);
                out += "\\u{";
                out.append(hex, r.ptr);
                out += "}";
            } else {
                out.append(text.substr(i, len));
            }
        }
        i += len;
    }
    out += "\"";
    return out;
}

std::string floatText(double value)
{
    // The shortest digits that read back as the same double, laid out without an exponent.
    char buf[64];
    // Scientific to_chars without a precision gives the shortest round-tripping form. 0.0015 comes
    // out as "1.5e-03".
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    std::string out;
    if (!s.empty() && s.front() == '-') {
        out.push_back('-');
        s.remove_prefix(1);
    }
    std::size_t e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    // atoi accepts the sign that to_chars writes, so "+02" reads as 2 and "-03" as -3.
    int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    // The value is digits[0].digits[1..] * 10^exponent.
    int pointAt = exponent + 1; // digits before the point
    // For example, "1.5e-03" gives digits "15" and pointAt -2, which becomes "0." + "00" + "15" =
    // "0.0015".
    if (pointAt <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-pointAt), '0');
        out += digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(pointAt));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(pointAt));
    }
    return out;
}

std::string describeFound(const Node &node)
{
    switch (node.kind) {
    case Kind::Null: return "unit value";
    case Kind::Bool: return node.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return "integer `" + std::to_string(node.number.u) + "`";
    case Kind::Int: return "integer `" + std::to_string(node.number.i) + "`";
    case Kind::Float: return "floating point `" + floatText(node.number.f) + "`";
    case Kind::String: return "string " + debugQuoted(node.string);
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    // This is reached only for a kind value outside the enumerators.
    return "unit value";
}

Parser::Parser(std::string_view text) : text_(text)
{
    // The capacity is a guess that grows with the text. The vectors can still grow, and growth
    // does not disturb the string_views held in their elements.
    nodes_.reserve(64 + text.size() / 16);
    members_.reserve(64 + text.size() / 16);
}

Parser::~Parser() = default;

std::string Parser::position(std::size_t index) const
{
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < index && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string Parser::positionAfter() const
{
    return position(index_);
}

void Parser::errorAfter(std::string_view what) const
{
    throw ReadError{std::string(what) + position(index_)};
}

void Parser::errorAtNext(std::string_view what) const
{
    // Counting one byte further names the offending byte. The count is clamped so it never passes
    // the end of the text.
    throw ReadError{std::string(what) + position(std::min(text_.size(), index_ + 1))};
}

int Parser::skipSpace()
{
    while (index_ < text_.size()) {
        char c = text_[index_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            return static_cast<unsigned char>(c);
        ++index_;
    }
    return -1;
}

void Parser::expectEnd()
{
    if (skipSpace() >= 0)
        errorAtNext("trailing characters");
}

std::uint32_t Parser::addNode(const Node &n)
{
    nodes_.push_back(n);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::uint32_t Parser::finishContainer(Kind kind, std::size_t mark)
{
    Node n;
    n.kind = kind;
    // Nested containers finish and cut stack_ back to their own mark before the outer container
    // pushes its next member. The outer container's members are therefore exactly stack_[mark..],
    // and they land in members_ as the run first .. first+count-1.
    n.first = static_cast<std::uint32_t>(members_.size());
    n.count = static_cast<std::uint32_t>(stack_.size() - mark);
    members_.insert(members_.end(), stack_.begin() + static_cast<std::ptrdiff_t>(mark),
                    stack_.end());
    stack_.resize(mark);
    return addNode(n);
}

void Parser::parseIdent(std::string_view rest)
{
    for (char expected : rest) {
        if (index_ >= text_.size())
            errorAfter("EOF while parsing a value");
        // The byte is read before the comparison, so a mismatch is reported with that byte
        // included in the position.
        char c = text_[index_++];
        if (c != expected)
            errorAfter("expected ident");
    }
}

std::uint16_t Parser::hexEscape()
{
    if (index_ + 4 > text_.size()) {
        // Moving to the end places the EOF error after the last byte of the text rather than at
        // the backslash.
        index_ = text_.size();
        errorAfter("EOF while parsing a string");
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        int v = hexDigit(static_cast<unsigned char>(text_[index_]));
        ++index_;
        // The index has already passed the non-hex byte, so the error position includes it.
        if (v < 0)
            errorAfter("invalid escape");
        value = value << 4 | static_cast<unsigned>(v);
    }
    return static_cast<std::uint16_t>(value);
}

void Parser::parseEscape(SecureString &out)
{
    if (index_ >= text_.size())
        errorAfter("EOF while parsing a string");
    char c = text_[index_++];
    switch (c) {
    case '"': out.push_back('"'); return;
    case '\\': out.push_back('\\'); return;
    case '/': out.push_back('/'); return;
    case 'b': out.push_back('\b'); return;
    case 'f': out.push_back('\f'); return;
    case 'n': out.push_back('\n'); return;
    case 'r': out.push_back('\r'); return;
    case 't': out.push_back('\t'); return;
    case 'u': break;
    default: errorAfter("invalid escape");
    }
    char32_t cp = hexEscape();
    if (cp >= 0xdc00 && cp <= 0xdfff)
        errorAfter("lone leading surrogate in hex escape");
    if (cp >= 0xd800 && cp <= 0xdbff) {
        for (char expected : {'\\', 'u'}) {
            if (index_ >= text_.size())
                errorAfter("EOF while parsing a string");
            if (text_[index_++] != expected)
                errorAfter("unexpected end of hex escape");
        }
        char32_t low = hexEscape();
        if (low < 0xdc00 || low > 0xdfff)
            errorAfter("lone leading surrogate in hex escape");
        cp = ((cp - 0xd800) << 10 | (low - 0xdc00)) + 0x10000;
    }
    appendUtf8(out, cp);
}

std::string_view Parser::parseString()
{
    // The opening quote was read.
    const char *data = text_.data();
    const std::size_t n = text_.size();
    std::size_t start = index_;
    // decoded_ is a deque, so emplace_back leaves earlier entries where they are. Views returned
    // for earlier strings, and this scratch pointer, stay valid while more strings are decoded.
    SecureString *scratch = nullptr; // only for strings with escapes
    for (;;) {
        // This scans eight bytes per step while a whole word remains. memcpy avoids an unaligned
        // load. A word that flags a special byte stops the scan, and the byte loop below finds its
        // exact place.
        for (std::uint64_t w; index_ + 8 <= n; index_ += 8) {
            std::memcpy(&w, data + index_, 8);
            if (hasStringSpecial(w))
                break;
        }
        while (index_ < n && !isStringSpecial(static_cast<unsigned char>(data[index_])))
            ++index_;
        if (index_ == n)
            errorAfter("EOF while parsing a string");
        char c = data[index_];
        if (c == '"') {
            if (scratch == nullptr) {
                // A string without escapes is a view straight into the request text, with no copy.
                std::string_view s = text_.substr(start, index_ - start);
                ++index_;
                return s;
            }
            scratch->append(data + start, index_ - start);
            ++index_;
            return std::string_view(scratch->data(), scratch->size());
        }
        if (c == '\\') {
            if (scratch == nullptr)
                scratch = &decoded_.emplace_back();
            scratch->append(data + start, index_ - start);
            ++index_;
            parseEscape(*scratch);
            start = index_;
            continue;
        }
        // The index passes the control byte first, so the reported column includes it.
        ++index_;
        errorAfter("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

std::uint32_t Parser::parseNumber(bool negative)
{
    // At the first digit; a minus sign, if any, was read.
    const std::size_t start = negative ? index_ - 1 : index_;
    const std::size_t n = text_.size();
    auto peek = [&]() -> int {
        return index_ < n ? static_cast<unsigned char>(text_[index_]) : -1;
    };
    auto isDigit = [](int c) { return c >= '0' && c <= '9'; };

    if (index_ >= n)
        errorAfter("EOF while parsing a value");
    int c = static_cast<unsigned char>(text_[index_++]);
    std::uint64_t significand = 0;
    bool overflowed = false;
    if (c == '0') {
        // "0" followed by a digit, such as "01", is rejected.
        if (isDigit(peek()))
            errorAtNext("invalid number");
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        while (isDigit(peek())) {
            std::uint64_t digit = static_cast<std::uint64_t>(peek() - '0');
            // The limit is UINT64_MAX = 1844674407370955161 * 10 + 5. Past it, the digits are
            // still consumed but the number is read as a float. For example, 18446744073709551616
            // becomes Kind::Float.
            if (!overflowed && (significand > UINT64_MAX / 10 ||
                                (significand == UINT64_MAX / 10 && digit > UINT64_MAX % 10)))
                overflowed = true;
            if (!overflowed)
                significand = significand * 10 + digit;
            ++index_;
        }
    } else {
        errorAfter("invalid number");
    }

    // A fraction or exponent also makes the value a float, even "1.0".
    bool isFloat = overflowed;
    if (peek() == '.') {
        isFloat = true;
        ++index_;
        // A point must be followed by a digit. "1." at the end of the text is an EOF error, and
        // "1.x" is an invalid number.
        if (!isDigit(peek())) {
            if (peek() >= 0)
                errorAtNext("invalid number");
            errorAtNext("EOF while parsing a value");
        }
        while (isDigit(peek()))
            ++index_;
    }
    if (peek() == 'e' || peek() == 'E') {
        isFloat = true;
        ++index_;
        if (peek() == '+' || peek() == '-')
            ++index_;
        if (index_ >= n)
            errorAfter("EOF while parsing a value");
        if (!isDigit(static_cast<unsigned char>(text_[index_++])))
            errorAfter("invalid number");
        while (isDigit(peek()))
            ++index_;
    }

    Node node;
    if (!isFloat) {
        if (!negative) {
            node.kind = Kind::UInt;
            node.number.u = significand;
            return addNode(node);
        }
        // Negative integers down to -9223372036854775808 fit Int, and that value itself maps to
        // INT64_MIN. "-0" and anything below that limit fall through to Float, so "-0" reads as
        // -0.0.
        if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            node.kind = Kind::Int;
            node.number.i = significand == (std::uint64_t{1} << 63)
                                ? INT64_MIN
                                : -static_cast<std::int64_t>(significand);
            return addNode(node);
        }
    }
    node.kind = Kind::Float;
    node.number.f = floatValue(start);
    return addNode(node);
}

double Parser::floatValue(std::size_t start)
{
    // The request text is not NUL-terminated, so strtod gets its own copy of just the number.
    std::string digits(text_.substr(start, index_ - start));
    double value = std::strtod(digits.c_str(), nullptr);
    if (std::isinf(value))
        errorAfter("number out of range");
    return value;
}

void Parser::invalidTypeHere(std::string_view expected)
{
    // At the end of the text, c is 0, which reaches the "expected value" error.
    int c = index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : 0;
    std::string found;
    switch (c) {
    case 'n':
        ++index_;
        parseIdent("ull");
        found = "unit value";
        break;
    case 't':
        ++index_;
        parseIdent("rue");
        found = "boolean `true`";
        break;
    case 'f':
        ++index_;
        parseIdent("alse");
        found = "boolean `false`";
        break;
    case '-':
        ++index_;
        // The number is read so that its text and the position after it appear in the message. The
        // node it adds is left unused.
        found = describeFound(nodes_[parseNumber(true)]);
        break;
    case '"': {
        ++index_;
        Node s;
        s.kind = Kind::String;
        s.string = parseString();
        found = describeFound(s);
        break;
    }
    // Containers are not read, so the position stays before the bracket.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
        if (c >= '0' && c <= '9') {
            found = describeFound(nodes_[parseNumber(false)]);
            break;
        }
        errorAtNext("expected value");
    }
    errorAfter("invalid type: " + found + ", expected " + std::string(expected));
}

int Parser::nextMember(bool &first, char close)
{
    // first stays true until a member has been seen, so a comma is taken only between members. For
    // example, "[1,]" reaches the trailing-comma error, "[1 2]" gets "expected `,` or `]`", and
    // "[,1]" returns ',' for parseValue to reject.
    const bool list = close == ']';
    int c = skipSpace();
    if (c == close)
        return close;
    if (c == ',' && !first) {
        ++index_;
        c = skipSpace();
    } else if (c < 0) {
        errorAtNext(list ? "EOF while parsing a list" : "EOF while parsing an object");
    } else if (first) {
        first = false;
    } else {
        errorAtNext(list ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    if (c == close)
        errorAtNext("trailing comma");
    if (c < 0)
        errorAtNext("EOF while parsing a value");
    return c;
}

std::string_view Parser::parseKey()
{
    // nextMember left the key's first byte unread, and it must be the opening quote.
    if (index_ >= text_.size() || text_[index_] != '"')
        errorAtNext("key must be a string");
    ++index_;
    return parseString();
}

void Parser::expectColon()
{
    int c = skipSpace();
    if (c < 0)
        errorAtNext("EOF while parsing an object");
    if (c != ':')
        errorAtNext("expected `:`");
    ++index_;
}

std::uint32_t Parser::parseValue(int depth)
{
    int c = skipSpace();
    Node node;
    switch (c) {
    case -1: errorAtNext("EOF while parsing a value");
    case 'n':
        ++index_;
        parseIdent("ull");
        return addNode(node);
    case 't':
        ++index_;
        parseIdent("rue");
        node.kind = Kind::Bool;
        node.boolean = true;
        return addNode(node);
    case 'f':
        ++index_;
        parseIdent("alse");
        node.kind = Kind::Bool;
        return addNode(node);
    case '-': ++index_; return parseNumber(true);
    case '"':
        ++index_;
        node.kind = Kind::String;
        node.string = parseString();
        return addNode(node);
    case '[': {
        // The depth is checked before the bracket is consumed, so the error names the bracket
        // itself. A value nested 127 levels deep is accepted.
        if (depth + 1 > kMaxDepth)
            errorAtNext("recursion limit exceeded");
        ++index_;
        const std::size_t mark = stack_.size();
        bool first = true;
        while (nextMember(first, ']') != ']') {
            std::uint32_t value = parseValue(depth + 1);
            // Array members carry an empty key. The member is pushed only after its value has been
            // parsed, when any nested members have already left stack_.
            stack_.push_back({{}, value});
        }
        // nextMember returned the closing bracket unread; this consumes it.
        ++index_;
        return finishContainer(Kind::Array, mark);
    }
    case '{': {
        if (depth + 1 > kMaxDepth)
            errorAtNext("recursion limit exceeded");
        ++index_;
        const std::size_t mark = stack_.size();
        bool first = true;
        while (nextMember(first, '}') != '}') {
            std::string_view key = parseKey();
            expectColon();
            std::uint32_t value = parseValue(depth + 1);
            stack_.push_back({key, value});
        }
        ++index_;
        return finishContainer(Kind::Object, mark);
    }
    default:
        if (c >= '0' && c <= '9')
            return parseNumber(false);
        errorAtNext("expected value");
    }
}

} // namespace wallet::reader
