// A list of the model's records that the settings keep under a key of the wallet's address: the
// payments in flight and the withdrawals. One type holds the list in memory and knows its stored
// form: loading it, saving the newest kMaxStored records, and the edits by transaction id that the
// model makes. Telling the views of an edit is the model's part.
#pragma once

#include "model/Records.h"
#include "platform/SettingsStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace orvanta {

template <typename Record>
class StoredList {
public:
    using Encode = QByteArray (*)(const QList<Record> &);
    using Decode = std::optional<QList<Record>> (*)(QByteArrayView);

    // At most this many records of a list are stored (and read); memory keeps them all.
    static constexpr qsizetype kMaxStored = kMaxListRecords;

    // `prefix` followed by the address (or by nothing without one) is the list's settings key.
    StoredList(QString prefix, Encode encode, Decode decode)
        : prefix_(std::move(prefix)), encode_(encode), decode_(decode)
    {
    }

    const QList<Record> &records() const { return records_; }
    void assign(QList<Record> records) { records_ = std::move(records); }

    QString key(const std::optional<QString> &address) const
    {
        return prefix_ + address.value_or(QString());
    }

    // The list stored under `address`; empty when there is none or it does not read (the stored
    // value stays until the next save).
    void load(const SettingsStore &settings, const std::optional<QString> &address)
    {
        records_ = read(settings, address).value_or(QList<Record>());
    }

    void save(SettingsStore &settings, const std::optional<QString> &address) const
    {
        write(settings, address, records_);
    }

    // Puts `record` at the front, in place of any record of the same transaction.
    void record(Record record)
    {
        remove(record.txid);
        records_.prepend(std::move(record));
    }

    void remove(const QString &txid)
    {
        records_.removeIf([&](const Record &r) { return r.txid == txid; });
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

    // Removes the records matching `remove` in place; the number removed.
    template <typename Predicate>
    qsizetype removeIf(Predicate remove)
    {
        return records_.removeIf(remove);
    }

    // Removes `txid` from the list stored under `address`, leaving memory as it is; a stored list
    // that does not read stays untouched.
    void removeStored(SettingsStore &settings, const std::optional<QString> &address,
                      const QString &txid) const
    {
        if (std::optional<QList<Record>> list = read(settings, address)) {
            list->removeIf([&](const Record &r) { return r.txid == txid; });
            write(settings, address, *list);
        }
    }

private:
    std::optional<QList<Record>> read(const SettingsStore &settings,
                                      const std::optional<QString> &address) const
    {
        const std::optional<QByteArray> stored = settings.data(key(address));
        return stored ? decode_(*stored) : std::nullopt;
    }

    void write(SettingsStore &settings, const std::optional<QString> &address,
               const QList<Record> &list) const
    {
        settings.setData(key(address), encode_(list.mid(0, kMaxStored)));
    }

    QString prefix_;
    Encode encode_;
    Decode decode_;
    QList<Record> records_;
};

} // namespace orvanta
