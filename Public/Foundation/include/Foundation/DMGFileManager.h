#pragma once

// Attaches disk images read-only and detaches them again through the system's
// disk service (udisks2 on the system bus), remembering where each image it
// attached is mounted. Every call but attachDMGFileAsync blocks its caller
// until the service answers (up to 25 s a call): windows attach with that one.

#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QObject;

class DMGFileManager
{
public:
    // The process-wide instance, made on first use.
    static DMGFileManager& share();

    // Tests make their own; the application uses share().
    DMGFileManager();
    DMGFileManager(const DMGFileManager&) = delete;
    DMGFileManager& operator=(const DMGFileManager&) = delete;

    // Sets the image up as a read-only loop device and mounts its file system,
    // or takes the mount the desktop made of it first; true with the mount
    // path remembered. An empty path is false; every other failure is logged
    // and leaves no loop device behind.
    bool attachDMGFile(const QString& dmgPath);

    // Called with attachDMGFile's answer and the mount path (empty when not
    // attached).
    using AttachHandler = std::function<void(bool attached, const QString& mountPath)>;
    // attachDMGFile without blocking: the service's calls are asynchronous
    // and done runs on the calling thread's event loop (the main thread's
    // for windows), never before this returns, and not at all when receiver
    // (optional, not owned) has been destroyed by then. The instance must
    // outlive the attach (share()'s does).
    void attachDMGFileAsync(const QString& dmgPath, QObject* receiver, AttachHandler done);

    // Force-unmounts an image attached through this instance and removes its
    // loop device, one detach at a time in the process; false without asking
    // the service for an image not attached here, and on a logged failure.
    bool detachDMGFile(const QString& dmgPath);

    // Converting images is not offered on this system: logged, false.
    bool convertDMGToReadOnlyMode(const QString& dmgPath, const QString& rModePath);

    // Where the image attached through this instance is mounted; empty when none.
    QString attachedDMGPath(const QString& dmgPath) const;

    // The working values of the last command: "DMGPath_Source",
    // "DMGPath_Destination" and "DMGPath_Attached".
    QVariantMap environmentDict() const;

private:
    struct Attachment
    {
        QString mountPath;
        QString loopObject; // the loop device's object on the bus
    };
    struct AsyncAttach;

    void remember(const QString& dmgPath, const QString& mountPath, const QString& loopObject);
    void mountAsync(const std::shared_ptr<AsyncAttach>& run);
    static void endAsync(const std::shared_ptr<AsyncAttach>& run, bool attached, const QString& mountPath);

    mutable QMutex m_mutex;
    QVariantMap m_environment;                 // guarded by m_mutex
    QMap<QString, Attachment> m_attachedPaths; // image path -> attachment; guarded by m_mutex
};
