#pragma once

// Copies a set of files into one folder, one after another, on a worker
// thread, while a window-modal progress sheet shows the overall progress and
// offers Cancel. Each file is copied in chunks to a hidden temporary name in
// the folder and renamed to its name, never replacing a file, once complete.
// A destination that exists already is skipped and counts as done; it is
// never overwritten nor removed. A run that ends with NO (Cancel, a file that
// cannot be read or written, a refused name) removes every file it made.
// copyFiles() is called on the GUI thread and returns when the run has ended.

#include <QDialog>
#include <QMap>
#include <QString>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress sheet: a caption, the overall bar (0-100, forward only) and
// Cancel. Escape and the close box press Cancel; the sheet closes itself only
// when the run has ended (end()).
class CopyWindowController : public QDialog
{
    Q_OBJECT
public:
    explicit CopyWindowController(QWidget* parent = nullptr);

    // Resets the bar to 0.
    void setFilesCount(int count);
    int filesCount() const { return filesCount_; }
    // Percent of the file at index; overall (percent + index * 100) / count.
    void setProcess(int percent, int fileIndex);
    int overallProgress() const;

    QPushButton* cancelButton() const { return cancelButton_; }
    void end(int result);

signals:
    void cancelRequested();

public slots:
    void reject() override;

private:
    QLabel* showTextLabel_ = nullptr;
    QProgressBar* copyProgressIndicator_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    int filesCount_ = 0;
    bool ending_ = false;
};

class FileCopyManager : public QObject
{
    Q_OBJECT
public:
    explicit FileCopyManager(QObject* parent = nullptr);
    ~FileCopyManager() override;

    // files: destination name → source path, copied in key order. Names
    // holding "/" or NUL, empty names, "." and ".." are refused (NO, nothing
    // copied). An empty set answers YES without a sheet. parent: the window
    // the sheet belongs to (the application-modal dialog without one).
    bool copyFiles(const QMap<QString, QString>& files, const QString& desPath, QWidget* parent = nullptr);

    // Asks the running copy to stop between chunks (Cancel).
    void onCancelClick();

    // The sheet, made on the first run and kept; null before.
    CopyWindowController* copyWindow() const { return cwc_; }

    // Bytes per chunk (tests make it small).
    void setChunkSize(qint64 bytes) { chunkSize_ = bytes > 0 ? bytes : 1; }

    // Whether name is a plain file name in one folder.
    static bool isSafeFileName(const QString& name);

signals:
    // Worker thread: percent of the file at index (queued to the sheet).
    void progressed(int percent, int fileIndex);

private:
    class Worker;

    CopyWindowController* cwc_ = nullptr;
    std::atomic<bool> shouldStop_{false};
    qint64 chunkSize_ = 1 << 20;
};
