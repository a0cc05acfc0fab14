#pragma once

// Test hooks of the authoring controller; included by tests only.

#include "Trennic/MediaDVDController.h"

namespace Trennic {

struct MediaDVDControllerTesting
{
    // The program the ISO stage runs and its good exit status.
    static void setISOTool(MediaDVDController& control, const QString& program, int successStatus)
    {
        std::lock_guard lock(control.m_mutex);
        control.m_isoToolForTesting = program;
        control.m_isoToolSuccessForTesting = successStatus;
    }
    // Where engines of later preparations get their tasks (null: the real ones).
    static void setConvertTaskFactory(MediaDVDController& control, std::shared_ptr<ConvertTaskFactory> factory)
    {
        control.m_factoryForTesting = std::move(factory);
    }
    // How long a stage may report nothing before it fails.
    static void setInactivityLimit(MediaDVDController& control, qint64 limitMs)
    {
        control.m_inactivityLimitMs = limitMs;
    }
    // An erase status as the eraser reports it (main thread).
    static void eraseStatus(MediaDVDController& control, int status, double fraction)
    {
        control.eraseDiscStatusDidEraseProgress(status, fraction);
    }
};

} // namespace Trennic
