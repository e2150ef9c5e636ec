#pragma once
// What the window says about the program itself: its version, the project's version in CMake
// (written into a generated header at configure time). Exposed to QML as the singleton `AppInfo`.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class AppInfo final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit AppInfo(QObject *parent = nullptr) : QObject(parent) {}

    // "0.1.0".
    static QString version();
};

} // namespace orvanta
