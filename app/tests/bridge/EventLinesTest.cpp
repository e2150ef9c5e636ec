// The event stream's bytes as lines, however they are cut into pieces, and which lines ask for a
// refresh.
#include "bridge/EventLines.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// The lines of `pieces` fed one after another, with the line left open at the end.
QList<QByteArray> linesOf(const QList<QByteArray> &pieces)
{
    EventLineReader reader;
    QList<QByteArray> lines;
    for (const QByteArray &piece : pieces)
        reader.feed(piece, lines);
    if (auto last = reader.finish())
        lines.append(*last);
    return lines;
}

} // namespace

TEST(EventLines, LineEndingsAndPieces)
{
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"line feeds", {"data: a\ndata: b\n"}, {"data: a", "data: b"}},
        {"carriage return and line feed", {"a\r\nb\r\n"}, {"a", "b"}},
        {"carriage returns alone", {"a\rb\r"}, {"a", "b"}},
        {"\\r\\n split between pieces", {"a\r", "\nb\n"}, {"a", "b"}},
        {"a line split between pieces", {"da", "ta", ": x\n"}, {"data: x"}},
        {"empty lines", {"\n\n"}, {"", ""}},
        {"\\r then \\r\\n", {"\r\r\n"}, {"", ""}},
        {"a last line without its ending", {"a\nlast"}, {"a", "last"}},
        {"nothing", {""}, {}},
        {"a line feed after a line, not after a \\r", {"\r", "x", "\n"}, {"", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.pieces), c.lines);
    }

    // Byte by byte gives the same lines as all at once.
    const QByteArray stream = "event: x\r\ndata: 1\r\rdata:2\n\n: keep\r\n";
    QList<QByteArray> single;
    for (char c : stream)
        single.append(QByteArray(1, c));
    EXPECT_EQ(linesOf(single), linesOf({stream}));
}

TEST(EventLines, ALongLineKeepsOnlyItsBeginning)
{
    const QByteArray longLine = "data:" + QByteArray(100'000, 'x');
    const QList<QByteArray> lines =
        linesOf({longLine.left(50'000), longLine.mid(50'000), "\nnext\n"});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), EventLineReader::kMaxLineBytes);
    EXPECT_TRUE(lines[0].startsWith("data:"));
    EXPECT_EQ(lines[1], "next");
}

TEST(EventLines, OnlyLinesBeginningWithDataAskForARefresh)
{
    EXPECT_TRUE(isDataLine("data:"));
    EXPECT_TRUE(isDataLine("data: {\"height\":5}"));
    EXPECT_TRUE(isDataLine("data:data"));
    EXPECT_FALSE(isDataLine("data"));
    EXPECT_FALSE(isDataLine(" data:"));
    EXPECT_FALSE(isDataLine("DATA:"));
    EXPECT_FALSE(isDataLine(": data:"));
    EXPECT_FALSE(isDataLine(""));
}
