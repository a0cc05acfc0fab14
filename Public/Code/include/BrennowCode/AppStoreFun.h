#pragma once

// File and system tests the shell asks. There is no sandbox and no list of
// unsupported system versions on Linux: the version tests answer YES.

#include <QString>

class AppStoreFun
{
public:
    // Whether the running user may read and write path (access(2)).
    static bool sandboxIsReadWriteAble(const QString& path);
    static bool getSystemVersionIsCanBurn() { return true; }
    static bool isSupportedSystem() { return true; }
    // Whether the project folder holds a regular file "permission.plist".
    static bool isRightVersionProj(const QString& projectPath);
    // Whether path exists and its name starts with a dot.
    static bool isPathHidden(const QString& path);
};
