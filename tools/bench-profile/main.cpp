// orvanta-bench-profile: makes a wallet in the profile that the XDG variables name, as the
// window's Create button and the backup sheet's Done do, with the device password read from
// standard input instead of the password dialog. Prints the wallet's address. For the start-up
// benchmark, which measures the program with a wallet loaded; a person makes a wallet in the
// window.
#include "common/OpenSslProcess.h"
#include "model/AppModel.h"
#include "vault/SecureElement.h"
#include "vault/UserPresence.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace orvanta;

// Answers every request with the password it was given.
class GivenPassword final : public UserPresence {
public:
    explicit GivenPassword(SecureString password) : password_(std::move(password)) {}
    Answer ask(Request, const std::string &) override { return {Outcome::approved, password_}; }

private:
    SecureString password_;
};

QCoro::Task<> makeWallet(AppModel &model)
{
    try {
        co_await model.createWallet().result();
        model.confirmBackup();
        std::printf("%s\n", qPrintable(model.address().value_or(QString())));
        QCoreApplication::exit(0);
    } catch (...) {
        std::fprintf(stderr, "orvanta-bench-profile: %s\n",
                     qPrintable(errorText(std::current_exception())));
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    initOpenSslForProcess();
    QCoreApplication app(argc, argv);
    std::string line;
    std::getline(std::cin, line);
    if (line.empty()) {
        std::fprintf(stderr, "orvanta-bench-profile: give the device password on standard input\n");
        return 2;
    }
    SecureElement::install(std::make_shared<SoftwareSecureElement>(
        SoftwareSecureElement::defaultDeviceDir(),
        std::make_shared<GivenPassword>(securePassword(line))));
    std::fill(line.begin(), line.end(), '\0');

    auto model = std::make_unique<AppModel>();
    QTimer::singleShot(0, model.get(), [&model] { makeWallet(*model); });
    const int status = app.exec();
    // The refresh that the new key began ends from the event loop once the model is gone, as the
    // program's does, releasing what it held.
    const std::weak_ptr<const void> tasks = model->tasksToken();
    model.reset();
    QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!tasks.expired() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    SecureElement::install(nullptr);
    return status;
}
