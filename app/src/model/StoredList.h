// A list of the model's records that the settings keep under a key of the wallet's address: the
// payments in flight and the withdrawals. One type holds the list in memory and knows its stored
// form: loading it, saving the newest kMaxStored elements, and the edits by transaction id that the
// model makes. Telling the views of an edit is the model's part.
//
// Nothing stored is lost by a save. The elements of a stored list that this version does not read
// (Records.h) are held beside the records, each after the record it followed, and written back
// there: a new record comes before them all, and a removed record leaves them to the record before
// it. A stored value that does not read at all is never overwritten: the list starts empty and
// saves leave the value as it is (writable() tells).
#pragma once

#include "model/Records.h"
#include "platform/SettingsStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

namespace orvanta {

template <typename Record>
class StoredList {
public:
    using Write = QByteArray (*)(const StoredRecords<Record> &);
    using Read = std::optional<StoredRecords<Record>> (*)(QByteArrayView);

    // At most this many elements of a list are stored (and read); memory keeps all its records.
    static constexpr qsizetype kMaxStored = kMaxListRecords;

    // `prefix` followed by the address (or by nothing without one) is the list's settings key.
    StoredList(QString prefix, Write write, Read read)
        : prefix_(std::move(prefix)), write_(write), read_(read)
    {
    }

    const QList<Record> &records() const { return records_; }

    // Makes `records` the whole list, as for a list of no stored value (the wallet's address
    // cleared): nothing of the list loaded before is kept, and saves write.
    void assign(QList<Record> records)
    {
        records_ = std::move(records);
        leading_.clear();
        following_ = QList<QList<QByteArray>>(records_.size());
        unread_ = false;
    }

    QString key(const std::optional<QString> &address) const
    {
        return prefix_ + address.value_or(QString());
    }

    // The list stored under `address`: empty when there is none, or when it does not read (then
    // the stored value stays as it is, and saves do not write until another list is loaded).
    void load(const SettingsStore &settings, const std::optional<QString> &address)
    {
        const std::optional<QByteArray> stored = settings.data(key(address));
        std::optional<StoredRecords<Record>> list = stored ? read_(*stored) : std::nullopt;
        unread_ = stored && !list;
        take(list ? std::move(*list) : StoredRecords<Record>());
    }

    // Whether saves write the list: not while its stored value did not read.
    bool writable() const { return !unread_; }

    void save(SettingsStore &settings, const std::optional<QString> &address) const
    {
        if (unread_)
            return;
        settings.setData(key(address), write_(stored()));
    }

    // Puts `record` at the front, in place of any record of the same transaction.
    void record(Record record)
    {
        remove(record.txid);
        records_.prepend(std::move(record));
        following_.prepend(std::exchange(leading_, {}));
    }

    void remove(const QString &txid)
    {
        removeIf([&](const Record &r) { return r.txid == txid; });
    }

    bool contains(const QString &txid) const
    {
        return std::any_of(records_.begin(), records_.end(),
                           [&](const Record &r) { return r.txid == txid; });
    }

    // The record of `txid`, or null.
    Record *find(const QString &txid)
    {
        const auto it = std::find_if(records_.begin(), records_.end(),
                                     [&](const Record &r) { return r.txid == txid; });
        return it == records_.end() ? nullptr : &*it;
    }

    // Removes the records matching `remove` in place; the number removed. The elements kept
    // after a removed record follow the record before it.
    template <typename Predicate>
    qsizetype removeIf(Predicate remove)
    {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < records_.size(); ++i) {
            if (remove(std::as_const(records_[i]))) {
                QList<QByteArray> &before = kept == 0 ? leading_ : following_[kept - 1];
                before += std::move(following_[i]);
                continue;
            }
            if (kept != i) {
                records_[kept] = std::move(records_[i]);
                following_[kept] = std::move(following_[i]);
            }
            ++kept;
        }
        const qsizetype removed = records_.size() - kept;
        if (removed != 0) {
            records_.resize(kept);
            following_.resize(kept);
        }
        return removed;
    }

    // Removes `txid` from the list stored under `address`, leaving memory as it is; a stored list
    // that does not read stays untouched.
    void removeStored(SettingsStore &settings, const std::optional<QString> &address,
                      const QString &txid) const
    {
        const std::optional<QByteArray> stored = settings.data(key(address));
        if (!stored)
            return;
        std::optional<StoredRecords<Record>> list = read_(*stored);
        if (!list)
            return;
        StoredList other(prefix_, write_, read_);
        other.take(std::move(*list));
        other.remove(txid);
        other.save(settings, address);
    }

private:
    // Makes the stored elements of `list` the list in memory.
    void take(StoredRecords<Record> list)
    {
        records_.clear();
        leading_.clear();
        following_.clear();
        records_.reserve(list.records.size());
        following_.reserve(list.records.size());
        list.forEach(
            [&](const Record &record) {
                records_.append(record);
                following_.append(QList<QByteArray>());
            },
            [&](const QByteArray &json) {
                (following_.isEmpty() ? leading_ : following_.last()).append(json);
            });
    }

    // The first kMaxStored elements, records and kept ones, in list order.
    StoredRecords<Record> stored() const
    {
        StoredRecords<Record> list;
        const auto keep = [&](const QList<QByteArray> &elements) {
            for (const QByteArray &json : elements) {
                if (list.size() == kMaxStored)
                    return;
                list.kept.append({list.size(), json});
            }
        };
        keep(leading_);
        for (qsizetype i = 0; i < records_.size() && list.size() < kMaxStored; ++i) {
            list.records.append(records_.at(i));
            keep(following_.at(i));
        }
        return list;
    }

    QString prefix_;
    Write write_;
    Read read_;
    QList<Record> records_;
    // The elements kept unread: those before the first record, and those after each record.
    QList<QByteArray> leading_;
    QList<QList<QByteArray>> following_; // one list per record, in step with records_
    bool unread_ = false;
};

} // namespace orvanta
