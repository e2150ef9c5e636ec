// Decimal DOGE texts as the bridge sends them ("12.5", "-3.25"): display text and koinu.
// None of these fails: a part of a text that does not read counts as 0.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace orvanta {

// The text a person reads: U+2212 for a negative amount, the whole part grouped by the locale,
// and "." with the fraction digits when any remain after trailing zeros are cut.
QString displayAmount(const QString &text, const QLocale &locale = QLocale());

// The whole part times 100,000,000 plus the first eight fraction digits, without rounding.
// An amount beyond 64 bits, a whole part of digits too large for 64 bits included, gives the
// largest koinu count, so a huge bound still means "everything up to here".
std::uint64_t koinuFromDecimal(const QString &text);

// "1 confirmation", "0 confirmations", "2 confirmations".
QString confirmationsText(qint64 count);

} // namespace orvanta
