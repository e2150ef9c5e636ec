// Feeds arbitrary bytes to the core facade as the wallet core's answer, through each call that
// reads a different part of one: every call returns its value or throws CoreError, never anything
// else, and hands the answer back to be freed exactly once.
#include "core/CoreClient.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace orvanta;

namespace {

const std::uint8_t *input = nullptr;
std::size_t inputSize = 0;
int answered = 0;
int released = 0;

// Stands for the wallet core: every request gets the input as a NUL-terminated answer.
char *answerWithInput(const char *)
{
    char *answer = static_cast<char *>(std::malloc(inputSize + 1));
    std::memcpy(answer, input, inputSize);
    answer[inputSize] = '\0';
    ++answered;
    return answer;
}

void releaseAnswer(char *answer)
{
    ++released;
    std::free(answer);
}

const CoreExchange core{answerWithInput, releaseAnswer};

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    input = data;
    inputSize = size;

    const QString address = QStringLiteral("D8vFz4p1L37jdg9xpF6MfKBvQEkwGG5qQj");
    const QList<Utxo> utxos = {{QString(64, QLatin1Char('a')), 0, QStringLiteral("1.5"),
                                QStringLiteral("76a914"), 3}};
    const QMap<QString, QString> rawTxs;
    const SecureString key(64, '1');
    const std::vector<std::function<void()>> calls = {
        [] {
            if (!CoreClient::call({{"op", "keyInfo"}}, core).is_object())
                fault("an answer did not read as an object");
        },
        [] { CoreClient::newKey(core); },
        [] { CoreClient::parseDoge(QStringLiteral("1.5"), core); },
        [&] {
            CoreClient::planPayment(address, utxos, rawTxs, address, 100'000'000, std::nullopt,
                                    std::nullopt, core);
        },
        [&] {
            CoreClient::buildPayment(key, utxos, rawTxs, address, 100'000'000,
                                     QStringLiteral("6a"), 1000, core);
        },
        [] { CoreClient::decodeTx(QStringLiteral("0100"), core); },
    };
    for (const auto &call : calls) {
        try {
            call();
        } catch (const CoreError &) {
            // The documented refusal; any other exception escapes as a finding.
        }
        if (answered != released)
            fault("an answer was not handed back exactly once");
    }
    return 0;
}
