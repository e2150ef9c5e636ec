#pragma once
// The model and the records that the views read, as QML types of the module, so that a view
// declares `required property AppModel model` and `required property depositEntry modelData` and
// the linter and the QML compiler check every access. The model library itself stays free of Qt
// Quick: these declarations name its classes from outside (QML_FOREIGN).
//
// `AppModel` and `PresencePrompt` are object types that only the program creates. The records are
// value types, named in lower case as QML wants: read field by field, never created in QML. The
// kinds that views compare are the enumerations of the namespace `Kinds` (model/Kinds.h), named
// with their enumeration: `Kinds.Network.Dogecoin`.

#include "bridge/BridgeRecords.h"
#include "core/CoreClient.h"
#include "model/AppModel.h"
#include "model/Kinds.h"
#include "model/ModelCall.h"
#include "model/Records.h"
#include "model/TransferTexts.h"
#include "model/ViewTexts.h"
#include "vault/PresencePrompt.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvanta::qmltypes {

// Qt 6.4 compiles a subclass of a default-constructible object type even when QML may not create
// it, so neither class is final.
struct AppModelType {
    Q_GADGET
    QML_FOREIGN(orvanta::AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("The program makes the one model.")
};

struct PresencePromptType {
    Q_GADGET
    QML_FOREIGN(orvanta::PresencePrompt)
    QML_NAMED_ELEMENT(PresencePrompt)
    QML_UNCREATABLE("The program makes the one presence prompt.")
};

namespace KindsNamespace {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(orvanta::kinds)
QML_NAMED_ELEMENT(Kinds)
} // namespace KindsNamespace

// The records, each as the value type named in its declaration.
struct ModelCallType {
    Q_GADGET
    QML_FOREIGN(orvanta::ModelCall)
    QML_VALUE_TYPE(modelCall)
};
struct OutcomeType {
    Q_GADGET
    QML_FOREIGN(orvanta::Outcome)
    QML_VALUE_TYPE(outcome)
};
struct OutgoingType {
    Q_GADGET
    QML_FOREIGN(orvanta::Outgoing)
    QML_VALUE_TYPE(outgoing)
};
struct WithdrawalType {
    Q_GADGET
    QML_FOREIGN(orvanta::Withdrawal)
    QML_VALUE_TYPE(withdrawal)
};
struct PendingPaymentType {
    Q_GADGET
    QML_FOREIGN(orvanta::PendingPayment)
    QML_VALUE_TYPE(pendingPayment)
};
struct BackupPromptType {
    Q_GADGET
    QML_FOREIGN(orvanta::BackupPrompt)
    QML_VALUE_TYPE(backupPrompt)
};
struct PaymentPlanType {
    Q_GADGET
    QML_FOREIGN(orvanta::PaymentPlan)
    QML_VALUE_TYPE(paymentPlan)
};
struct PlannedOutputType {
    Q_GADGET
    QML_FOREIGN(orvanta::PlannedOutput)
    QML_VALUE_TYPE(plannedOutput)
};
struct SignersType {
    Q_GADGET
    QML_FOREIGN(orvanta::Signers)
    QML_VALUE_TYPE(signers)
};
struct BridgeConfirmationTierType {
    Q_GADGET
    QML_FOREIGN(orvanta::BridgeConfirmationTier)
    QML_VALUE_TYPE(bridgeConfirmationTier)
};
struct BridgeInfoType {
    Q_GADGET
    QML_FOREIGN(orvanta::BridgeInfo)
    QML_VALUE_TYPE(bridgeInfo)
};
struct BridgeSyncType {
    Q_GADGET
    QML_FOREIGN(orvanta::BridgeSync)
    QML_VALUE_TYPE(bridgeSync)
};
struct BridgeAuditType {
    Q_GADGET
    QML_FOREIGN(orvanta::BridgeAudit)
    QML_VALUE_TYPE(bridgeAudit)
};
struct BridgePauseType {
    Q_GADGET
    QML_FOREIGN(orvanta::BridgePause)
    QML_VALUE_TYPE(bridgePause)
};
struct BridgeStatusType {
    Q_GADGET
    QML_FOREIGN(orvanta::BridgeStatus)
    QML_VALUE_TYPE(bridgeStatus)
};
struct UtxoType {
    Q_GADGET
    QML_FOREIGN(orvanta::Utxo)
    QML_VALUE_TYPE(utxo)
};
struct HistoryEntryType {
    Q_GADGET
    QML_FOREIGN(orvanta::HistoryEntry)
    QML_VALUE_TYPE(historyEntry)
};
struct AddressViewType {
    Q_GADGET
    QML_FOREIGN(orvanta::AddressView)
    QML_VALUE_TYPE(addressView)
};
struct DepositEntryType {
    Q_GADGET
    QML_FOREIGN(orvanta::DepositEntry)
    QML_VALUE_TYPE(depositEntry)
};
struct DepositRowType {
    Q_GADGET
    QML_FOREIGN(orvanta::DepositRow)
    QML_VALUE_TYPE(depositRow)
};
struct StatusLineType {
    Q_GADGET
    QML_FOREIGN(orvanta::StatusLine)
    QML_VALUE_TYPE(statusLine)
};
struct ActivityRowType {
    Q_GADGET
    QML_FOREIGN(orvanta::ActivityRow)
    QML_VALUE_TYPE(activityRow)
};
struct InFlightStepType {
    Q_GADGET
    QML_FOREIGN(orvanta::InFlightStep)
    QML_VALUE_TYPE(inFlightStep)
};
struct InFlightCardDataType {
    Q_GADGET
    QML_FOREIGN(orvanta::InFlightCardData)
    QML_VALUE_TYPE(inFlightCard)
};
struct ConfirmationSquaresType {
    Q_GADGET
    QML_FOREIGN(orvanta::ConfirmationSquares)
    QML_VALUE_TYPE(confirmationSquares)
};

} // namespace orvanta::qmltypes
