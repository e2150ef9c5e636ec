// The lists the window repeats, kept from the model's values: the cards of the payments in
// flight and the recent activity of each network. Each is remade from its values whenever one of
// them is written and handed whole to its RowList, which tells the window only what differs.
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
}

void AppModel::updateInFlightCards()
{
    const double unixNow = double(dateFromReferenceSeconds(now()).toMSecsSinceEpoch()) / 1000.0;
    inFlightCards_.assign(orvanta::inFlightCards(info_, deposits_, withdrawals_.records(),
                                                 outgoing_.records(), status_, unixNow));
}

void AppModel::updateActivity(Network network)
{
    const std::optional<AddressView> &view = network == Network::orvanta ? vm_ : doge_;
    RowList<ActivityRow> &list = network == Network::orvanta ? orvantaActivity_ : dogecoinActivity_;
    list.assign(view ? activityRows(view->history) : QList<ActivityRow>());
}

} // namespace orvanta
