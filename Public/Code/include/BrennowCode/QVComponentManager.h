#pragma once

// The shell's component manager as the import paths use it: the support
// page, and the DVD folder test. Main thread or any thread; stateless reads.

#include <QString>

class QVComponentManager
{
public:
    static QVComponentManager& share();

    // The customer-support web address from Info.plist ("SupportURL"); may be empty.
    QString supportUrl() const;

private:
    QVComponentManager() = default;
};

// True when the folder at path, or its "VIDEO_TS" subfolder, holds a regular
// file VIDEO_TS.IFO; false for files and missing paths.
bool IsDVDFolder(const QString& path);
