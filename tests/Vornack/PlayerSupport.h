/*
 * Start and stop reports go into one list and load outcomes into another, both behind one mutex,
 * so a test can poll copies while a report arrives on another thread. Progress is only counted.
 * The two thread flags are plain bools written under the same mutex, so a test reads them after it
 * has seen the awaited report through a getter.
 */
#pragma once

// What the player tests share: items from fixture files and a delegate that
// records the reports in order, with the thread each came on.

#include "Vornack/OY_EffectPlayer.h"

#include "fixtures/MediaItems.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using MediaItems::itemFor;

class RecordingDelegate : public OY_PlayerDelegate, public OY_PlayerLoadDelegate
{
public:
    void playerDidStartPlay(OY_EffectPlayer*) override { add(QStringLiteral("start")); }
    void playerDidChangedProgress(OY_EffectPlayer*) override { ++progress; }
    void playerDidStop(OY_EffectPlayer*) override { add(QStringLiteral("stop")); }
    void playerDidLoadFile(OY_EffectPlayer*, const QString& error) override
    {
        std::lock_guard lock(mutex);
        loads.append(error.isEmpty() ? QStringLiteral("loaded") : QStringLiteral("failed"));
        // Sticky: one load report on the main thread sets it for good.
        loadOnMain = loadOnMain || QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    QStringList events() const
    {
        std::lock_guard lock(mutex);
        return m_events;
    }
    QStringList loadReports() const
    {
        std::lock_guard lock(mutex);
        return loads;
    }

    std::atomic<int> progress{0};
    bool offMain = false;
    bool loadOnMain = false;

private:
    void add(const QString& event)
    {
        std::lock_guard lock(mutex);
        m_events.append(event);
        // Covers start and stop only; load reports do not pass through here.
        offMain = offMain || QThread::currentThread() != QCoreApplication::instance()->thread();
    }

    mutable std::mutex mutex;
    QStringList m_events;
    QStringList loads;
};
