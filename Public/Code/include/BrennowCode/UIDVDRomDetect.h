#pragma once

// The process-wide watcher of the optical drives: it keeps the mount paths of
// the discs now inserted and tells its listeners when discs arrive and leave.
// Drive events come from a backend (udisks2 on the system bus in the program,
// a fake in tests); a disc is reported once it is mounted.
//
// Threads
// - defaultDVDRomDetect() and getDVDList() may be called from any thread.
// - Everything else, and every listener message, is on the main thread; the
//   backend delivers its events there.
//
// An eject posts the notification "dvdIsOut" (object null, user info
// {"DVDPath": mount path}) on Host::NotificationCenter::defaultCenter().

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// One optical drive as the backend names it. Two values are the same drive
// when their ids are equal; an empty id is no drive.
struct DRDevice
{
    QString id;           // the backend's identity (the udisks object path)
    QString serialNumber; // the drive's serial, or its id when it has none
    bool isInternal = false;
    QString bsdName; // device node name ("sr0"); may be empty

    bool isEqualToDevice(const DRDevice& other) const { return !id.isEmpty() && id == other.id; }
};

enum class DRDeviceMediaState {
    None,
    InTransition, // a disc is in but not mounted (yet)
    MediaPresent,
};

// The state of one drive at one moment.
struct DRDeviceStatus
{
    bool isBusy = false;
    DRDeviceMediaState mediaState = DRDeviceMediaState::None;
    QString volumePath; // the disc's mount path; empty when not mounted
    QString volumeName; // the disc's label; may be empty
};

// Where drive events come from. The watcher owns its backend and starts it
// once, on the main thread; the backend calls the events on the main thread
// (the drives present at start are reported as appeared, then their status).
class DVDDriveBackend
{
public:
    class Events
    {
    public:
        virtual ~Events() = default;
        virtual void deviceAppeared(const DRDevice& device) = 0;
        virtual void deviceStatusChanged(const DRDevice& device, const DRDeviceStatus& status) = 0;
        virtual void deviceDisappeared(const DRDevice& device) = 0;
    };

    virtual ~DVDDriveBackend() = default;
    // events outlives the backend.
    virtual void start(Events* events) = 0;
};

// A listener. Both messages are optional and come on the main thread.
class UIDVDRomDetectDelegate
{
public:
    virtual ~UIDVDRomDetectDelegate() = default;
    virtual void dvdRomDetectorDidDetectNewDVD(const QString& mountPath) { (void)mountPath; }
    virtual void dvdRomDetectorDidDetectDVDQuit(const QString& mountPath) { (void)mountPath; }
};

class UIDVDRomDetect : public QObject, private DVDDriveBackend::Events
{
public:
    // The process's watcher on the udisks2 backend, made on the first call
    // (any thread) and never destroyed.
    static UIDVDRomDetect* defaultDVDRomDetect();

    // A watcher on its own backend (tests); started at once when made on the
    // main thread, else on the main thread's next turn. Null: no drives.
    explicit UIDVDRomDetect(std::unique_ptr<DVDDriveBackend> backend);
    ~UIDVDRomDetect() override;

    // The mount paths of the discs now inserted, in order of arrival. Any thread.
    QStringList getDVDList() const;

    // Listeners hear in list order, then the single delegate. The list holds
    // its listeners; the delegate is not owned and must be cleared before it dies.
    void addDVDDelegate(const std::shared_ptr<UIDVDRomDetectDelegate>& listener);
    void removeDvdDelegate(const std::shared_ptr<UIDVDRomDetectDelegate>& listener);
    UIDVDRomDetectDelegate* delegate() const { return m_delegate; }
    void setDelegate(UIDVDRomDetectDelegate* delegate) { m_delegate = delegate; }

    // The mount path or the volume name of the disc in a drive as last
    // reported; empty when there is none or the drive is unknown.
    QString getDVDPath(const DRDevice& device) const;
    QString getDVDName(const DRDevice& device) const;

    // Drives seen so far, in order of appearance (never shrinks).
    std::vector<DRDevice> devices() const;

private:
    void deviceAppeared(const DRDevice& device) override;
    void deviceStatusChanged(const DRDevice& device, const DRDeviceStatus& status) override;
    void deviceDisappeared(const DRDevice& device) override;

    int indexOf(const DRDevice& device) const;
    void tellNewDVD(const QString& mountPath);
    void tellDVDQuit(const QString& mountPath);

    struct Drive
    {
        DRDevice device;
        int state = 0; // 0 no disc known, 1 disc arriving or present
        DRDeviceStatus lastStatus;
    };

    std::unique_ptr<DVDDriveBackend> m_backend;
    std::vector<Drive> m_arrDevices;
    int m_beforeState = 0;
    mutable std::mutex m_listMutex;
    QStringList m_arrDVDList;                              // guarded by m_listMutex
    std::vector<std::pair<QString, QString>> m_dicDVDList; // serial number -> mount path
    std::vector<std::shared_ptr<UIDVDRomDetectDelegate>> m_delegateArray;
    UIDVDRomDetectDelegate* m_delegate = nullptr;
};
