#pragma once

// One running copy per user: the first start listens on a user-only local
// socket in $XDG_RUNTIME_DIR (the cache folder when that is unset); a later
// start hands its arguments to it and ends. A lock file around the check
// (flock) keeps two starts at the same moment from both becoming the first.
// Main thread.

#include <QObject>
#include <QStringList>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for this user and application.
    static QString socketPath();

    // True when this process is the first and now listens; false when another
    // copy runs and took arguments (or when neither listening nor handing over
    // worked, which is logged and treated as first).
    bool claimOrHandOver(const QStringList& arguments);

signals:
    // A later start's arguments (the program name left out), on the main thread.
    void argumentsReceived(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    QLocalServer* m_server = nullptr;
};
