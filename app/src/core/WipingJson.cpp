#include "core/WipingJson.h"

#include "common/Hex.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace orvanta {

namespace {

// Arrays and objects nested deeper than this make an answer unreadable.
constexpr int kMaxDepth = 128;

// The length of the well-formed UTF-8 sequence that starts at s[i], or 0 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    // The caller guarantees i < s.size(). Only the second byte gets a narrowed range; the rest
    // must simply be 0x80..0xBF.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // Lead bytes 0xC0 and 0xC1 could only encode overlong forms, and 0xF5 and up could only encode
    // values above U+10FFFF, so they fall through to 0.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        // The narrowed second-byte ranges reject the remaining overlong forms (after 0xE0 and
        // 0xF0), UTF-16 surrogates (after 0xED), and values above U+10FFFF (after 0xF4).
        if (c == 0xe0)
            low = 0xa0;
        if (c == 0xed)
            high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0)
            low = 0x90;
        if (c == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // The size test runs first, so a sequence cut off at the end of the text never reads past it.
    if (s.size() - i < n || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
    }
    return n;
}

void appendUtf8(SecureString &out, std::uint32_t cp)
{
    // cp arrives from readEscape, so it is at most 0x10FFFF. For example, U+00E9 gives
    // 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 = 0xA9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// ---- writing ----

// A text that is not UTF-8 was found while writing.
struct NotUtf8 {};

void writeText(std::string_view s, SecureString &out)
{
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Valid multi-byte sequences are copied unchanged rather than escaped, so the output stays
        // as short as the input text.
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(s, i);
            if (n == 0)
                throw NotUtf8{};
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(kHexDigits[c >> 4]);
                out.push_back(kHexDigits[c & 0xf]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out.push_back('"');
}

template <typename Number>
void writeNumber(Number n, SecureString &out)
{
    // 64 bytes hold any 64-bit integer and any shortest round-trip double that to_chars produces
    // with no format argument.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

// Compact JSON. A text that is not UTF-8 raises NotUtf8; a value that JSON cannot carry raises
// std::invalid_argument.
void writeValue(const CoreJson &value, SecureString &out)
{
    using Type = CoreJson::value_t;
    switch (value.type()) {
    case Type::null: out.append("null"); return;
    case Type::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case Type::number_integer: writeNumber(value.get<std::int64_t>(), out); return;
    case Type::number_unsigned: writeNumber(value.get<std::uint64_t>(), out); return;
    case Type::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            throw std::invalid_argument("a request number is not finite");
        writeNumber(d, out);
        return;
    }
    case Type::string: writeText(value.get_ref<const SecureString &>(), out); return;
    case Type::array: {
        out.push_back('[');
        bool first = true;
        for (const CoreJson &element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            writeValue(element, out);
        }
        out.push_back(']');
        return;
    }
    case Type::object: {
        out.push_back('{');
        bool first = true;
        // std::map iterates in key order, which is what gives the object keys their stable byte
        // order.
        for (const auto &[key, element] : value.get_ref<const CoreJson::object_t &>()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeText(key, out);
            out.push_back(':');
            writeValue(element, out);
        }
        out.push_back('}');
        return;
    }
    // Binary and discarded values leave the switch and reach the throw below.
    case Type::binary:
    case Type::discarded: break;
    }
    throw std::invalid_argument("a request holds a value that JSON cannot carry");
}

// ---- reading ----

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Text after the one value, even a second value as in "1 2", leaves pos_ short of the end and
    // is refused.
    std::optional<CoreJson> read()
    {
        CoreJson value;
        skipSpace();
        if (!readValue(value, 0))
            return std::nullopt;
        skipSpace();
        if (pos_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    bool consume(char c)
    {
        if (atEnd() || peek() != c)
            return false;
        ++pos_;
        return true;
    }

    void skipSpace()
    {
        // Only the four JSON white-space characters are skipped; any other byte is a grammar
        // error.
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    bool digitAhead() const { return !atEnd() && peek() >= '0' && peek() <= '9'; }

    void skipDigits()
    {
        while (digitAhead())
            ++pos_;
    }

    bool readValue(CoreJson &out, int depth)
    {
        if (atEnd())
            return false;
        switch (peek()) {
        case '{': return readObject(out, depth + 1);
        case '[': return readArray(out, depth + 1);
        case '"': {
            SecureString s;
            if (!readString(s))
                return false;
            out = std::move(s);
            return true;
        }
        // The value is assigned before the word is checked, but on failure callers throw it away.
        // substr clamps at the end of the text, so a short "tru" fails the comparison.
        case 't': out = true; return readWord("true");
        case 'f': out = false; return readWord("false");
        case 'n': out = nullptr; return readWord("null");
        // Every byte that is neither '-' nor a digit fails inside readNumber.
        default: return readNumber(out);
        }
    }

    bool readWord(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    bool readObject(CoreJson &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        // The '{' was already seen by readValue. Nested values inherit this depth, so the
        // outermost object counts as 1 and the 129th level of nesting is refused.
        ++pos_;
        out = CoreJson::object();
        auto &members = out.get_ref<CoreJson::object_t &>();
        skipSpace();
        if (consume('}'))
            return true;
        for (;;) {
            skipSpace();
            // A trailing comma, as in {"a":1,}, ends up here without a key and fails.
            if (atEnd() || peek() != '"')
                return false;
            SecureString key;
            if (!readString(key))
                return false;
            skipSpace();
            if (!consume(':'))
                return false;
            skipSpace();
            CoreJson value;
            if (!readValue(value, depth))
                return false;
            // A key given twice would leave the answer open to two readings.
            if (!members.emplace(std::move(key), std::move(value)).second)
                return false;
            skipSpace();
            if (consume('}'))
                return true;
            if (!consume(','))
                return false;
        }
    }

    bool readArray(CoreJson &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++pos_;
        out = CoreJson::array();
        auto &elements = out.get_ref<CoreJson::array_t &>();
        skipSpace();
        if (consume(']'))
            return true;
        for (;;) {
            skipSpace();
            CoreJson value;
            // A trailing comma, as in [1,], hands ']' to readNumber, which refuses it.
            if (!readValue(value, depth))
                return false;
            elements.push_back(std::move(value));
            skipSpace();
            if (consume(']'))
                return true;
            if (!consume(','))
                return false;
        }
    }

    bool readHex4(std::uint32_t &out)
    {
        // pos_ never exceeds the text size, so this subtraction cannot wrap.
        if (text_.size() - pos_ < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigitValue(text_[pos_++]);
            if (digit < 0)
                return false;
            out = out << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool readEscape(SecureString &out)
    {
        if (atEnd())
            return false;
        const char e = text_[pos_++];
        switch (e) {
        case '"':
        case '\\':
        // "\/" is accepted when reading even though writeText never produces it.
        case '/': out.push_back(e); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t cp;
        if (!readHex4(cp))
            return false;
        // A low surrogate on its own has nothing to pair with and is refused.
        if (cp >= 0xdc00 && cp <= 0xdfff)
            return false;
        if (cp >= 0xd800 && cp <= 0xdbff) {
            std::uint32_t low;
            if (!consume('\\') || !consume('u') || !readHex4(low) || low < 0xdc00 || low > 0xdfff)
                return false;
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        appendUtf8(out, cp);
        return true;
    }

    bool readString(SecureString &out)
    {
        ++pos_;
        for (;;) {
            if (atEnd())
                return false;
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Raw control characters are not allowed inside a JSON string; they must be escaped.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++pos_;
                if (!readEscape(out))
                    return false;
                continue;
            }
            const std::size_t n = utf8SequenceLength(text_, pos_);
            if (n == 0)
                return false;
            out.append(text_.substr(pos_, n));
            pos_ += n;
        }
    }

    bool readNumber(CoreJson &out)
    {
        const std::size_t start = pos_;
        consume('-');
        // After a leading zero no more integer digits are read. So "01" reads as 0, and the '1'
        // left over then makes the enclosing read fail.
        if (consume('0')) {
            // no further digits after a leading zero
        } else if (digitAhead()) {
            skipDigits();
        } else {
            return false;
        }
        bool integral = true;
        if (consume('.')) {
            integral = false;
            if (!digitAhead())
                return false;
            skipDigits();
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++pos_;
            if (!consume('+'))
                consume('-');
            if (!digitAhead())
                return false;
            skipDigits();
        }
        const char *first = text_.data() + start;
        const char *last = text_.data() + pos_;
        // Negative integers go to int64 and non-negative ones to uint64, so "-0" reads as integer
        // 0. An integer too large for its type falls through to a double; for example,
        // 18446744073709551616 becomes 1.8446744073709552e19.
        if (integral) {
            if (*first == '-') {
                std::int64_t n;
                const auto r = std::from_chars(first, last, n);
                if (r.ec == std::errc{} && r.ptr == last) {
                    out = n;
                    return true;
                }
            } else {
                std::uint64_t n;
                const auto r = std::from_chars(first, last, n);
                if (r.ec == std::errc{} && r.ptr == last) {
                    out = n;
                    return true;
                }
            }
        }
        double d;
        // A magnitude beyond the double range, such as 1e400, makes from_chars report an error,
        // and the text is refused.
        const auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc{} || r.ptr != last)
            return false;
        out = d;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Only NotUtf8 is caught here; std::invalid_argument is passed on to the caller.
std::optional<SecureString> writeJson(const CoreJson &value)
{
    SecureString out;
    try {
        writeValue(value, out);
    } catch (const NotUtf8 &) {
        return std::nullopt;
    }
    return out;
}

std::optional<CoreJson> readJson(std::string_view text)
{
    // The Reader only keeps a view of the text, which is valid because the text outlives this
    // single call.
    return Reader(text).read();
}

} // namespace orvanta
