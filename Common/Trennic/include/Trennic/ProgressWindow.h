#pragma once

// The percentage of a whole job and the window of its running stage, in
// percentage points of the job: a stage reporting its own percent p moves the
// job to location + p x length / 100. A plain value, not thread-safe.

#include <QtGlobal>

#include <algorithm>

namespace Trennic {

class ProgressWindow
{
public:
    quint64 location() const { return m_location; }
    quint64 length() const { return m_length; }
    double percent() const { return m_percent; }

    void setWindow(quint64 location, quint64 length)
    {
        m_location = location;
        m_length = length;
    }
    // The next stage: it starts where this one ends.
    void advance(quint64 length) { setWindow(m_location + m_length, length); }
    // The next stage takes the rest of the job, divided into `parts`.
    void advanceToRest(quint64 parts)
    {
        const quint64 next = m_location + m_length;
        setWindow(next, next < 100 ? (100 - next) / std::max<quint64>(parts, 1) : 0);
    }

    // A stage's percent (clamped to 0..100: the engine's can pass 100). Reports
    // of one stage may come from several threads; the job never goes back.
    void report(double stagePercent)
    {
        const double stage = std::clamp(stagePercent, 0.0, 100.0);
        m_percent = std::max(m_percent, double(m_location) + stage * double(m_length) / 100.0);
    }
    // The stage ended: the end of its window.
    void end() { m_percent = double(m_location + m_length); }
    void setPercent(double percent) { m_percent = percent; }

private:
    quint64 m_location = 0;
    quint64 m_length = 0;
    double m_percent = 0;
};

} // namespace Trennic
