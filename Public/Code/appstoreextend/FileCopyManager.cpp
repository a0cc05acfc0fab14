/*
 * Copies a set of files into one folder on a worker thread while a modal progress sheet keeps the
 * calling thread's events running. copyFiles starts the Worker and waits in the sheet's exec()
 * until the run queues a call to end(). Progress reaches the sheet through queued signals, and a
 * cancel goes the other way through shouldStop_, which the Worker polls. Each file is written
 * under a temporary name and renamed once complete. If the run fails or is cancelled, copyFiles
 * deletes what the run made.
 */
#include "BrennowCode/FileCopyManager.h"

#include "Foundation/ShellLook.h"

#include "Host/LocalizedString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QThread>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

CopyWindowController::CopyWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("copyWindow"));
    setWindowTitle(Host::localizedString(QStringLiteral("Project Saving……")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(420, 120);
    ShellLook::paintDialog(this);

    showTextLabel_ = new QLabel(Host::localizedString(QStringLiteral("Project Saving……")), this);
    showTextLabel_->setFont(ShellLook::font(13));
    copyProgressIndicator_ = new QProgressBar(this);
    copyProgressIndicator_->setRange(0, 100);
    copyProgressIndicator_->setTextVisible(false);
    copyProgressIndicator_->setFixedHeight(8);
    copyProgressIndicator_->setAccessibleName(QStringLiteral("Copy progress"));
    copyProgressIndicator_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
            .arg(ShellLook::raisedGrey.name(), ShellLook::accent.name()));
    cancelButton_ = new QPushButton(Host::localizedString(QStringLiteral("Cancel")), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // The button shares reject() with the Escape key and the window's close button, so they all
    // ask for a cancel in the same way.
    connect(cancelButton_, &QPushButton::clicked, this, &CopyWindowController::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(showTextLabel_);
    layout->addWidget(copyProgressIndicator_);
    layout->addLayout(buttons);
}

// Readies the sheet for a run. The sheet is reused, so this also undoes the disabled button and
// the ending_ flag of the run before.
void CopyWindowController::setFilesCount(int count)
{
    filesCount_ = count;
    ending_ = false;
    cancelButton_->setEnabled(true);
    copyProgressIndicator_->setValue(0);
}

void CopyWindowController::setProcess(int percent, int fileIndex)
{
    if (filesCount_ <= 0)
        return;
    // Files count equally, whatever their size: file index 2 of 4 at 50 percent gives (50 + 200) /
    // 4 = 62.
    const int overall = static_cast<int>((static_cast<qint64>(percent) + qint64(fileIndex) * 100) / filesCount_);
    // Within a run the bar never moves back.
    if (overall > copyProgressIndicator_->value())
        copyProgressIndicator_->setValue(std::min(overall, 100));
}

int CopyWindowController::overallProgress() const
{
    return copyProgressIndicator_->value();
}

void CopyWindowController::reject()
{
    // The run decides when the sheet goes: Cancel only asks it to stop.
    if (ending_) {
        QDialog::reject();
        return;
    }
    cancelButton_->setEnabled(false);
    emit cancelRequested();
}

void CopyWindowController::end(int result)
{
    // Once this is set, reject() closes the sheet instead of asking for a cancel.
    ending_ = true;
    done(result);
}

namespace {

enum class Outcome { Done, Cancelled, Failed };

// Renames without ever replacing an existing file; EEXIST when one is there.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    // The check for an existing name and the rename are one atomic step, so a file created at the
    // same moment cannot be overwritten.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST among them, stay in errno for the caller to read.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Filesystems without the flag: a hard link fails on an existing name too.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    ::unlink(a.constData());
    return true;
}

} // namespace

// Does the copying on the worker thread. It keeps its own copy of the map and folder, and
// copyFiles reads made only after that thread has ended.
class FileCopyManager::Worker
{
public:
    Worker(FileCopyManager& owner, const QMap<QString, QString>& files, const QString& folder)
        : m_owner(owner), m_files(files), m_folder(folder)
    {
    }

    Outcome run()
    {
        int index = -1;
        // The map's key is the new file name and its value the source path. The first file that is
        // not Done ends the run.
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            ++index;
            if (m_owner.shouldStop_)
                return Outcome::Cancelled;
            const Outcome outcome = copyOne(it.value(), it.key(), index);
            if (outcome != Outcome::Done)
                return outcome;
        }
        return Outcome::Done;
    }

    // Every file this run made (temporary or complete).
    QStringList made;

private:
    Outcome copyOne(const QString& source, const QString& name, int index)
    {
        const QString destination = QDir(m_folder).filePath(name);
        // An existing file is kept and counts as copied. It is not added to made, so the cleanup
        // cannot delete it. isSymLink() catches a dangling link, for which exists() is false.
        if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
            emit m_owner.progressed(100, index);
            return Outcome::Done;
        }
        QFile in(source);
        if (QFileInfo(source).isDir() || !in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            qWarning("File copy: cannot read %s", qPrintable(source));
            return Outcome::Failed;
        }
        const qint64 total = in.size();
        // The temporary file sits in the destination folder, so the later rename stays within one
        // filesystem.
        QTemporaryFile out(QDir(m_folder).filePath(QLatin1Char('.') + name.left(200) + QStringLiteral(".XXXXXX.part")));
        // Removal is left to the made list, not to the destructor of QTemporaryFile.
        out.setAutoRemove(false);
        if (!out.open()) {
            qWarning("File copy: cannot write in %s", qPrintable(m_folder));
            return Outcome::Failed;
        }
        // Listed before the first byte is written, so that every failure or cancel below leaves it
        // to the cleanup.
        made.append(out.fileName());
        QByteArray chunk(static_cast<qsizetype>(m_owner.chunkSize_), Qt::Uninitialized);
        qint64 done = 0;
        for (;;) {
            // Checked once per chunk, so a cancel waits at most for the chunk in hand.
            if (m_owner.shouldStop_)
                return Outcome::Cancelled;
            const qint64 got = in.read(chunk.data(), chunk.size());
            if (got < 0) {
                qWarning("File copy: read failed on %s: %s", qPrintable(source), qPrintable(in.errorString()));
                return Outcome::Failed;
            }
            if (got == 0)
                break;
            // Flushing each chunk brings out a write error, such as a full disk, here.
            if (out.write(chunk.constData(), got) != got || !out.flush()) {
                qWarning("File copy: write failed on %s: %s", qPrintable(out.fileName()),
                         qPrintable(out.errorString()));
                return Outcome::Failed;
            }
            done += got;
            // An empty file has no percentage to compute and reports its 100 after the rename. The
            // cap at 100 covers a source that grows during the copy.
            if (total > 0)
                emit m_owner.progressed(static_cast<int>(std::min<qint64>(done * 100 / total, 100)), index);
        }
        // Last chance to cancel this file. Once the last file has its final name, the run counts
        // as Done even if Cancel is pressed.
        if (m_owner.shouldStop_)
            return Outcome::Cancelled;
        // QTemporaryFile creates its file for the owner only, so the source's permissions are
        // copied over.
        out.setPermissions(in.permissions());
        if (!out.flush()) {
            qWarning("File copy: cannot finish %s", qPrintable(out.fileName()));
            return Outcome::Failed;
        }
        out.close();
        const QString temporary = out.fileName();
        // The branch below reads errno, so no other call may come in between.
        if (!renameNoReplace(temporary, destination)) {
            if (errno == EEXIST) {
                // Someone else made it meanwhile: theirs stays; ours goes.
                QFile::remove(temporary);
                made.removeAll(temporary);
                emit m_owner.progressed(100, index);
                return Outcome::Done;
            }
            qWarning("File copy: cannot name %s", qPrintable(destination));
            return Outcome::Failed;
        }
        // The final name takes the temporary one's place, so a later failure or cancel also
        // removes files already completed.
        made.removeAll(temporary);
        made.append(destination);
        emit m_owner.progressed(100, index);
        return Outcome::Done;
    }

    FileCopyManager& m_owner;
    const QMap<QString, QString> m_files;
    const QString m_folder;
};

FileCopyManager::FileCopyManager(QObject* parent) : QObject(parent) {}

FileCopyManager::~FileCopyManager()
{
    delete cwc_;
}

// Accepts a single path component only, which keeps the destination directly inside the folder:
// "a.txt" passes, "../a.txt" is refused for its slash.
bool FileCopyManager::isSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void FileCopyManager::onCancelClick()
{
    shouldStop_ = true;
}

// Blocks until the run is over and returns true only if it ended as Done; an empty map succeeds
// without showing the sheet. All names are checked first, so a bad one is refused before any file
// is made.
bool FileCopyManager::copyFiles(const QMap<QString, QString>& files, const QString& desPath, QWidget* parent)
{
    if (files.isEmpty())
        return true;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (!isSafeFileName(it.key())) {
            qWarning("File copy: refused the name \"%s\"", qPrintable(it.key()));
            return false;
        }
    if (!cwc_) {
        cwc_ = new CopyWindowController(parent);
        connect(cwc_, &CopyWindowController::cancelRequested, this, &FileCopyManager::onCancelClick);
        // progressed is emitted on the worker thread; queueing it makes setProcess run on the
        // sheet's own thread.
        connect(this, &FileCopyManager::progressed, cwc_, &CopyWindowController::setProcess,
                Qt::QueuedConnection);
    } else if (cwc_->parentWidget() != parent) {
        // The window flags are passed along because setParent(parent) alone would turn the dialog
        // into an embedded child.
        cwc_->setParent(parent, cwc_->windowFlags());
    }
    cwc_->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    cwc_->setFilesCount(static_cast<int>(files.size()));
    // Must be cleared before the thread starts, or a cancel from the last run would stop this one.
    shouldStop_ = false;

    Worker worker(*this, files, desPath);
    Outcome outcome = Outcome::Failed;
    // Becomes null if the sheet is destroyed during exec(), for example together with its parent.
    QPointer<CopyWindowController> sheet = cwc_;
    // The lambda uses locals by reference, so this function must not return before wait() has.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        outcome = worker.run();
        // Queued behind the last progress; runs inside the sheet's exec().
        QMetaObject::invokeMethod(sheet, [sheet] { if (sheet) sheet->end(QDialog::Accepted); },
                                  Qt::QueuedConnection);
    }));
    thread->setObjectName(QStringLiteral("FileCopy"));
    thread->start();
    cwc_->exec();
    // The thread may also still be winding down after a normal end; the flag then changes nothing,
    // as run() has already returned.
    if (thread->isRunning())
        shouldStop_ = true; // the sheet went without the run's end
    // Only after this may outcome and worker.made be read here.
    thread->wait();

    const bool ok = outcome == Outcome::Done;
    if (!ok)
        for (const QString& path : worker.made)
            QFile::remove(path);
    return ok;
}
