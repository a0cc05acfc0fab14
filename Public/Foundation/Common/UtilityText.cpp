/*
 * Parses integers, formats byte sizes and tests whether a path is taken, without keeping any state
 * between calls.
 */
#include "UtilityText.h"

#include "Host/LocalizedString.h"
#include "Host/StringFormat.h"

#include <QFile>

#include <climits>

#include <sys/stat.h>

namespace UtilityText {

int intValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Capping at every digit keeps long input from overflowing. The cap is one above INT_MAX
        // so that "-2147483648" can still be reached; the positive branch takes that one off
        // again.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

QString sizeString(double bytes, double base)
{
    // Written as a negation so that NaN ends up here too.
    if (!(bytes >= 1))
        return Host::localizedString(QStringLiteral("0 MB"));
    const double mega = bytes / base / base;
    const char* unit = "KB";
    double value = bytes / base;
    // The comparisons are strict: with base 1000, 1500000 bytes give "1.5 MB", but exactly 1000000
    // still give "1000.0 KB".
    if (mega / base > 1) {
        unit = "GB";
        value = mega / base;
    } else if (mega > 1) {
        unit = "MB";
        value = mega;
    }
    return Host::stringWithFormat(QStringLiteral("%.1f %@"), value,
                                  Host::localizedString(QString::fromLatin1(unit)));
}

bool itemExists(const QString& path)
{
    // lstat looks at a link itself, not its target; any failure of the call counts as nothing
    // there.
    struct stat status = {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace UtilityText
