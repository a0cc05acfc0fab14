/*
 * Keeps a string together with runs of attributes over it. The runs are in text order and cover
 * the text without gaps or overlaps, and the editing methods rely on this and preserve it.
 * Replacing attributes cuts runs at the edges of the range, adding them merges run by run through
 * that same replacement, and a final pass joins equal neighbours.
 */
#include "Foundation/NSAttributedString.h"

#include <algorithm>

NSAttributedString::NSAttributedString(const QString& text, const TextAttributes& attributes)
    : m_text(text)
{
    if (!m_text.isEmpty())
        m_runs.append({0, length(), attributes});
}

TextAttributes NSAttributedString::attributesAt(int index) const
{
    for (const Run& run : m_runs)
        if (index >= run.start && index < run.start + run.length)
            return run.attributes;
    // Reached for an index outside the text, which gets default attributes.
    return {};
}

void NSAttributedString::setAttributes(const TextAttributes& attributes, int start, int count)
{
    start = std::clamp(start, 0, length());
    const int end = std::clamp(start + std::max(count, 0), start, length());
    if (start == end)
        return;
    QList<Run> out;
    for (const Run& run : m_runs) {
        const int runEnd = run.start + run.length;
        if (runEnd <= start || run.start >= end) {
            out.append(run);
            continue;
        }
        if (run.start < start)
            out.append({run.start, start - run.start, run.attributes});
        // The new run goes in once, at the first run the range touches: afterwards the last run
        // ends beyond start. With A over 0..5 and B over 5..10, setting X at 3 for 4 characters
        // gives A 0..3, X 3..7, B 7..10.
        if (out.isEmpty() || out.last().start + out.last().length <= start)
            out.append({start, end - start, attributes});
        if (runEnd > end)
            out.append({end, runEnd - end, run.attributes});
    }
    m_runs = out;
    normalise();
}

void NSAttributedString::addAttributes(const TextAttributes& attributes, int start, int count)
{
    start = std::clamp(start, 0, length());
    const int end = std::clamp(start + std::max(count, 0), start, length());
    // A copy, since setAttributes() replaces m_runs while this loop runs.
    const QList<Run> before = m_runs;
    for (const Run& run : before) {
        const int from = std::max(run.start, start);
        const int to = std::min(run.start + run.length, end);
        if (from >= to)
            continue;
        TextAttributes merged = run.attributes;
        if (attributes.font)
            merged.font = attributes.font;
        if (attributes.foregroundColor)
            merged.foregroundColor = attributes.foregroundColor;
        if (attributes.alignment)
            merged.alignment = attributes.alignment;
        // The two flags can only be switched on here; clearing one takes setAttributes().
        merged.underline = merged.underline || attributes.underline;
        merged.truncateTail = merged.truncateTail || attributes.truncateTail;
        setAttributes(merged, from, to - from);
    }
}

void NSAttributedString::append(const NSAttributedString& other)
{
    // Taken before the text grows, as it shifts the appended runs behind the existing ones.
    const int offset = length();
    m_text += other.m_text;
    for (Run run : other.m_runs) {
        run.start += offset;
        m_runs.append(run);
    }
    normalise();
}

void NSAttributedString::normalise()
{
    QList<Run> out;
    for (const Run& run : m_runs) {
        if (run.length <= 0)
            continue;
        if (!out.isEmpty() && out.last().attributes == run.attributes)
            out.last().length += run.length;
        else
            out.append(run);
    }
    m_runs = out;
}
