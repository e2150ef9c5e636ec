// Feeds arbitrary bytes, as a stored list from the settings file, to the readers of the payments
// sent and of the withdrawals. A list either does not read or reads into records that store and
// read back to the very same stored bytes: what the wallet keeps of a list it read is all of it.
#include "model/Records.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orvanta;

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

template <typename Decode, typename Encode>
void roundTrip(QByteArrayView bytes, Decode decode, Encode encode)
{
    const auto read = decode(bytes);
    if (!read)
        return;
    const QByteArray stored = encode(*read);
    const auto again = decode(stored);
    if (!again)
        fault("a list that was read does not read once stored");
    if (again->size() != read->size())
        fault("a stored list reads back with another number of records");
    if (encode(*again) != stored)
        fault("a stored list reads back into other records");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    roundTrip(bytes, decodeOutgoingList, encodeOutgoingList);
    roundTrip(bytes, decodeWithdrawalList, encodeWithdrawalList);
    return 0;
}
