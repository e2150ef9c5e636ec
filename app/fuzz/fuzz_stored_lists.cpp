// Feeds arbitrary bytes, as a stored list from the settings file, to the readers of the payments
// sent and of the withdrawals. A list either does not read or reads into records and kept elements
// that store and read back to the very same stored bytes: what the wallet keeps of a list it read
// is all of it, the elements it does not read included, each in its place.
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

template <typename Read, typename Write>
void roundTrip(QByteArrayView bytes, Read read, Write write)
{
    const auto list = read(bytes);
    if (!list)
        return;
    for (const KeptElement &kept : list->kept) {
        if (!bytes.contains(kept.json))
            fault("a kept element is not as it was stored");
    }
    const QByteArray stored = write(*list);
    const auto again = read(stored);
    if (!again)
        fault("a list that was read does not read once stored");
    if (*again != *list)
        fault("a stored list reads back into other records or kept elements");
    if (write(*again) != stored)
        fault("a stored list is stored again as other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    roundTrip(bytes, readOutgoingList, writeOutgoingList);
    roundTrip(bytes, readWithdrawalList, writeWithdrawalList);
    return 0;
}
