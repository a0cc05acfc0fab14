/*
 * Starts the disc libraries once per process and turns their message queue into a numbered history
 * that jobs can search. Messages travel from the queue through drainMessages() into the log and
 * the history, and the query functions drain first, so they also see what was queued a moment ago.
 * A job takes messageMark() before it begins and later hands it to worstMessageSince() or
 * sawMessageSince(), which look only at serials from that mark on.
 */
#include "LibBurn.h"

#include "Quillon/OY_Logger.h"

#include <deque>

namespace DiscRecording::detail {

namespace {

struct Message
{
    std::uint64_t serial = 0;
    int code = 0;
    int severity = 0;
    QString text;
};

struct MessageLog
{
    std::mutex mutex;
    std::deque<Message> recent;   // guarded by mutex
    std::uint64_t nextSerial = 1; // guarded by mutex
};

// Never destroyed: drives still held at exit release through it.
MessageLog& messageLog()
{
    static auto* log = new MessageLog;
    return *log;
}

constexpr std::size_t kKeptMessages = 200;

// Turns libburn's severity names into its numbers, so that they can be compared; a higher rank is
// more severe.
int severityRank(const char* name)
{
    int rank = 0;
    burn_text_to_sev(const_cast<char*>(name), &rank, 0);
    return rank;
}

struct LibraryState
{
    bool started = false;
    QString error;
};

const LibraryState& libraryState()
{
    // Runs once, even when several threads ask first at the same time. A failed start is
    // remembered like a good one, so it is not tried again and its reason stays available.
    static const LibraryState state = [] {
        LibraryState result;
        char reason[1024] = {};
        if (!isoburn_initialize(reason, 0)) {
            result.error = QStringLiteral("The disc-recording libraries could not start: %1")
                               .arg(QString::fromLocal8Bit(reason));
            OY_Logger::share().logError(QStringLiteral("%@"), result.error);
            return result;
        }
        // Queue what matters for error texts; print nothing on stderr.
        burn_msgs_set_severities(const_cast<char*>("WARNING"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("libburn: "));
        iso_set_msgs_severities(const_cast<char*>("WARNING"), const_cast<char*>("NEVER"),
                                const_cast<char*>("libisofs: "));
        // File names are UTF-8 whatever the process locale says.
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        result.started = true;
        return result;
    }();
    return state;
}

} // namespace

bool ensureLibrary()
{
    return libraryState().started;
}

QString libraryStartError()
{
    return libraryState().error;
}

std::mutex& libraryMutex()
{
    static auto* mutex = new std::mutex; // never destroyed, as messageLog()
    return *mutex;
}

void drainMessages()
{
    if (!ensureLibrary())
        return;
    MessageLog& log = messageLog();
    std::lock_guard lock(log.mutex);
    static const int warning = severityRank("WARNING");
    static const int sorry = severityRank("SORRY");
    for (;;) {
        int code = 0;
        int osErrno = 0;
        char text[BURN_MSGS_MESSAGE_LEN] = {};
        char severity[80] = {};
        // "ALL" asks for messages of every severity. The loop ends when the queue is empty or
        // cannot be read.
        if (burn_msgs_obtain(const_cast<char*>("ALL"), &code, text, &osErrno, severity) <= 0)
            break;
        Message message;
        message.serial = log.nextSerial++;
        message.code = code;
        message.severity = severityRank(severity);
        message.text = QString::fromLocal8Bit(text).trimmed();
        if (message.severity >= sorry)
            OY_Logger::share().logError(QStringLiteral("disc recording %@: %@"),
                                        QString::fromLatin1(severity), message.text);
        else if (message.severity >= warning)
            OY_Logger::share().logInfo(QStringLiteral("disc recording %@: %@"), QString::fromLatin1(severity),
                                       message.text);
        log.recent.push_back(std::move(message));
        // The 201st message pushes out the oldest, so a search sees at most the last 200, even
        // when a job produced more since its mark.
        if (log.recent.size() > kKeptMessages)
            log.recent.pop_front();
    }
}

std::uint64_t messageMark()
{
    drainMessages();
    MessageLog& log = messageLog();
    std::lock_guard lock(log.mutex);
    // The serial the next message will get. If the newest stored one has 41, the mark is 42, and
    // the searches' >= leaves out everything up to 41.
    return log.nextSerial;
}

QString worstMessageSince(std::uint64_t mark)
{
    drainMessages();
    MessageLog& log = messageLog();
    std::lock_guard lock(log.mutex);
    static const int sorry = severityRank("SORRY");
    // Points into log.recent, so the lock must stay held until the text has been copied into the
    // return value.
    const Message* worst = nullptr;
    for (const Message& message : log.recent) {
        // The latest of the most severe ones: libburn ends with the summary.
        if (message.serial >= mark && message.severity >= sorry &&
            (!worst || message.severity >= worst->severity))
            worst = &message;
    }
    // An empty string means that nothing of rank SORRY or above came since the mark, or that it
    // has already left the history.
    return worst ? worst->text : QString();
}

} // namespace DiscRecording::detail

namespace DiscRecording::detail {

bool sawMessageSince(std::uint64_t mark, int errorCode)
{
    drainMessages();
    MessageLog& log = messageLog();
    std::lock_guard lock(log.mutex);
    for (const Message& message : log.recent)
        if (message.serial >= mark && message.code == errorCode)
            return true;
    return false;
}

} // namespace DiscRecording::detail
