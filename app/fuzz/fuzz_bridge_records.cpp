// Feeds arbitrary bytes, as a bridge answer body, to every reader the bridge client uses: each
// returns its record or throws BridgeReadError, never anything else. The texts of a record that
// reads then go through the decimal DOGE helpers, which never fail, as the views will use them.
#include "bridge/BridgeRecords.h"
#include "bridge/DecimalDoge.h"

#include <cstdint>
#include <limits>

using namespace orvanta;

namespace {

void useAmount(const QString &text)
{
    koinuFromDecimal(text);
    displayAmount(text);
}

// Runs one reader; a BridgeReadError is its documented refusal, any other exception escapes and
// ends the run as a finding.
template <typename Read>
void readOrRefuse(Read read)
{
    try {
        read();
    } catch (const BridgeReadError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Not copied: a read past the end is a finding.
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    readOrRefuse([&] {
        const BridgeInfo info = readBridgeInfo(body);
        for (const QString &amount : {info.vmFee, info.dogeFee, info.minDeposit, info.minPegOut,
                                      info.maxDeposit, info.maxCirculating})
            useAmount(amount);
        for (const std::uint64_t koinu :
             {std::uint64_t(0), koinuFromDecimal(info.minDeposit),
              std::numeric_limits<std::uint64_t>::max()})
            info.confirmationsNeeded(koinu);
        info.confirmationSummary();
    });
    readOrRefuse([&] {
        const BridgeStatus status = readBridgeStatus(body);
        if (status.audit) {
            useAmount(status.audit->locked);
            useAmount(status.audit->circulating);
        }
    });
    readOrRefuse([&] {
        const AddressView view = readAddressView(body);
        useAmount(view.confirmed);
        useAmount(view.pending);
        for (const Utxo &utxo : view.utxos)
            useAmount(utxo.value);
    });
    readOrRefuse([&] {
        for (const DepositEntry &deposit : readDeposits(body)) {
            deposit.id();
            useAmount(deposit.amount);
            if (deposit.credited)
                useAmount(*deposit.credited);
        }
    });
    readOrRefuse([&] {
        const PegOutStatus payout = readPegOutStatus(body);
        if (payout.pays)
            useAmount(*payout.pays);
    });
    readOrRefuse([&] { readTextDictionary(body); });
    readOrRefuse([&] { requireObject(body); });
    return 0;
}
