/*
 * Restacks sibling items from QML so they follow one another in list order, which sets their
 * reading and Tab order.
 */
#include "ItemTree.h"

namespace orvanta {

void ItemTree::order(const QList<QQuickItem *> &items)
{
    for (qsizetype i = 1; i < items.size(); ++i) {
        QQuickItem *item = items.at(i);
        QQuickItem *before = items.at(i - 1);
        // A null or repeated neighbour, or one with a different parent, skips the pair: in [a, x,
        // b] with x under another parent, b stays where it is.
        if (item && before && item != before && item->parentItem() &&
            item->parentItem() == before->parentItem())
            item->stackAfter(before);
    }
}

} // namespace orvanta
