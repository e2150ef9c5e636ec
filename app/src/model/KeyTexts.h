// The rules of the backup, restore and settings views that decide what they say or allow: whether
// the typed ending proves the key was saved, the restore sheet's description, and whether a typed
// bridge server is taken (with the line that says so). The views only draw what these give;
// tests call them directly.
//
// A QObject only so that QML can call the functions (the window's module registers it as the
// singleton `KeyTexts`).
#pragma once

#include "model/ModelCall.h"

#include <QObject>
#include <QString>

namespace orvanta {

class KeyTexts final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The reason shown when the user confirms removing the wallet in the settings.
    Q_INVOKABLE static QString removeReason();

    // True when `ending`, without the white space around it, is exactly the last six characters
    // of `wif` (case matters).
    Q_INVOKABLE static bool endingMatches(const QString &ending, const QString &wif);

    // "Enter the key you saved (WIF or hex). ..." naming the wallet's address, or "this wallet's"
    // when there is none.
    Q_INVOKABLE static QString restoreDescription(const QString &walletAddress);

    // A bridge server as typed (not trimmed). Taken only when it reads as a URL whose scheme is
    // exactly "https": then `ok`, the URL as `value` and "Connected to " with its host (or, for a
    // URL without a host, the typed text) and "." as `message`. Otherwise not `ok`, with
    // "Use an https:// address.".
    Q_INVOKABLE static orvanta::Outcome checkServer(const QString &typed);
};

} // namespace orvanta
