#pragma once
// The core's strict JSON reader. It reads a request text into a compact tree whose strings point
// into the text (or, when they hold escapes, into the reader's own wiped storage), and reports
// every fault with the same descriptions and positions the request interface promises: syntax
// faults with " at line L column C", where C counts the bytes of the line up to and including
// the byte that was last read (or, for a fault found on the next byte, that byte).

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bytes.h"

namespace wallet::reader {

// A fault of the request text or of a value in it; `message` is complete (with the position
// where there is one).
struct ReadError {
    std::string message;
};

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

struct Node {
    Kind kind = Kind::Null;
    bool boolean = false;
    union {
        std::uint64_t u;
        std::int64_t i;
        double f;
    } number{};
    std::string_view string; // Kind::String
    std::uint32_t first = 0; // Kind::Array, Kind::Object: first member in Document::members
    std::uint32_t count = 0; // number of members
};

// A member of an array (empty key) or of an object.
struct Member {
    std::string_view key;
    std::uint32_t node = 0;
};

// How a value is named in "invalid type" messages: integer `5`, string "x", map, ...
std::string describeFound(const Node &node);
// Rust's Debug form of a string: quoted, with \", \\, \n, \t, \r, \0 and \u{..} escapes.
std::string debugQuoted(std::string_view text);
// A float as "floating point" messages show it: every digit, no exponent, always a point.
std::string floatText(double value);

class Parser {
public:
    explicit Parser(std::string_view text);
    ~Parser();
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    // Tree access.
    const Node &node(std::uint32_t index) const { return nodes_[index]; }
    const Member &member(std::uint32_t index) const { return members_[index]; }

    // Low-level reading, for the request's own top level.
    // Skips JSON white space and returns the next byte without reading it (-1 at the end).
    int skipSpace();
    void advance() { ++index_; }
    std::uint32_t parseValue(int depth);
    // Moves to the next member of an array (close ']') or object (close '}') whose opening
    // bracket was read: returns the member's first byte, unread, or `close` at the end.
    int nextMember(bool &first, char close);
    // An object's key, at its opening quote, and the colon after it.
    std::string_view parseKey();
    void expectColon();
    // Reads a string whose opening quote was read.
    std::string_view parseString();
    // serde's behaviour when a string was wanted and something else stands there: reads the
    // value and throws "invalid type: {found}, expected {expected}" positioned after it.
    [[noreturn]] void invalidTypeHere(std::string_view expected);
    // After the request: nothing but white space may follow.
    void expectEnd();

    // Positioned errors: after the last byte read, or at the next byte.
    [[noreturn]] void errorAfter(std::string_view what) const;
    [[noreturn]] void errorAtNext(std::string_view what) const;
    std::string positionAfter() const;

    // Appends a container built from members gathered on the stack since `mark`.
    std::uint32_t finishContainer(Kind kind, std::size_t mark);
    std::vector<Member> &stack() { return stack_; }
    std::uint32_t addNode(const Node &n);

private:
    std::string position(std::size_t index) const;
    std::uint32_t parseNumber(bool negative);
    void parseIdent(std::string_view rest);
    void parseEscape(SecureString &out);
    std::uint16_t hexEscape();
    double floatValue(std::size_t start);

    std::string_view text_;
    std::size_t index_ = 0;
    std::vector<Node> nodes_;
    std::vector<Member> members_;
    std::vector<Member> stack_;
    // Strings that held escapes, decoded; wiped when the parser goes away.
    std::deque<SecureString> decoded_;
};

inline constexpr int kMaxDepth = 127;

} // namespace wallet::reader
