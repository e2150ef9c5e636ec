// The lists the window repeats, kept from the model's values: the cards of the payments in
// flight, the recent activity of each network, the deposits and the withdrawals. Each is remade
// from its values whenever one of them is written and handed whole to its RowList, which tells the
// window only what differs. The cards are remade only when what they are made of differs from
// what they were last made of, since a refresh writes each of their sources again.
#include "model/AppModel.h"

namespace orvanta {

void AppModel::followListSources()
{
    for (void (AppModel::*changed)() :
         {&AppModel::infoChanged, &AppModel::statusChanged, &AppModel::depositsChanged,
          &AppModel::withdrawalsChanged, &AppModel::outgoingChanged})
        connect(this, changed, this, &AppModel::updateInFlightCards);
    connect(this, &AppModel::vmChanged, this, [this] { updateActivity(Network::orvanta); });
    connect(this, &AppModel::dogeChanged, this, [this] { updateActivity(Network::dogecoin); });
    connect(this, &AppModel::depositsChanged, this, [this] { depositRows_.assign(deposits_); });
    connect(this, &AppModel::withdrawalsChanged, this,
            [this] { withdrawalRows_.assign(withdrawals_.records()); });
}

void AppModel::updateInFlightCards()
{
    const double unixNow = double(dateFromReferenceSeconds(now()).toMSecsSinceEpoch()) / 1000.0;
    InFlightSources sources{info_ ? std::optional(info_->vmFee) : std::nullopt,
                            stalledNote(status_, unixNow),
                            deposits_,
                            withdrawals_.records(),
                            outgoing_.records(),
                            QLocale()};
    if (sources == inFlightSources_)
        return;
    inFlightCards_.assign(orvanta::inFlightCards(info_, deposits_, withdrawals_.records(),
                                                 outgoing_.records(), status_, unixNow,
                                                 sources.locale));
    inFlightSources_ = std::move(sources);
}

void AppModel::updateActivity(Network network)
{
    const std::optional<AddressView> &view = network == Network::orvanta ? vm_ : doge_;
    RowList<ActivityRow> &list = network == Network::orvanta ? orvantaActivity_ : dogecoinActivity_;
    list.assign(view ? activityRows(view->history) : QList<ActivityRow>());
}

} // namespace orvanta
