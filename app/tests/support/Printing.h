// Readable GoogleTest output for Qt texts, the bridge's status words and the model's kinds.
#pragma once

#include <QMetaEnum>
#include <QString>

#include <ostream>
#include <type_traits>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvanta {

template <typename State>
class StatusWord;

// A status of the bridge's records as its word.
template <typename State>
void PrintTo(const StatusWord<State> &status, std::ostream *os)
{
    *os << '"' << status.word().toStdString() << '"';
}

} // namespace orvanta

namespace orvanta::kinds {

// A kind of the model (model/Kinds.h) as its name, or its number when it names none. (Constrained,
// so that it goes before GoogleTest's own template.)
template <typename Kind>
requires std::is_enum_v<Kind>
void PrintTo(const Kind &kind, std::ostream *os)
{
    const char *name = QMetaEnum::fromType<Kind>().valueToKey(int(kind));
    if (name)
        *os << name;
    else
        *os << int(kind);
}

} // namespace orvanta::kinds
