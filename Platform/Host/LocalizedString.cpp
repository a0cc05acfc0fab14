/*
 * Looks up text by key in .strings tables, files of "key" = "value"; pairs taken from the main
 * bundle's en.lproj. A lookup goes from localizedString() to StringTable::named(), which on the
 * first request for a table finds its file and has load() read it; decodeText() turns the bytes
 * into a QString and StringsParser builds a hash from that. The finished table stays in a cache
 * guarded by a mutex, so later lookups skip the file. A table that is absent or does not parse is
 * cached empty, in the second case with a warning.
 */
#include "Host/LocalizedString.h"

#include "Host/Bundle.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringDecoder>

#include <map>
#include <memory>

Q_LOGGING_CATEGORY(lcStrings, "brennow.host.strings")

namespace Host {

namespace {

constexpr qint64 kMaxStringsFileBytes = 16 * 1024 * 1024;

// Scans the text once: m_pos moves forward and is not reset, so parse() is to be called once per
// object. A method that fails leaves m_pos where it stopped, and fail() turns that position into a
// line number.
class StringsParser
{
public:
    explicit StringsParser(const QString& text) : m_text(text) {}

    Result<QHash<QString, QString>> parse()
    {
        QHash<QString, QString> entries;
        while (true) {
            if (!skipSpaceAndComments())
                return fail(QStringLiteral("unterminated comment"));
            if (atEnd())
                break;
            QString key;
            if (!readString(&key))
                return fail(m_error);
            if (!skipSpaceAndComments())
                return fail(QStringLiteral("unterminated comment"));
            QString value = key; // "key"; means the key is its own text
            if (peek() == u'=') {
                ++m_pos;
                if (!skipSpaceAndComments())
                    return fail(QStringLiteral("unterminated comment"));
                // readString() clears value first, so nothing of the default taken from the key is
                // left in it.
                if (!readString(&value))
                    return fail(m_error);
                if (!skipSpaceAndComments())
                    return fail(QStringLiteral("unterminated comment"));
            }
            // At the end of the text peek() gives a null QChar, which differs from ';', so a last
            // entry without its semicolon is an error too.
            if (peek() != u';')
                return fail(QStringLiteral("expected ';'"));
            ++m_pos;
            // A repeated key replaces the earlier entry, so the last one in the text wins.
            entries.insert(key, value);
        }
        return entries;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }

    Error fail(const QString& message) const
    {
        const qsizetype line = m_text.left(m_pos).count(QLatin1Char('\n')) + 1;
        return makeError(QStringLiteral("StringTable"), 1,
                         QStringLiteral("line %1: %2").arg(line).arg(message));
    }

    // False on an unterminated block comment.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && peek(1) == u'*') {
                // The search starts after the two opening characters, so their star cannot serve
                // as part of the closing mark.
                const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                if (end < 0)
                    return false;
                m_pos = end + 2;
            } else if (c == u'/' && peek(1) == u'/') {
                const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
                // A line comment may end with the text instead of a line feed; that is no error.
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    static int hexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    }

    // Characters a string may hold without quotes. The slash is among them, so a comment that
    // follows a bare word with no space between is read as part of the word.
    static bool isUnquotedChar(QChar c)
    {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'$' || c == u'+' ||
               c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    // Reads a quoted string or a bare word at m_pos into out and moves past it. On failure it sets
    // m_error and returns false, and out holds whatever was read so far.
    bool readString(QString* out)
    {
        out->clear();
        if (peek() != u'"') {
            while (!atEnd() && isUnquotedChar(peek()))
                out->append(m_text.at(m_pos++));
            // An empty bare word is refused, so a semicolon right after the equals sign is an
            // error, while a quoted "" is accepted as an empty string.
            if (out->isEmpty()) {
                m_error = QStringLiteral("expected a string");
                return false;
            }
            return true;
        }
        ++m_pos;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"')
                return true;
            if (c != u'\\') {
                out->append(c);
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string.
            if (atEnd())
                break;
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'a':
                out->append(QChar(7));
                break;
            case 'b':
                out->append(QChar(8));
                break;
            case 'f':
                out->append(QChar(12));
                break;
            case 'n':
                out->append(QChar(10));
                break;
            case 'r':
                out->append(QChar(13));
                break;
            case 't':
                out->append(QChar(9));
                break;
            case 'v':
                out->append(QChar(11));
                break;
            case 'U':
            case 'u': {
                int digits = 0;
                char16_t code = 0;
                // Takes one to four hex digits and makes one UTF-16 unit of them: \U00e9 becomes
                // 0xE9. A character beyond 0xFFFF needs two escapes, one for each surrogate.
                while (digits < 4 && !atEnd()) {
                    const int h = hexValue(peek());
                    if (h < 0)
                        break;
                    code = static_cast<char16_t>(code * 16 + h);
                    ++digits;
                    ++m_pos;
                }
                if (digits == 0) {
                    m_error = QStringLiteral("bad \\U escape");
                    return false;
                }
                out->append(QChar(code));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int code = e.unicode() - '0';
                    // One to three octal digits: \101 gives 1, then 1*8+0 = 8, then 8*8+1 = 65,
                    // the letter A.
                    for (int i = 0; i < 2 && peek() >= u'0' && peek() <= u'7'; ++i)
                        code = code * 8 + (m_text.at(m_pos++).unicode() - '0');
                    out->append(QChar(static_cast<char16_t>(code)));
                } else {
                    out->append(e); // \" \' \\ and anything else stand for themselves
                }
            }
        }
        m_error = QStringLiteral("unterminated string");
        return false;
    }

    // A reference, not a copy: the text must outlive the parser, as the local variable in
    // StringTable::parse() does.
    const QString& m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

// A byte-order mark picks the encoding and is cut off, so that it does not end up in front of the
// first key. Without one the bytes are taken as UTF-8.
QString decodeText(const QByteArray& data)
{
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto decoder =
            QStringDecoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return decoder(data.mid(2));
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    return QString::fromUtf8(data);
}

} // namespace

Result<StringTable> StringTable::parse(const QByteArray& data)
{
    const QString text = decodeText(data);
    Result<QHash<QString, QString>> entries = StringsParser(text).parse();
    if (!entries)
        return entries.error();
    StringTable table;
    table.m_entries = std::move(entries).value();
    return table;
}

Result<StringTable> StringTable::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("StringTable"), 2,
                         QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // Checked before readAll(), so a file reported as too large is refused without being brought
    // into memory.
    if (file.size() > kMaxStringsFileBytes)
        return makeError(QStringLiteral("StringTable"), 3, QStringLiteral("%1 is too large").arg(path));
    Result<StringTable> table = parse(file.readAll());
    // Keeps the parser's code and puts the path before its message, which by itself names just the
    // line.
    if (!table)
        return makeError(QStringLiteral("StringTable"), table.error().code,
                         path + QStringLiteral(": ") + table.error().message);
    return table;
}

// The returned reference stays valid after the lock is gone: each table sits in its own heap
// object and is neither erased nor replaced once cached.
const StringTable& StringTable::named(const QString& table)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<StringTable>> tables; // guarded by mutex
    // Held during the load as well, so two threads asking for a new table read its file once.
    // QMutex is not recursive, so nothing called below may come back to named().
    QMutexLocker lock(&mutex);
    auto it = tables.find(table);
    if (it != tables.end())
        return *it->second;
    auto loaded = std::make_unique<StringTable>();
    const QString path =
        Bundle::mainBundle().pathForResource(table, QStringLiteral("strings"), QStringLiteral("en.lproj"));
    if (!path.isEmpty()) {
        Result<StringTable> read = load(path);
        if (read)
            *loaded = std::move(read).value();
        else
            qCWarning(lcStrings) << read.error().message;
    }
    // Caches the empty table after a failure too, so the file is not tried again and the warning
    // appears once per table.
    return *tables.emplace(table, std::move(loaded)).first->second;
}

QString localizedString(const QString& key, const QString& table)
{
    return StringTable::named(table).value(key);
}

} // namespace Host
