/*
 * Escapes, unescapes, recognises and takes apart web addresses by string comparison, not by
 * parsing them. The table of scheme prefixes serves both isValidURL and urlDomain, and the table
 * of final name parts decides for text without a scheme. urlCompare chains httpURL and
 * removeHttpPrefix to bring both sides to a common form. A positive answer therefore speaks for
 * the look of the text, not for a well-formed address.
 */
#include "Foundation/NSString+URL.h"

#include "Foundation/NSString+Enhance.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace NSStringURL {

namespace {

const QStringList& schemePrefixes()
{
    static const QStringList prefixes = {"http://",   "https://", "ftp://", "smtp://",
                                         "telnet://", "pop3://",  "file://"};
    return prefixes;
}

const QStringList& finalNameParts()
{
    static const QStringList parts = {"com",  "edu",  "gov", "int",    "mil",    "net",    "org",  "biz",
                                      "info", "tv",   "pro", "name",   "museum", "coop",   "aero", "xxx",
                                      "idv",  "top",  "cn",  "com.cn", "hk",     "travel", "uk",   "us",
                                      "tw",   "th",   "jp",  "ca",     "de",     "es",     "fr",   "pt",
                                      "it",   "html", "php", "jps",    "shtml",  "asp"};
    return parts;
}

} // namespace

QString encodeURI(const QString& text)
{
    // The encoded bytes are pure ASCII, so Latin-1 loses nothing; a slash is escaped too, as
    // "%2F".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decodeURL(const QString& text)
{
    QString plus = text;
    // Must come before the unescaping, or an escaped plus would also turn into a space: "a+b%2Bc"
    // gives "a b+c".
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(plus.toUtf8());
}

// The percent sign is among the characters kept, so text that is already escaped is not escaped
// twice.
QString UTF8URL(const QString& text)
{
    // The characters a URL may hold as they are; everything else is escaped.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'();:@&=+$,/?%#[]~")));
}

bool isValidURL(const QString& text)
{
    const QString lower = text.trimmed().toLower();
    for (const QString& prefix : schemePrefixes()) {
        if (lower.startsWith(prefix))
            return true;
    }
    // Without a known scheme, the part after the last dot decides, with its case as written:
    // "page.html" passes, but "page.html/a" does not, as its last part is "html/a".
    const QStringList parts = text.split(QLatin1Char('.'));
    return parts.size() >= 2 && !parts.last().isEmpty() && finalNameParts().contains(parts.last());
}

QString httpURL(const QString& text)
{
    // The lower-case copy is only for the test; text with one of these schemes is returned as it
    // was given.
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")) ||
        lower.startsWith(QLatin1String("file://")))
        return text;
    QString url = QStringLiteral("http://%1/").arg(text);
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    if (!url.contains(QLatin1String("://www.")))
        url.replace(QLatin1String("://"), QLatin1String("://www."));
    return url;
}

QString removeHttpPrefix(const QString& text)
{
    if (text.startsWith(QLatin1String("http://")))
        return NSStringEnhance::trimStart(text, QStringLiteral("http://"));
    return NSStringEnhance::trimStart(text, QStringLiteral("https://"));
}

QString urlTitle(const QString& text)
{
    const QStringList parts = removeHttpPrefix(text).split(QLatin1Char('.'));
    if (parts.size() == 1)
        return text;
    return parts.at(parts.size() - 2);
}

QString urlDomain(const QString& text)
{
    const QString lower = text.toLower();
    for (const QString& prefix : schemePrefixes()) {
        if (lower.startsWith(prefix)) {
            // Cut from the original text, so the host keeps its case while the scheme comes out in
            // lower case; without a scheme the whole result is in lower case.
            const QString rest = text.mid(prefix.size());
            return prefix + rest.section(QLatin1Char('/'), 0, 0);
        }
    }
    return lower.section(QLatin1Char('/'), 0, 0);
}

bool urlCompare(const QString& text, const QString& other)
{
    if (text.isNull() || other.isNull())
        return false;
    const auto normal = [](const QString& url) { return removeHttpPrefix(httpURL(url)).toLower(); };
    return normal(text) == normal(other);
}

bool isFirstDomain(const QString& text)
{
    // No slash, or a single one at the very end, counts as a bare domain: "host" and "host/" pass,
    // "host/a" does not.
    const QStringList parts = removeHttpPrefix(text).split(QLatin1Char('/'));
    if (parts.size() == 1)
        return true;
    if (parts.size() > 2)
        return false;
    return parts.at(1).isEmpty();
}

QString stringByReplaceSymbolsWithSpace(const QString& text)
{
    static const QString kSymbols = QStringLiteral(":%,;()'*~!/+?=\"&_");
    QString result = text;
    // Each symbol is replaced one for one, so the length stays the same and neighbouring symbols
    // leave several spaces.
    for (QChar& c : result) {
        if (kSymbols.contains(c))
            c = QLatin1Char(' ');
    }
    return result;
}

QString stringSeparatedByUpperCharacter(const QString& text)
{
    const auto isUpper = [](QChar c) { return c.isUpper() || c.isTitleCase(); };
    // Text without capitals keeps its outer spaces, which the split pieces below lose.
    if (text.isEmpty() || std::none_of(text.cbegin(), text.cend(), isUpper))
        return QString(text);
    QStringList pieces;
    qsizetype start = 0;
    // Runs one step past the last character to close the final piece. Every capital starts a new
    // piece, so "myFileURL" gives "my File U R L".
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i < text.size() && !isUpper(text.at(i)))
            continue;
        const QString piece = text.mid(start, i - start).trimmed();
        if (!piece.isEmpty())
            pieces << piece;
        start = i;
    }
    return pieces.join(QLatin1Char(' '));
}

} // namespace NSStringURL
