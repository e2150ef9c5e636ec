// The event stream's bytes as lines, taken as they arrive, in pieces of any size.
//
// A line ends at "\n", at "\r\n" or at a lone "\r", and is given without its ending. Memory stays
// bounded whatever the server sends: a line keeps only its first kMaxLineBytes bytes, and the rest
// of a longer line is dropped. Pure: no I/O, no Qt event loop.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace orvanta {

class EventLineReader {
public:
    static constexpr qsizetype kMaxLineBytes = 4096;

    // Takes the next bytes of the stream; appends each line that they complete to `lines`.
    void feed(QByteArrayView bytes, QList<QByteArray> &lines);
    // At the end of the stream: the last line when it has bytes but no ending.
    std::optional<QByteArray> finish();

private:
    void keep(QByteArrayView bytes);

    QByteArray partial_;
    // The last byte taken was a "\r": a "\n" right after it ends nothing more.
    bool afterCarriageReturn_ = false;
};

// True for a line that tells the wallet that something changed: one that begins with "data:".
bool isDataLine(QByteArrayView line);

} // namespace orvanta
