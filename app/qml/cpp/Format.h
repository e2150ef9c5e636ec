#pragma once
// What the views take from the desktop and the web rather than from the model's texts: the web
// page of a transaction and the desktop's fixed-width font family. Exposed to QML as the
// singleton `Format`.

#include "model/Kinds.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class Format final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fixedFontFamily READ fixedFontFamily CONSTANT)

public:
    // The public explorer that shows a Dogecoin transaction: this prefix, then the id.
    static constexpr const char *kDogecoinExplorer = "https://blockchair.com/dogecoin/transaction/";

    explicit Format(QObject *parent = nullptr) : QObject(parent) {}

    // The page of a transaction: on Dogecoin the explorer's, on Orvanta the bridge server's own
    // (the server URL with a trailing slash, then "#/tx/" and the id). An empty URL when no valid
    // link can be formed (no id, a number that names no network, a server that is not an absolute
    // URL).
    Q_INVOKABLE QUrl transactionUrl(const QString &txid, orvanta::kinds::Network network,
                                    const QUrl &server) const;
    static QUrl transactionUrlFor(const QString &txid, kinds::Network network, const QUrl &server);

    static QString fixedFontFamily();

    // The weight `family` is drawn with when asked for `weight`: the nearest of the upright weights
    // it has, or `weight` itself when it has it, when two are as near, or when none is known. Qt
    // makes a font of its own for each weight asked for, even where two draw the same face (Medium
    // and Regular in a family with only Regular and Bold): asking for the weight drawn spares it.
    Q_INVOKABLE static int nearestWeight(const QString &family, int weight);
};

} // namespace orvanta
