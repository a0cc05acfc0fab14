/*
 * Reads encoding parameters by key and evaluates textual rule conditions against them.
 * evaluateCondition() runs a small recursive descent reader over the text, which asks
 * valueForKey() for each name it meets and compares the numbers as doubles. AND binds tighter than
 * OR and there are no parentheses. A text that is too long or does not parse completely is logged
 * and counts as false.
 */
#include "BrennowCode/EncodeParamWrapper.h"

#include "Pelliform/MediaRecords.h"

#include "Quillon/OY_Logger.h"

#include <QStringList>

namespace {

// Rule files hold short conditions; a longer one is not a rule.
constexpr qsizetype kMaxConditionLength = 1024;

// Reads one condition token by token. Any failure marks the condition
// malformed; nothing is evaluated until the whole text has been read.
class ConditionReader
{
public:
    ConditionReader(const QString& text, const EncodeParamWrapper& wrapper) : m_text(text), m_wrapper(wrapper)
    {}

    // The value of the whole condition; false with *ok false when malformed.
    bool read(bool* ok)
    {
        // With width 640, height 480 and framerate 24, "width >= 1280 AND height >= 720 OR
        // framerate < 25" groups as (false AND false) OR true and gives true.
        bool value = orExpression();
        skipSpace();
        *ok = m_ok && m_pos == m_text.size();
        return *ok && value;
    }

private:
    bool orExpression()
    {
        bool value = andExpression();
        while (m_ok && (keyword(u"OR") || symbol(u"||")))
            value = andExpression() || value;
        return value;
    }

    bool andExpression()
    {
        bool value = comparison();
        while (m_ok && (keyword(u"AND") || symbol(u"&&")))
            value = comparison() && value;
        return value;
    }

    bool comparison()
    {
        const double left = operand();
        skipSpace();
        // Tried in order, so two-character operators come before their one-character beginnings.
        // If "<" came first, "<=" would match it and leave "=" to be read as a number, which
        // fails.
        static const char16_t* const kOperators[] = {u"==", u"!=", u"<>", u"<=", u"=<",
                                                     u">=", u"=>", u"<",  u">",  u"="};
        QStringView op;
        for (const char16_t* candidate : kOperators) {
            if (symbol(candidate)) {
                op = QStringView(candidate);
                break;
            }
        }
        if (op.isEmpty())
            return fail();
        const double right = operand();
        if (op == u"==" || op == u"=")
            return left == right;
        if (op == u"!=" || op == u"<>")
            return left != right;
        if (op == u"<")
            return left < right;
        if (op == u"<=" || op == u"=<")
            return left <= right;
        if (op == u">")
            return left > right;
        // What remains here is ">=" or its other spelling "=>".
        return left >= right;
    }

    // A key of the wrapper or a decimal number.
    double operand()
    {
        skipSpace();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos].isLetter()) {
            // Names start with a letter and are looked up with their case as written, unlike the
            // AND and OR keywords.
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
                ++m_pos;
            bool known = false;
            const double value = m_wrapper.valueForKey(m_text.mid(start, m_pos - start), &known);
            return known ? value : fail();
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
            ++m_pos;
        while (m_pos < m_text.size() &&
               ((m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') || m_text[m_pos] == u'.'))
            ++m_pos;
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        return ok ? value : fail();
    }

    // Moves past the word only on a match; otherwise just leading space is consumed, so another
    // alternative can be tried at the same place.
    bool keyword(QStringView word)
    {
        skipSpace();
        const qsizetype end = m_pos + word.size();
        if (end > m_text.size() ||
            QStringView(m_text).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // A whole word only: "ORDER" is no OR.
        if (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
            return false;
        m_pos = end;
        return true;
    }

    bool symbol(QStringView text)
    {
        skipSpace();
        if (!QStringView(m_text).mid(m_pos).startsWith(text))
            return false;
        m_pos += text.size();
        return true;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // The mark is never cleared, so one failure decides the outcome whatever is read later. The
    // false returned becomes 0 where operand() needs a number.
    bool fail()
    {
        m_ok = false;
        return false;
    }

    const QString& m_text;
    const EncodeParamWrapper& m_wrapper;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace

const Pelliform::tagEncodeParamEx& EncodeParamWrapper::record() const
{
    // Stands in when no record is attached, so callers read zeros instead of following a null
    // pointer. Being static, it outlives the returned reference.
    static const Pelliform::tagEncodeParamEx zero{};
    return pEncodeParam ? *pEncodeParam : zero;
}

double EncodeParamWrapper::valueForKey(const QString& key, bool* known) const
{
    struct Entry
    {
        const char* key;
        double (*read)(const EncodeParamWrapper&);
    };
    static constexpr Entry kKeys[] = {
        {"framerate", [](const EncodeParamWrapper& w) { return w.framerate(); }},
        {"width", [](const EncodeParamWrapper& w) { return double(w.width()); }},
        {"height", [](const EncodeParamWrapper& w) { return double(w.height()); }},
        {"videobitrate", [](const EncodeParamWrapper& w) { return double(w.videobitrate()); }},
        {"channel", [](const EncodeParamWrapper& w) { return double(w.channel()); }},
        {"audiobitrate", [](const EncodeParamWrapper& w) { return double(w.audiobitrate()); }},
        {"samplerate", [](const EncodeParamWrapper& w) { return double(w.samplerate()); }},
    };
    for (const Entry& entry : kKeys) {
        if (key == QLatin1String(entry.key)) {
            if (known)
                *known = true;
            return entry.read(*this);
        }
    }
    if (known)
        *known = false;
    // Zero can also be a real value, so a caller that must tell the two apart has to pass known.
    return 0;
}

bool EncodeParamWrapper::evaluateCondition(const QString& condition) const
{
    // Stays false when the length test skips the reader, so an overlong text is reported like a
    // malformed one. An empty text fails in operand() and ends the same way.
    bool ok = false;
    bool value = false;
    if (condition.size() <= kMaxConditionLength)
        value = ConditionReader(condition, *this).read(&ok);
    if (!ok)
        OY_Logger::share().logError(QStringLiteral("warning:malformed rule condition:%@"), condition);
    return value;
}
