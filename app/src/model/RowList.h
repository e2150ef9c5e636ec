// A list that a view repeats (the cards of the payments in flight, the rows of an activity list)
// as an item model that says what changed. Each row has a key that stays the same while the row
// stands for the same thing (a transaction id). `assign` takes the whole new list and reports only
// the rows that left, came or changed, one signal per run of neighbouring rows: an unchanged list
// emits nothing, so a view's delegates of unchanged rows are left alone, and a changed row
// reaches its delegate as a change of the row's one role, never as a new delegate.
//
// The row is the model's one role, named by the list (a delegate declares it as a required
// property: `required property activityRow row`). A list may show each row as another value made
// from it as the view reads it (`Shown`, constructed from the row), so that what the list keeps,
// compares and reports stays the row itself. Rows whose keys repeat are told apart by their
// order: a row is known by its key together with how many rows before it have the same key, two
// fields that no key, whatever its characters, can be mistaken for. A new list that puts rows
// already shown in another order is reported as a reset.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

namespace orvanta {

// What a RowList knows a row by: its key and the number of rows before it with the same key.
struct RowIdentity {
    QString key;
    qsizetype occurrence = 0;

    bool operator==(const RowIdentity &) const = default;
};

inline size_t qHash(const RowIdentity &identity, size_t seed = 0) noexcept
{
    return qHashMulti(seed, identity.key, identity.occurrence);
}

template <typename Row, typename Shown = Row>
class RowList final : public QAbstractListModel {
public:
    using KeyOf = std::function<QString(const Row &)>;

    RowList(QByteArray roleName, KeyOf keyOf, QObject *parent = nullptr)
        : QAbstractListModel(parent), roleName_(std::move(roleName)), keyOf_(std::move(keyOf))
    {
    }

    static constexpr int kRowRole = Qt::UserRole + 1;

    const QList<Row> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != kRowRole ||
            !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if constexpr (std::is_same_v<Shown, Row>)
            return QVariant::fromValue(rows_.at(index.row()));
        else
            return QVariant::fromValue(Shown{rows_.at(index.row())});
    }

    QHash<int, QByteArray> roleNames() const override { return {{kRowRole, roleName_}}; }

    // Makes `rows` the list, reporting removals first (from the end), then insertions and
    // changes from the start.
    void assign(QList<Row> rows)
    {
        if (rows == rows_)
            return;
        QList<RowIdentity> keys = identitiesOf(rows);
        QHash<RowIdentity, qsizetype> place;
        place.reserve(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            place.insert(keys.at(i), i);

        removeMissing(place);

        // The rows left must come in the new list's order; otherwise the view starts over.
        qsizetype last = -1;
        for (const RowIdentity &key : std::as_const(keys_)) {
            const qsizetype at = place.value(key);
            if (at < last) {
                beginResetModel();
                rows_ = std::move(rows);
                keys_ = std::move(keys);
                endResetModel();
                return;
            }
            last = at;
        }

        // Walk the new list: a key that is not next in the current list is inserted there, with
        // the keys that follow it up to the next current one; a row that is next is kept, and
        // reported when its value differs.
        qsizetype changedFirst = -1;
        qsizetype changedLast = -1;
        const auto flushChanged = [&] {
            if (changedFirst < 0)
                return;
            emit dataChanged(index(int(changedFirst)), index(int(changedLast)), {kRowRole});
            changedFirst = changedLast = -1;
        };
        qsizetype i = 0;
        while (i < keys.size()) {
            if (i < keys_.size() && keys_.at(i) == keys.at(i)) {
                if (!(rows_.at(i) == rows.at(i))) {
                    rows_[i] = std::move(rows[i]);
                    if (changedFirst >= 0 && changedLast == i - 1) {
                        changedLast = i;
                    } else {
                        flushChanged();
                        changedFirst = changedLast = i;
                    }
                }
                ++i;
                continue;
            }
            flushChanged();
            const RowIdentity next = i < keys_.size() ? keys_.at(i) : RowIdentity();
            qsizetype end = i;
            while (end < keys.size() && (i >= keys_.size() || keys.at(end) != next))
                ++end;
            beginInsertRows({}, int(i), int(end - 1));
            rows_.insert(i, end - i, Row());
            keys_.insert(i, end - i, RowIdentity());
            for (qsizetype k = i; k < end; ++k) {
                rows_[k] = std::move(rows[k]);
                keys_[k] = keys.at(k);
            }
            endInsertRows();
            i = end;
        }
        flushChanged();
    }

private:
    // Each row's identity: its key, and how many times the key came before it.
    QList<RowIdentity> identitiesOf(const QList<Row> &rows) const
    {
        QList<RowIdentity> identities;
        identities.reserve(rows.size());
        QHash<QString, qsizetype> seen;
        seen.reserve(rows.size());
        for (const Row &row : rows) {
            QString key = keyOf_(row);
            qsizetype &times = seen[key];
            identities.append({std::move(key), times++});
        }
        return identities;
    }

    // Removes the rows whose identities are not in `place`, each run of neighbours in one step.
    void removeMissing(const QHash<RowIdentity, qsizetype> &place)
    {
        qsizetype i = keys_.size();
        while (i > 0) {
            if (place.contains(keys_.at(i - 1))) {
                --i;
                continue;
            }
            qsizetype first = i - 1;
            while (first > 0 && !place.contains(keys_.at(first - 1)))
                --first;
            beginRemoveRows({}, int(first), int(i - 1));
            rows_.remove(first, i - first);
            keys_.remove(first, i - first);
            endRemoveRows();
            i = first;
        }
    }

    QByteArray roleName_;
    KeyOf keyOf_;
    QList<Row> rows_;
    QList<RowIdentity> keys_;
};

} // namespace orvanta
