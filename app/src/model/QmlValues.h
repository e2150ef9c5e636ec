#pragma once
// How the text rules read the model's values as QML hands them back: a record that the model
// exposes as an optional (a QVariant holding it, or an invalid QVariant while it is absent), a list
// of records (the model's own list, or a QML array of records), an optional text, and a QML number
// used as a count.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cmath>
#include <limits>
#include <optional>

namespace orvanta {

// The record of type T that `value` holds; none for anything else.
template <typename T>
std::optional<T> heldRecord(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

// The text `value` holds; none while it is undefined or null.
inline std::optional<QString> heldText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// The records of type T in `value`: the model's own list, or those items of an array that are
// such records.
template <typename T>
QList<T> heldList(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QList<T>>())
        return value.value<QList<T>>();
    QList<T> list;
    if (value.canConvert<QVariantList>()) {
        for (const QVariant &item : value.value<QVariantList>()) {
            if (item.metaType() == QMetaType::fromType<T>())
                list.append(item.value<T>());
        }
    }
    return list;
}

// A QML number as a 64-bit count; out of range gives the nearest bound, not a number gives 0.
inline qint64 countOf(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547748e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547748e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

} // namespace orvanta
