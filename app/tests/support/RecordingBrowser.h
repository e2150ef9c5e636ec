// The desktop's web browser for tests: records the pages that the window asks the desktop to open
// (set as the handler of QDesktopServices' URL schemes) instead of opening them, and shows them to
// QML as `opened`.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace orvanta::test {

class RecordingBrowser : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList opened READ opened NOTIFY openedChanged)

public:
    using QObject::QObject;

    QStringList opened() const { return opened_; }
    Q_INVOKABLE void clear()
    {
        opened_.clear();
        emit openedChanged();
    }

public slots:
    void open(const QUrl &url)
    {
        opened_.append(url.toString(QUrl::FullyEncoded));
        emit openedChanged();
    }

signals:
    void openedChanged();

private:
    QStringList opened_;
};

} // namespace orvanta::test
