// Readable GoogleTest output for Qt texts.
#pragma once

#include <QString>

#include <ostream>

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
