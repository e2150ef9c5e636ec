// The process that InterruptedSetupTest ends in the middle of a setup: one creation or import of a
// wallet through the real model, over the real vault, device key and settings of a profile folder,
// with a scripted person at the password prompt, ended (SIGKILL, as a power cut or a kill ends the
// program) at a chosen step.
//
//   model_interrupted_setup_child PROFILE create|import KEY KILL_AT
//
// PROFILE holds config/settings.conf, vault/ and device/. KEY is the key an import types (a create
// ignores it). The steps, counted from 0, are every before and after of every file write, move,
// replace and delete of the vault and the device key, and last "settings written", once the
// operation has ended (it writes its settings before it ends). Each step is printed on a line of
// its own before it is taken. With a negative KILL_AT nothing is ended: the process exits with 0
// when the operation succeeded, 3 when it failed (4 when the model's work did not end after it).

#include "common/OpenSslProcess.h"
#include "model/AppModel.h"
#include "platform/Notifier.h"
#include "support/AwaitTask.h"
#include "support/VaultFixtures.h"
#include "vault/VaultFiles.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

using namespace orvanta;

class SilentNotifier final : public Notifier {
public:
    void post(const QString &, const QString &) override {}
};

std::atomic<int> stepsTaken{0};
int killAt = -1;

void take(const std::string &step)
{
    std::printf("%s\n", step.c_str());
    std::fflush(stdout);
    if (stepsTaken++ == killAt)
        ::raise(SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    orvanta::initOpenSslForProcess();
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PROFILE create|import KEY KILL_AT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path profile = argv[1];
    const std::string operation = argv[2];
    const QString key = QString::fromLatin1(argv[3]);
    killAt = std::stoi(argv[4]);

    // Every file step, on whichever thread takes it (the vault's work runs on a thread of its own).
    files::setFaultHook([](files::Op op, files::Phase phase, const std::filesystem::path &path) {
        take(vaulttest::describeStep(op, phase, path));
    });

    AppModel::Environment environment;
    environment.settingsFile = QString::fromStdString((profile / "config/settings.conf").string());
    environment.vaultDir = profile / "vault";
    environment.secureElement = std::make_shared<SoftwareSecureElement>(
        profile / "device", std::make_shared<vaulttest::ScriptedPresence>(vaulttest::kPassword),
        vaulttest::kTestCost);
    environment.notifier = std::make_shared<SilentNotifier>();

    int code = 0;
    std::weak_ptr<const void> tasks;
    {
        AppModel model(environment);
        tasks = model.tasksToken();
        const ModelCall call = operation == "create" ? model.createWallet() : model.importKey(key);
        const auto [value, error] = orvanta::test::settle(call.result());
        take("settings written");
        if (error) {
            std::fprintf(stderr, "%s failed: %s\n", operation.c_str(),
                         qPrintable(errorText(error)));
            code = 3;
        }
    }
    // The model's work (the refresh that the new key began) ends from the event loop, releasing
    // what it held.
    if (!QTest::qWaitFor([&] { return tasks.expired(); }, 60'000)) {
        std::fprintf(stderr, "the model's work did not end\n");
        code = 4;
    }
    return code;
}
