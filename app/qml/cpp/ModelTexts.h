#pragma once
// Every text the views show for the model's values comes from the model's text rules, reached
// here as QML singletons of the module: `Texts` (the chain status, the balances' notes and amounts,
// the activity and the in-flight cards; model/ViewTexts.h), `TransferTexts` (the move-in and
// withdraw sections), `ReviewTexts` (the review sheet) and `KeyTexts` (backup, restore and
// settings). Their functions are static; each engine gets its own instance.

#include "model/KeyTexts.h"
#include "model/ReviewTexts.h"
#include "model/TransferTexts.h"
#include "model/ViewTexts.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

struct ViewTextsSingleton {
    Q_GADGET
    QML_FOREIGN(orvanta::ViewTexts)
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON

public:
    static ViewTexts *create(QQmlEngine *, QJSEngine *) { return new ViewTexts(); }
};

struct TransferTextsSingleton {
    Q_GADGET
    QML_FOREIGN(orvanta::TransferTexts)
    QML_NAMED_ELEMENT(TransferTexts)
    QML_SINGLETON

public:
    static TransferTexts *create(QQmlEngine *, QJSEngine *) { return new TransferTexts(); }
};

struct ReviewTextsSingleton {
    Q_GADGET
    QML_FOREIGN(orvanta::ReviewTexts)
    QML_NAMED_ELEMENT(ReviewTexts)
    QML_SINGLETON

public:
    static ReviewTexts *create(QQmlEngine *, QJSEngine *) { return new ReviewTexts(); }
};

struct KeyTextsSingleton {
    Q_GADGET
    QML_FOREIGN(orvanta::KeyTexts)
    QML_NAMED_ELEMENT(KeyTexts)
    QML_SINGLETON

public:
    static KeyTexts *create(QQmlEngine *, QJSEngine *) { return new KeyTexts(); }
};

} // namespace orvanta
