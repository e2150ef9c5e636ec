/*
 * Splits a byte stream into lines. feed walks each piece, hands out the lines it completes and
 * carries the unfinished tail in partial_. keep caps every line at kMaxLineBytes.
 * afterCarriageReturn_ carries a "\r" across piece borders, so a "\r\n" split between two feeds
 * still ends only one line. finish hands out the tail at the end of the stream.
 */
#include "bridge/EventLines.h"

#include <algorithm>
#include <utility>

namespace orvanta {

void EventLineReader::keep(QByteArrayView bytes)
{
    // Once the line holds kMaxLineBytes, room is zero and the rest of that line is dropped; the
    // line itself still ends at its ending.
    const qsizetype room = kMaxLineBytes - partial_.size();
    if (room > 0)
        partial_.append(bytes.first(std::min(room, bytes.size())));
}

void EventLineReader::feed(QByteArrayView bytes, QList<QByteArray> &lines)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        // The i == start test keeps "\rab\n" as two lines: the flag is still set at the "\n", but
        // bytes came between. "\r\r\n" gives two empty lines.
        if (c == '\n' && afterCarriageReturn_ && i == start) {
            // The second half of "\r\n".
            afterCarriageReturn_ = false;
            start = i + 1;
            continue;
        }
        keep(bytes.sliced(start, i - start));
        lines.append(std::exchange(partial_, QByteArray()));
        afterCarriageReturn_ = c == '\r';
        start = i + 1;
    }
    // Leftover bytes clear the flag, so a "\n" opening the next feed ends the line they begin.
    if (start < bytes.size()) {
        afterCarriageReturn_ = false;
        keep(bytes.sliced(start));
    }
}

std::optional<QByteArray> EventLineReader::finish()
{
    afterCarriageReturn_ = false;
    if (partial_.isEmpty())
        return std::nullopt;
    return std::exchange(partial_, QByteArray());
}

bool isDataLine(QByteArrayView line)
{
    return line.startsWith("data:");
}

} // namespace orvanta
