#include "bridge/DecimalDoge.h"

#include <limits>
#include <optional>

namespace orvanta {

namespace {

constexpr std::uint64_t koinuPerDoge = 100'000'000;

struct Parts {
    QStringView whole;
    QStringView fraction;
};

// At the first ".": everything before it, and everything after it (which may hold another ".").
Parts split(QStringView text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return {text, {}};
    return {text.left(point), text.mid(point + 1)};
}

// An optional sign and at least one ASCII digit. Returns the magnitude, whether it was negative and
// whether it was too large for 64 bits unsigned (the magnitude is then the largest value); none
// when the text does not read.
struct Magnitude {
    std::uint64_t value = 0;
    bool negative = false;
    bool tooLarge = false;
};

std::optional<Magnitude> readMagnitude(QStringView text)
{
    Magnitude result;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        result.negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (result.tooLarge)
            continue;
        const auto digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        if (result.value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            result.tooLarge = true;
            result.value = std::numeric_limits<std::uint64_t>::max();
            continue;
        }
        result.value = result.value * 10 + digit;
    }
    return result;
}

// A signed 64-bit integer; 0 when the text does not read or is out of range.
qint64 readSigned(QStringView text)
{
    const auto m = readMagnitude(text);
    if (!m || m->tooLarge)
        return 0;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    if (m->negative) {
        if (m->value > largest + 1)
            return 0;
        return m->value == largest + 1 ? std::numeric_limits<qint64>::min()
                                       : -static_cast<qint64>(m->value);
    }
    return m->value > largest ? 0 : static_cast<qint64>(m->value);
}

// An unsigned 64-bit integer with an optional "+"; 0 when the text does not read or carries a "-",
// the largest value when its digits are too many for 64 bits.
std::uint64_t readUnsigned(QStringView text)
{
    const auto m = readMagnitude(text);
    if (!m || m->negative)
        return 0;
    return m->value;
}

} // namespace

QString displayAmount(const QString &text, const QLocale &locale)
{
    QStringView rest(text);
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative)
        rest = rest.mid(1);
    auto [whole, fraction] = split(rest);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString result;
    if (negative)
        result += QChar(0x2212);
    result += locale.toString(readSigned(whole));
    if (!fraction.isEmpty())
        result += QLatin1Char('.') + fraction.toString();
    return result;
}

std::uint64_t koinuFromDecimal(const QString &text)
{
    const auto [whole, fraction] = split(text);
    QString digits = fraction.left(8).toString();
    digits = digits.leftJustified(8, QLatin1Char('0'));
    const std::uint64_t wholeValue = readUnsigned(whole);
    const std::uint64_t fractionValue = readUnsigned(digits);
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    if (wholeValue > (largest - fractionValue) / koinuPerDoge)
        return largest;
    return wholeValue * koinuPerDoge + fractionValue;
}

QString confirmationsText(qint64 count)
{
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" confirmation") : QStringLiteral(" confirmations"));
}

} // namespace orvanta
