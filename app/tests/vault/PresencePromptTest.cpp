// The desktop password prompt: asked from the vault's worker thread, shown and answered on the GUI
// thread, and the QML dialog that shows it.

#include "support/GuiTestMain.h"
#include "support/QueuedCalls.h"
#include "support/VaultFixtures.h"

#include "cpp/QmlModule.h"

#include "vault/PresencePrompt.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace vaulttest;
using orvanta::PresencePrompt;
using orvanta::VaultFailure;
using orvanta::test::runQueuedCalls;

// Runs the GUI thread's event loop until the condition holds (tests only).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether the thread `tid` of this process sleeps in a system call (waits for a lock or a
// condition), as against running or ready to run.
bool sleeping(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // "tid (name) state ...": the state follows the name's closing parenthesis.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// The vault's workers have a pool of their own, as they must in the application: a worker waits
// for the GUI thread while the user is asked, and the GUI thread's software rasterizer hands large
// fills to Qt's global pool and waits for them. Workers holding every thread of that pool (its
// only one on a single processor) would leave the dialog's first frame, and so the test, hanging.
QThreadPool &vaultWorkers()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(4); // every worker a test starts at once, whatever the processors
    return pool;
}

// What a vault operation on a worker thread came to: the key, "ok", or the failure's text.
template <typename Operation>
QFuture<std::string> onWorker(Operation operation)
{
    return QtConcurrent::run(&vaultWorkers(), [operation]() -> std::string {
        try {
            return operation();
        } catch (const std::exception &e) {
            return std::string("failed: ") + e.what();
        }
    });
}

class PresencePromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prompt = std::make_shared<PresencePrompt>();
        element = std::make_shared<orvanta::SoftwareSecureElement>(tmp.path() / "device", prompt,
                                                                   kTestCost);
        orvanta::SecureElement::install(element);
    }

    // A worker still waiting (after a failed expectation) is answered, so the process can end.
    void TearDown() override { prompt->shutDown(); }

    orvanta::VaultStore vault() const { return orvanta::VaultStore(tmp.path() / "vault"); }

    // Saves a first wallet from a worker, answering the choice of the device password.
    void saveFirstWallet()
    {
        auto saved = onWorker([store = vault()] {
            store.save(kSecretA);
            return std::string("ok");
        });
        ASSERT_TRUE(waitUntil([&] { return prompt->active(); }));
        EXPECT_TRUE(prompt->choosing());
        EXPECT_EQ(prompt->reason().toStdString(),
                  orvanta::SoftwareSecureElement::kChoosePasswordReason);
        prompt->submit(QString::fromUtf8(kPassword));
        ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
        EXPECT_EQ(saved.result(), "ok");
        EXPECT_FALSE(prompt->active());
    }

    TempDir tmp;
    std::shared_ptr<PresencePrompt> prompt;
    std::shared_ptr<orvanta::SoftwareSecureElement> element;
};

TEST_F(PresencePromptTest, UnlockOnAWorkerIsAnsweredOnTheGuiThread)
{
    saveFirstWallet();

    int activeChanges = 0;
    QObject::connect(prompt.get(), &PresencePrompt::activeChanged, [&] {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++activeChanges;
    });

    auto loaded = onWorker([store = vault()] {
        auto key = store.load("sign the payment");
        return std::string(key.data(), key.size());
    });
    ASSERT_TRUE(waitUntil([&] { return prompt->active(); }));
    EXPECT_FALSE(prompt->choosing());
    EXPECT_EQ(prompt->reason(), QStringLiteral("sign the payment"));
    // The worker waits for the answer: the key it comes back with is the one that the password
    // typed from here on unlocks (an unlock without it fails).
    EXPECT_FALSE(loaded.isFinished());

    prompt->submit(QString::fromUtf8(kPassword));
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    EXPECT_EQ(loaded.result(), kSecretA);
    EXPECT_FALSE(prompt->active());
    // The worker queued its last call to the prompt (hiding it) before it came back.
    ASSERT_TRUE(runQueuedCalls(prompt.get()));
    EXPECT_EQ(activeChanges, 2);

    // Cancelled, and a wrong password.
    const std::pair<std::function<void()>, VaultFailure::Kind> answers[] = {
        {[&] { prompt->cancel(); }, VaultFailure::cancelled},
        {[&] { prompt->submit("wrong horse"); }, VaultFailure::authFailed},
    };
    for (const auto &[answer, kind] : answers) {
        auto failed = onWorker([store = vault()] {
            auto key = store.load("show the key");
            return std::string(key.data(), key.size());
        });
        ASSERT_TRUE(waitUntil([&] { return prompt->active(); }));
        answer();
        ASSERT_TRUE(waitUntil([&] { return failed.isFinished(); }));
        EXPECT_EQ(failed.result(), std::string("failed: ") + VaultFailure::message(kind));
    }
}

TEST_F(PresencePromptTest, AskedOnTheGuiThreadItFailsAtOnce)
{
    const auto answer = prompt->ask(orvanta::UserPresence::Request::confirm, "sign the payment");
    EXPECT_EQ(answer.outcome, orvanta::UserPresence::Outcome::failed);
    EXPECT_FALSE(prompt->active());
}

TEST_F(PresencePromptTest, RequestsFromTwoWorkersTakeTurns)
{
    using Request = orvanta::UserPresence::Request;
    auto first = onWorker(
        [p = prompt] { return std::string(p->ask(Request::confirm, "first").password.c_str()); });
    ASSERT_TRUE(waitUntil([&] { return prompt->active(); }));
    const QString shownFirst = prompt->reason();
    const auto secondThread = std::make_shared<std::atomic<pid_t>>(0);
    auto second = onWorker([p = prompt, secondThread] {
        *secondThread = ::gettid();
        return std::string(p->ask(Request::confirm, "second").password.c_str());
    });
    // Once the second worker sleeps in its request (waiting its turn, or for the prompt's lock on
    // the way), what it would have queued to show has run: still the first request on show.
    ASSERT_TRUE(waitUntil([&] { return *secondThread != 0 && sleeping(*secondThread); }));
    ASSERT_TRUE(runQueuedCalls(prompt.get()));
    EXPECT_EQ(prompt->reason().toStdString(), shownFirst.toStdString());
    prompt->submit("one");
    ASSERT_TRUE(waitUntil([&] { return prompt->active() && prompt->reason() != shownFirst; }));
    prompt->submit("two");
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    // Each answer went to the request it was given for.
    const std::string forFirst = shownFirst == "first" ? "one" : "two";
    const std::string forSecond = shownFirst == "first" ? "two" : "one";
    EXPECT_EQ(first.result(), forFirst);
    EXPECT_EQ(second.result(), forSecond);
}

TEST_F(PresencePromptTest, ShutDownAnswersAWaitingRequest)
{
    using Request = orvanta::UserPresence::Request;
    auto waiting = onWorker([p = prompt] {
        return p->ask(Request::confirm, "sign").outcome == orvanta::UserPresence::Outcome::failed
                   ? std::string("failed")
                   : std::string("other");
    });
    ASSERT_TRUE(waitUntil([&] { return prompt->active(); }));
    prompt->shutDown();
    ASSERT_TRUE(waitUntil([&] { return waiting.isFinished(); }));
    EXPECT_EQ(waiting.result(), "failed");
    EXPECT_TRUE(waitUntil([&] { return !prompt->active(); }));
    // Later requests fail at once; an answer that comes too late goes nowhere.
    prompt->submit("late");
    auto later = onWorker([p = prompt] {
        return p->ask(Request::confirm, "again").outcome == orvanta::UserPresence::Outcome::failed
                   ? std::string("failed")
                   : std::string("other");
    });
    ASSERT_TRUE(waitUntil([&] { return later.isFinished(); }));
    EXPECT_EQ(later.result(), "failed");
}

// The QML dialog, driven as a person would: it opens with the reason, refuses to go on until the
// password is typed (twice, when choosing), and its buttons answer the prompt.
TEST_F(PresencePromptTest, DialogShowsTheRequestAndAnswersIt)
{
    QQmlEngine engine;
    orvanta::addOrvantaModule(engine);
    engine.rootContext()->setContextProperty("presencePrompt", prompt.get());
    QQmlComponent component(&engine);
    component.setData(
        R"(
        import QtQuick
        import QtQuick.Window
        import Orvanta
        Window {
            width: 640; height: 480; visible: true
            PresenceDialog { prompt: presencePrompt }
        }
    )",
        QUrl(QStringLiteral("qrc:/PresenceDialogTestHost.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QObject *dialog = window->findChild<QObject *>("presenceDialog");
    ASSERT_TRUE(dialog);
    auto find = [&](const char *name) {
        QObject *found = dialog->findChild<QObject *>(name);
        if (!found)
            found = window->findChild<QObject *>(name);
        return found;
    };
    // A mouse click in the middle of the item, as a person would.
    auto click = [&](const char *name) {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        ASSERT_TRUE(item) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    };
    auto isOpen = [&] { return dialog->property("opened").toBool(); };

    // Choosing the device password: two fields that must agree.
    auto saved = onWorker([store = vault()] {
        store.save(kSecretA);
        return std::string("ok");
    });
    ASSERT_TRUE(waitUntil(isOpen));
    ASSERT_TRUE(find("passwordField") && find("repeatField") && find("okButton") &&
                find("reasonLabel"));
    EXPECT_EQ(find("reasonLabel")->property("text").toString().toStdString(),
              orvanta::SoftwareSecureElement::kChoosePasswordReason);
    EXPECT_TRUE(find("repeatField")->property("visible").toBool());
    find("passwordField")->setProperty("text", QString::fromUtf8(kPassword));
    find("repeatField")->setProperty("text", QStringLiteral("something else"));
    EXPECT_FALSE(find("okButton")->property("enabled").toBool());
    click("okButton");
    ASSERT_TRUE(runQueuedCalls(prompt.get()));
    EXPECT_TRUE(prompt->active());
    // As long as the password, one character off.
    QString almost = QString::fromUtf8(kPassword);
    almost[3] = QLatin1Char('X');
    find("repeatField")->setProperty("text", almost);
    EXPECT_FALSE(find("okButton")->property("enabled").toBool());
    find("repeatField")->setProperty("text", QString::fromUtf8(kPassword));
    EXPECT_TRUE(find("okButton")->property("enabled").toBool());
    click("okButton");
    // Handed over: both fields are empty at once.
    EXPECT_EQ(find("passwordField")->property("text").toString(), QString());
    EXPECT_EQ(find("repeatField")->property("text").toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    EXPECT_EQ(saved.result(), "ok");
    EXPECT_TRUE(waitUntil([&] { return !isOpen(); }));

    // Unlocking: the reason shown, the fields cleared, one field.
    auto loaded = onWorker([store = vault()] {
        auto key = store.load("sign the payment");
        return std::string(key.data(), key.size());
    });
    ASSERT_TRUE(waitUntil(isOpen));
    EXPECT_EQ(find("reasonLabel")->property("text").toString(), QStringLiteral("sign the payment"));
    EXPECT_EQ(find("passwordField")->property("text").toString(), QString());
    EXPECT_FALSE(find("repeatField")->property("visible").toBool());
    find("passwordField")->setProperty("text", QString::fromUtf8(kPassword));
    click("okButton");
    EXPECT_EQ(find("passwordField")->property("text").toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    EXPECT_EQ(loaded.result(), kSecretA);

    // Cancel, and closing the dialog (Escape) while the request waits.
    for (const bool viaEscape : {false, true}) {
        auto cancelled = onWorker([store = vault()] {
            auto key = store.load("show the key");
            return std::string(key.data(), key.size());
        });
        ASSERT_TRUE(waitUntil(isOpen));
        if (viaEscape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            click("cancelButton");
        ASSERT_TRUE(waitUntil([&] { return cancelled.isFinished(); }));
        EXPECT_EQ(cancelled.result(),
                  std::string("failed: ") + VaultFailure::message(VaultFailure::cancelled));
        EXPECT_TRUE(waitUntil([&] { return !isOpen(); }));
    }
}

} // namespace

int main(int argc, char **argv)
{
    return orvanta::test::runGuiTests(argc, argv);
}
