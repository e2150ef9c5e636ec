// Feeds arbitrary bytes to the event stream's line reader in pieces whose sizes the input picks,
// and checks what the reader promises whatever the server sends: the lines do not depend on how the
// bytes were cut, no line holds a line ending, and none is longer than the reader keeps.
#include "bridge/EventLines.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace orvanta;

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

QList<QByteArray> readAll(QByteArrayView stream, QByteArrayView cuts)
{
    EventLineReader reader;
    QList<QByteArray> lines;
    qsizetype at = 0;
    qsizetype cut = 0;
    while (at < stream.size()) {
        // Each byte of `cuts` is the size of the next piece, 1 to 256; then the rest in one piece.
        const qsizetype piece = cut < cuts.size() ? qsizetype(std::uint8_t(cuts[cut++])) + 1
                                                  : stream.size() - at;
        const qsizetype taken = std::min(piece, stream.size() - at);
        reader.feed(stream.sliced(at, taken), lines);
        at += taken;
    }
    if (const std::optional<QByteArray> last = reader.finish())
        lines.append(*last);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says how many of the next bytes are piece sizes; the rest is the stream.
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cutCount = std::min(qsizetype(std::uint8_t(input[0])), input.size() - 1);
    const QByteArrayView cuts = input.sliced(1, cutCount);
    const QByteArrayView stream = input.sliced(1 + cutCount);

    const QList<QByteArray> whole = readAll(stream, {});
    const QList<QByteArray> pieces = readAll(stream, cuts);
    if (whole != pieces)
        fault("the lines depend on how the stream was cut");
    for (const QByteArray &line : whole) {
        if (line.contains('\n') || line.contains('\r'))
            fault("a line holds a line ending");
        if (line.size() > EventLineReader::kMaxLineBytes)
            fault("a line is longer than the reader keeps");
        isDataLine(line);
    }
    return 0;
}
