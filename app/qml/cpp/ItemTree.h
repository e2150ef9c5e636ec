#pragma once
// The order of items among their siblings, which is the order in which assistive technology reads
// them and the Tab key visits them. QML cannot call QQuickItem::stackAfter in Qt 6.4 (its sibling
// is a pointer to const, which the engine does not convert), so the lists that make their rows'
// delegates out of order (PageList) reorder them through here. Exposed to QML as the singleton
// `ItemTree`.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class ItemTree final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ItemTree(QObject *parent = nullptr) : QObject(parent) {}

    // Puts `items`, children of one parent, one after the other in their given order among that
    // parent's children; items of another parent are left where they are.
    Q_INVOKABLE static void order(const QList<QQuickItem *> &items);
};

} // namespace orvanta
