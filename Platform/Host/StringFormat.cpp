/*
 * Turns a printf-style format and a list of QVariants into text, prints single values in a
 * readable nested form, and cuts text to a byte limit. Formatter scans the format once, parses
 * each '%' conversion into a Spec and fetches its argument; render then picks the output path.
 * Numbers are coerced to 64 bits or double and go through snprintf under the C locale, while text,
 * characters and pointers are built as QString and padded here. Objects and containers go through
 * describe, which recurses with a depth that sets both the indent and the stopping point. The only
 * state carried between conversions is the index of the next unnumbered argument.
 */
#include "Host/StringFormat.h"

#include <QDateTime>
#include <QMetaType>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <optional>
#include <vector>

namespace Host {

namespace {

// Bounds width and precision in UTF-16 units or digits, whether written in the format or supplied
// through '*', so "%999999d" pads to 4096.
constexpr int kMaxWidth = 4096;
// Containers at this depth print as "(...)" or "{...}" instead of being opened, which bounds the
// recursion between describe, describeList and describeMap.
constexpr int kMaxDescriptionDepth = 32;

// ---- numbers --------------------------------------------------------------

enum class NumberKind { None, Bool, Int32, UInt32, Int64, UInt64, Real };

// The kind decides both how describe prints a value and how many bits an integer conversion keeps.
// Char16 and Char32 count as unsigned numbers, whereas QChar is None and is handled separately as
// a character. Text is None too, even when it holds digits.
NumberKind numberKind(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return NumberKind::Bool;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return NumberKind::Int32;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char16:
    case QMetaType::Char32:
        return NumberKind::UInt32;
    case QMetaType::Long:
    case QMetaType::LongLong:
        return NumberKind::Int64;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return NumberKind::UInt64;
    case QMetaType::Float:
    case QMetaType::Double:
        return NumberKind::Real;
    default:
        return NumberKind::None;
    }
}

bool isTextLike(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// Bytes are decoded as UTF-8 here, which is what "%s" and numeric parsing want; describe shows the
// same bytes as hex instead.
QString textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// The number at the start of a text, as intValue/doubleValue read it:
// leading blanks, an optional sign, digits; anything else ends it.
qint64 leadingInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 magnitude = 0;
    // A negative number may reach 2^63, one more than a positive one, so the limit depends on the
    // sign that has just been read.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const quint64 digit = quint64(text.at(i).unicode() - '0');
        // The test runs before multiplying, so the product cannot wrap. For "9223372036854775808"
        // the first 18 digits give 922337203685477580, which exceeds (limit - 8) / 10 =
        // 922337203685477579, so the result becomes limit. Once there it stays there, whatever
        // digits follow.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // 2^63 does not fit in a positive qint64, so that magnitude maps straight to the minimum
    // instead of being converted and negated.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

double leadingDouble(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    auto isDigit = [&](qsizetype k) {
        return k < n && text.at(k) >= QLatin1Char('0') && text.at(k) <= QLatin1Char('9');
    };
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool digits = false;
    while (isDigit(i)) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        // The exponent is looked at through k, and i moves only when a digit follows. "2e" and
        // "2e+" therefore read as 2, while "2e+3" reads as 2000.
        qsizetype k = i + 1;
        if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
            ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    // QString::toDouble always reads the C locale form.
    return text.mid(start, i - start).toDouble();
}

// Casting an out-of-range double to an integer is undefined in C++, so such values are clamped
// first and NaN becomes 0. Values in range lose their fraction towards zero: -3.7 gives -3.
qint64 saturatedInt64(double d)
{
    if (std::isnan(d))
        return 0;
    // As a double this literal rounds up to 2^63, which is why the comparison is >= : 2^63 itself
    // no longer fits, and the next double below it does.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// Gives the number "%p" prints, and the last resort for an integer conversion of a non-numeric
// value. Integers are taken as addresses themselves; reals, text, invalid variants and other types
// give 0.
quintptr addressOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::VoidStar)
        return reinterpret_cast<quintptr>(v.value<void*>());
    if (v.typeId() == qMetaTypeId<ObjectRef>())
        return reinterpret_cast<quintptr>(v.value<ObjectRef>().get());
    if (v.typeId() == qMetaTypeId<Dictionary>())
        return reinterpret_cast<quintptr>(v.value<Dictionary>().identity());
    if (v.typeId() == qMetaTypeId<Array>())
        return reinterpret_cast<quintptr>(v.value<Array>().identity());
    if (numberKind(v) != NumberKind::None && numberKind(v) != NumberKind::Real)
        return static_cast<quintptr>(v.toULongLong());
    return 0;
}

// The argument for an integer conversion, as the 64 bits a C caller would
// have passed, plus whether only the low 32 bits are meaningful.
struct IntegerArgument
{
    quint64 bits = 0;
    bool is32 = false;
};

// Signed values are sign-extended into bits, and is32 tells the reader to narrow them again. An
// int -1 becomes 64 set bits with is32 true, so "%x" prints ffffffff, while a qlonglong -1 prints
// ffffffffffffffff. Reals are truncated and clamped, and text is parsed from its start.
IntegerArgument integerArgument(const QVariant& v)
{
    switch (numberKind(v)) {
    case NumberKind::Bool:
        return {v.toBool() ? 1u : 0u, true};
    case NumberKind::Int32:
    case NumberKind::UInt32:
        return {static_cast<quint64>(v.toLongLong()), true};
    case NumberKind::Int64:
        return {static_cast<quint64>(v.toLongLong()), false};
    case NumberKind::UInt64:
        return {v.toULongLong(), false};
    case NumberKind::Real:
        return {static_cast<quint64>(saturatedInt64(v.toDouble())), false};
    case NumberKind::None:
        break;
    }
    if (isTextLike(v))
        return {static_cast<quint64>(leadingInteger(textOf(v))), false};
    if (v.typeId() == QMetaType::QChar)
        return {v.toChar().unicode(), true};
    return {static_cast<quint64>(addressOf(v)), false};
}

double doubleArgument(const QVariant& v)
{
    if (numberKind(v) != NumberKind::None)
        return v.toDouble();
    if (isTextLike(v))
        return leadingDouble(textOf(v));
    return 0;
}

// printf under the C locale of this thread only, so that a process locale
// with a decimal comma never shows up in the output.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // Created once on first use and kept for the life of the process, so each formatted number
        // costs only two uselocale calls.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale)
            m_previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        // m_previous stays null when the C locale could not be created; the thread's locale was
        // then never switched and there is nothing to restore.
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the previous locale a second time, possibly in the middle of another
    // scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// The type of value must match the length modifier and conversion in spec, since snprintf cannot
// check it: long long types go with "ll", double with none. The first call only measures, the
// second writes, and both must run inside the same locale scope for the sizes to agree.
template <class T> QString cFormat(const QByteArray& spec, T value)
{
    CLocaleScope scope;
    const int size = std::snprintf(nullptr, 0, spec.constData(), value);
    // Zero is a normal result, for example "%.0d" with the value 0; a negative size is an encoding
    // or format error. Both give an empty string.
    if (size <= 0)
        return {};
    // snprintf's count leaves out the terminating null it also writes, hence the extra byte.
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), spec.constData(), value);
    return QString::fromLatin1(buffer.data(), size);
}

// to_chars gives the fewest digits that read back as the same double, in fixed or exponent form,
// whichever is shorter: 0.1 stays "0.1" and 100000 becomes "1e+05". It ignores locales, so no
// CLocaleScope is needed, and 64 bytes is ample for that form.
QString shortestNumber(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// A separate overload keeps float precision: 0.1f prints as "0.1", whereas widening it first would
// give 0.10000000149011612.
QString shortestNumber(float f)
{
    if (std::isnan(f) || std::isinf(f))
        return shortestNumber(static_cast<double>(f));
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, f);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// ---- descriptions ---------------------------------------------------------

bool needsQuotes(const QString& text)
{
    // An empty string is quoted so that it remains visible as "" inside a list or map.
    if (text.isEmpty())
        return true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '_' || u == '.' || u == '$';
        if (!plain)
            return true;
    }
    return false;
}

// Used for map keys and for strings inside containers. Quotes and backslashes gain a backslash and
// a newline becomes \n, so an entry stays on its line; other characters are copied as they are.
QString quotedIfNeeded(const QString& text)
{
    if (!needsQuotes(text))
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString describe(const QVariant& value, int depth, bool nested);

// Entries are indented one level deeper than the closing bracket. The opening bracket gets no
// indent because the caller has already written what precedes it. At depth 0, a list of 1 and "a
// b" gives "(", then "    1,", then "    "a b"", then ")", each on its own line.
QString describeList(const QVariantList& items, int depth)
{
    if (depth >= kMaxDescriptionDepth)
        return QStringLiteral("(...)");
    const QString indent(4 * (depth + 1), QLatin1Char(' '));
    QString out = QStringLiteral("(\n");
    for (qsizetype i = 0; i < items.size(); ++i) {
        out += indent + describe(items.at(i), depth + 1, true);
        out += i + 1 < items.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    out += QString(4 * depth, QLatin1Char(' ')) + QLatin1Char(')');
    return out;
}

QString describeMap(const QVariantMap& map, int depth)
{
    if (depth >= kMaxDescriptionDepth)
        return QStringLiteral("{...}");
    const QString indent(4 * (depth + 1), QLatin1Char(' '));
    QString out = QStringLiteral("{\n");
    // QVariantMap iterates in key order, so equal maps give the same text. Unlike list items, each
    // entry ends in a semicolon, the last one included.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out += indent + quotedIfNeeded(it.key()) + QStringLiteral(" = ") +
               describe(it.value(), depth + 1, true) + QStringLiteral(";\n");
    out += QString(4 * depth, QLatin1Char(' ')) + QLatin1Char('}');
    return out;
}

QString describeBytes(const QByteArray& bytes)
{
    QString out = QStringLiteral("<");
    const QByteArray hex = bytes.toHex();
    // Eight hex digits are four bytes, so the bytes 01 02 03 04 05 print as "<01020304 05>". An
    // empty array prints as "<>".
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i > 0)
            out += QLatin1Char(' ');
        out += QString::fromLatin1(hex.mid(i, 8));
    }
    out += QLatin1Char('>');
    return out;
}

QString describeAddress(quintptr address)
{
    return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(address), 16);
}

// depth is the nesting level of the value itself, and nested says whether it sits inside a
// container. That flag affects only strings: a top-level string is returned unchanged, a contained
// one may be quoted. Types are tested from specific to general, ending with Qt's own string
// conversion and then the type name in angle brackets.
QString describe(const QVariant& value, int depth, bool nested)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    const int type = value.typeId();
    switch (numberKind(value)) {
    case NumberKind::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case NumberKind::Int32:
    case NumberKind::Int64:
        return QString::number(value.toLongLong());
    case NumberKind::UInt32:
    case NumberKind::UInt64:
        return QString::number(value.toULongLong());
    case NumberKind::Real:
        return type == QMetaType::Float ? shortestNumber(value.value<float>())
                                        : shortestNumber(value.toDouble());
    case NumberKind::None:
        break;
    }
    if (type == QMetaType::QString)
        return nested ? quotedIfNeeded(value.toString()) : value.toString();
    if (type == QMetaType::QByteArray)
        return describeBytes(value.toByteArray());
    if (type == qMetaTypeId<Dictionary>()) {
        const Dictionary d = value.value<Dictionary>();
        return d.isNull() ? QStringLiteral("(null)") : describeMap(d.toVariantMap(), depth);
    }
    if (type == qMetaTypeId<Array>()) {
        const Array a = value.value<Array>();
        return a.isNull() ? QStringLiteral("(null)") : describeList(a.values(), depth);
    }
    if (type == QMetaType::QVariantMap)
        return describeMap(value.toMap(), depth);
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList)
        return describeList(value.toList(), depth);
    if (type == qMetaTypeId<ObjectRef>()) {
        const ObjectRef object = value.value<ObjectRef>();
        if (!object)
            return QStringLiteral("(null)");
        // The two-argument arg() replaces both markers in one pass, so a '%' sequence inside the
        // class name is not taken for a marker.
        return QStringLiteral("<%1: %2>")
            .arg(object->className(), describeAddress(reinterpret_cast<quintptr>(object.get())));
    }
    if (type == QMetaType::VoidStar) {
        void* pointer = value.value<void*>();
        return pointer ? describeAddress(reinterpret_cast<quintptr>(pointer)) : QStringLiteral("(null)");
    }
    if (type == QMetaType::QPointF || type == QMetaType::QPoint) {
        const QPointF p = value.toPointF();
        return QStringLiteral("{%1, %2}").arg(shortestNumber(p.x()), shortestNumber(p.y()));
    }
    if (type == QMetaType::QSizeF || type == QMetaType::QSize) {
        const QSizeF s = value.toSizeF();
        return QStringLiteral("{%1, %2}").arg(shortestNumber(s.width()), shortestNumber(s.height()));
    }
    if (type == QMetaType::QRectF || type == QMetaType::QRect) {
        const QRectF r = value.toRectF();
        return QStringLiteral("{{%1, %2}, {%3, %4}}")
            .arg(shortestNumber(r.x()), shortestNumber(r.y()), shortestNumber(r.width()),
                 shortestNumber(r.height()));
    }
    if (type == QMetaType::QDateTime) {
        // The pattern ends in a literal +0000, which is true only because the time has been
        // converted to UTC first.
        const QDateTime utc = value.toDateTime().toUTC();
        return utc.isValid() ? utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
                             : QStringLiteral("(null)");
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
}

// ---- the format parser ----------------------------------------------------

struct Spec
{
    QByteArray flags;
    int width = -1;     // -1: none
    int precision = -1; // -1: none
};

// Accepts ASCII digits only. QChar::isDigit would also accept digits of other scripts, for which
// subtracting '0' gives no usable value.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads decimal digits at i; the value is capped so that a huge number in
// a format cannot make a huge text.
int readNumber(const QString& format, qsizetype& i)
{
    qint64 value = 0;
    while (i < format.size() && isDigit(format.at(i))) {
        // Capping at every step keeps the running value small enough never to overflow, and the
        // loop still consumes the remaining digits. With no digits at all the result is 0, which
        // makes "%.f" mean precision 0.
        value = std::min<qint64>(value * 10 + (format.at(i).unicode() - '0'), 1000000);
        ++i;
    }
    return static_cast<int>(value);
}

// "N$" at i: a 1-based argument position; gives -1 (and leaves i) otherwise.
int readPosition(const QString& format, qsizetype& i)
{
    // Works on a copy because the digits may turn out to be a width. In "%2$@" the '$' is found
    // and the result is 1; in "%5d" it is missing, so i stays on the 5 for the width parser. A
    // leading 0 is refused because it is a flag.
    qsizetype k = i;
    if (k >= format.size() || !isDigit(format.at(k)) || format.at(k) == QLatin1Char('0'))
        return -1;
    const int n = readNumber(format, k);
    if (k < format.size() && format.at(k) == QLatin1Char('$')) {
        i = k + 1;
        return n - 1;
    }
    return -1;
}

// Keeps references to the format and the arguments, so both must outlive it. m_next moves forward
// during a run, so an instance is good for one run.
class Formatter
{
public:
    Formatter(const QString& format, const QVariantList& args) : m_format(format), m_args(args) {}

    QString run()
    {
        QString out;
        out.reserve(m_format.size() + 16 * m_args.size());
        const qsizetype n = m_format.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype percent = m_format.indexOf(QLatin1Char('%'), i);
            if (percent < 0) {
                out += QStringView(m_format).mid(i);
                break;
            }
            out += QStringView(m_format).mid(i, percent - i);
            i = conversion(percent, out);
        }
        return out;
    }

private:
    // Handles the conversion starting at the '%' at start; returns the index after it.
    qsizetype conversion(qsizetype start, QString& out)
    {
        const qsizetype n = m_format.size();
        qsizetype i = start + 1;
        if (i < n && m_format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            return i + 1;
        }
        // Must come before the flags, since the position directly follows the '%'. It is -1 for an
        // unnumbered conversion, which then takes the next argument in order.
        const int position = readPosition(m_format, i);

        Spec spec;
        while (i < n && QStringLiteral("-+ #0'").contains(m_format.at(i))) {
            // Storing a flag once keeps the rebuilt spec short, however often the format repeats
            // it.
            if (!spec.flags.contains(char(m_format.at(i).unicode())))
                spec.flags += char(m_format.at(i).unicode());
            ++i;
        }
        if (i < n && m_format.at(i) == QLatin1Char('*')) {
            ++i;
            // A '*' takes its argument before the converted value does. "%*d" with 5 and 42 takes
            // 5 as the width, then 42, and prints "   42".
            const std::optional<QVariant> arg = argument(readPosition(m_format, i));
            qint64 width = arg ? qint64(integerArgument(*arg).bits) : 0;
            // Narrowing to 32 bits and back restores the sign the way C reads an int width: an
            // unsigned 4294967291 counts as -5.
            if (arg && integerArgument(*arg).is32)
                width = qint32(quint32(width));
            // As in C, a negative width means left-justify within its absolute value.
            if (width < 0) {
                if (!spec.flags.contains('-'))
                    spec.flags += '-';
                width = -width;
            }
            spec.width = int(std::min<qint64>(width, kMaxWidth));
        } else if (i < n && isDigit(m_format.at(i))) {
            spec.width = std::min(readNumber(m_format, i), kMaxWidth);
        }
        if (i < n && m_format.at(i) == QLatin1Char('.')) {
            ++i;
            if (i < n && m_format.at(i) == QLatin1Char('*')) {
                ++i;
                const std::optional<QVariant> arg = argument(readPosition(m_format, i));
                qint64 precision = arg ? qint64(integerArgument(*arg).bits) : 0;
                if (arg && integerArgument(*arg).is32)
                    precision = qint32(quint32(precision));
                // A negative precision from '*' counts as none given, as in C, rather than as 0.
                spec.precision = precision < 0 ? -1 : int(std::min<qint64>(precision, kMaxWidth));
            } else {
                spec.precision = std::min(readNumber(m_format, i), kMaxWidth);
            }
        }
        // Length modifiers are skipped because the QVariant's own type decides the size: "%hhd"
        // with 300 prints 300.
        while (i < n && QStringLiteral("hlqztjL").contains(m_format.at(i)))
            ++i;
        // The format ended inside a conversion. The unfinished part is copied as text, so "100%"
        // comes out whole.
        if (i >= n) {
            out += QStringView(m_format).mid(start);
            return n;
        }

        const char16_t c = m_format.at(i).unicode();
        const qsizetype end = i + 1;
        // An unknown conversion is copied as written and takes no value argument, so later
        // conversions keep theirs. Any '*' in it has already consumed one.
        if (!QStringLiteral("@dDiuUxXoOcCsSfFeEgGaAp").contains(QChar(c))) {
            out += QStringView(m_format).mid(start, end - start);
            return end;
        }
        const std::optional<QVariant> arg = argument(position);
        if (!arg)
            return end; // a missing argument renders as nothing
        out += render(char(c), spec, *arg);
        return end;
    }

    // The argument at a 0-based position, or the next one in order when
    // position is -1; nothing when the list has no such argument.
    std::optional<QVariant> argument(int position)
    {
        // Only unnumbered requests advance m_next; "%1$@" leaves the sequence where it was. The
        // index advances past the end too, and each such request simply finds nothing.
        const qsizetype index = position >= 0 ? position : m_next++;
        if (index < 0 || index >= m_args.size())
            return std::nullopt;
        return m_args.at(index);
    }

    // Counts UTF-16 units, so a character outside the basic plane takes two columns. Only '-' has
    // an effect here; the fill is a space even with the '0' flag.
    static QString pad(QString text, const Spec& spec)
    {
        if (spec.width > text.size()) {
            const QString fill(spec.width - text.size(), QLatin1Char(' '));
            text = spec.flags.contains('-') ? text + fill : fill + text;
        }
        return text;
    }

    // Rebuilds a C conversion from parsed parts instead of passing on the caller's text, so the
    // length modifier fits what cFormat receives: "%-5.2ld" becomes "%-5.2lld".
    static QByteArray cSpec(const Spec& spec, const char* length, char conversion)
    {
        QByteArray out = "%" + spec.flags;
        if (spec.width >= 0)
            out += QByteArray::number(spec.width);
        if (spec.precision >= 0)
            out += '.' + QByteArray::number(spec.precision);
        out += length;
        out += conversion;
        return out;
    }

    static QString render(char c, const Spec& spec, const QVariant& arg)
    {
        switch (c) {
        case 'd':
        case 'D':
        case 'i': {
            const IntegerArgument a = integerArgument(arg);
            // A 32-bit argument is reread as signed, so an unsigned 4294967295 prints as -1 under
            // "%d".
            const qint64 v = a.is32 ? qint64(qint32(quint32(a.bits))) : qint64(a.bits);
            return cFormat(cSpec(spec, "ll", 'd'), static_cast<long long>(v));
        }
        case 'u':
        case 'U':
        case 'x':
        case 'X':
        case 'o':
        case 'O': {
            const IntegerArgument a = integerArgument(arg);
            // Dropping the sign-extended upper half makes an int -1 print as 4294967295 under
            // "%u".
            const quint64 v = a.is32 ? quint64(quint32(a.bits)) : a.bits;
            const char conversion = c == 'U' ? 'u' : c == 'O' ? 'o' : c;
            return cFormat(cSpec(spec, "ll", conversion), static_cast<unsigned long long>(v));
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return cFormat(cSpec(spec, "", c), doubleArgument(arg));
        case 'c':
        case 'C': {
            char32_t code = 0;
            if (isTextLike(arg)) {
                const QString text = textOf(arg);
                // Converting to UCS-4 first joins a surrogate pair, so the first character is
                // taken whole rather than as half a pair.
                code = text.isEmpty() ? 0 : text.toUcs4().value(0);
            } else {
                code = char32_t(quint32(integerArgument(arg).bits));
            }
            // Code 0, which empty text also gives, writes no character but still fills the width:
            // "%3c" yields three spaces.
            if (code == 0)
                return pad(QString(), spec);
            // Surrogates and values above 0x10FFFF are not characters, so they are replaced by
            // U+FFFD.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            return pad(QString::fromUcs4(&code, 1), spec);
        }
        case 's':
        case 'S':
        case '@': {
            QString text;
            // Only "%s" decodes bytes as text: the bytes of "abc" print as abc with "%s" and as
            // <616263> with "%@".
            if ((c == 's' || c == 'S') && isTextLike(arg))
                text = textOf(arg);
            else
                text = describe(arg, 0, false);
            if (spec.precision >= 0 && spec.precision < text.size()) {
                qsizetype keep = spec.precision;
                // Never cut a surrogate pair in half.
                if (keep > 0 && text.at(keep).isLowSurrogate())
                    --keep;
                text.truncate(keep);
            }
            return pad(text, spec);
        }
        case 'p':
            // A null address prints as 0x0 here, whereas describe shows a null pointer as
            // "(null)".
            return pad(describeAddress(addressOf(arg)), spec);
        default:
            return {};
        }
    }

    const QString& m_format;
    const QVariantList& m_args;
    qsizetype m_next = 0;
};

} // namespace

QString formatString(const QString& format, const QVariantList& args)
{
    return Formatter(format, args).run();
}

// Gives the same text as "%@" without width or precision.
QString describeValue(const QVariant& value)
{
    return describe(value, 0, false);
}

// The limit counts UTF-8 bytes, not characters, and the result may be shorter so as not to split
// one. A negative limit acts as 0 and gives an empty string.
QString utf8Prefix(const QString& text, int maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return text;
    // Back up over continuation bytes so the cut falls before a lead byte.
    qsizetype cut = std::max(maxBytes, 0);
    // utf8[cut] is the first byte left out; it exists because the text is longer than the limit.
    // For "aé" (61 C3 A9) and a limit of 2 it is A9, a continuation byte, so cut drops to 1 and
    // "a" remains.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(utf8.left(cut));
}

} // namespace Host
