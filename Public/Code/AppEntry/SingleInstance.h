#pragma once

// One running copy per user: the first start listens on a user-only local
// socket in $XDG_RUNTIME_DIR (the cache folder when that is unset); a later
// start hands its arguments to it and ends. A lock file around the check
// (flock) keeps two starts at the same moment from both becoming the first.
// Main thread.
//
// Arguments travel as the bytes the system gave (file names need not be
// UTF-8); the receiver decodes them. A message holds at most
// kMaxMessageBytes: a sender with more hands over the arguments that fit, in
// order, and says how many it left out.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 1 << 20;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's usual path for this user and application.
    static QString socketPath();
    // Where this copy listens (empty until it does): the usual path, or
    // another beside it when something that is not a socket sits there.
    QString listeningPath() const;

    // True when this process is the first and now listens; false when another
    // copy runs and took arguments (or when neither listening nor handing over
    // worked, which is logged and treated as first).
    bool claimOrHandOver(const QList<QByteArray>& arguments);

    // The message a later start sends: the arguments that fit the limit and
    // the number left out. Public for tests.
    static QByteArray handOverMessage(const QList<QByteArray>& arguments, int* leftOut = nullptr);

signals:
    // A later start's arguments (the program name left out), on the main thread.
    void argumentsReceived(const QList<QByteArray>& arguments);

private:
    enum class HandOver { Delivered, NoListener, Stalled };
    HandOver handOver(const QString& path, const QByteArray& message);
    void readClient(QLocalSocket* client);
    QLocalServer* m_server = nullptr;
};
