// The real program with a scripted user: it starts as Brennow does
// (AppDelegate::applicationMain, the same start-up, signals and event loop)
// while a timer plays the user's part through the real windows.
//
//   shell-quit-driver <script> [project]
//     quit-<Answer>     edits the project, File > Quit, answers the save question
//     close-<Answer>    the same through the window's close
//     edited            edits the project, prints "ready" and waits (for a signal)
//     burn              burns the project to a DVD folder in $BRENNOW_DRIVER_OUT,
//                       prints "burning" once the job runs, and waits
//     save              once the project has loaded, prints "opened <edited>
//                       <path>", writes it to $BRENNOW_DRIVER_OUT and quits
//     recover-<Answer>  answers the recovery question; after Yes as save
// The project must hold videos (their loading window tells when it has loaded).
// <Answer> is the object name of the button to press; "A,B,C" answers the
// first three boxes in turn. Every message box that shows prints
// "question <objectName>" once (and "informative <text>" for a failed save);
// a box after the answers are spent is left waiting.
// With $BRENNOW_DRIVER_READONLY set, that folder is read-only for the program
// (a private mount namespace).

#include "BrennowStart/AppDelegate.h"
#include "BrennowCode/BurnViewCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Pelliform/OY_MediaItem.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

QString g_script;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The output folder chosen as a user would in the page's folder panel.
struct OutputPanel : BurnViewCtrl::Panels
{
    void message(QWidget*, const QString& text, const QString&, bool) override { say(QStringLiteral("message ") + text); }
    bool askReplace(QWidget*, const QString&) override { return false; }
    QString chooseFolder(QWidget*, const QString&) override { return qEnvironmentVariable("BRENNOW_DRIVER_OUT"); }
};

class Script : public QObject
{
public:
    explicit Script(QObject* parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { step(); });
        timer->start(50);
    }

protected:
    // The loading window's end: the project's titles are back.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->objectName() == QLatin1String("MediaLoaderCtr")) {
            if (event->type() == QEvent::Show)
                m_loading = true;
            else if (event->type() == QEvent::Hide && m_loading)
                m_loaded = true;
        }
        return false;
    }

private:
    MainWindowCtrl* mainWindow() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindowCtrl*>(widget); main && main->isVisible())
                return main;
        return nullptr;
    }

    static bool showsSheet(const QWidget* window)
    {
        const auto dialogs = window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
        return std::any_of(dialogs.begin(), dialogs.end(), [](const QDialog* dialog) {
            return dialog->isVisible() && dialog->windowModality() == Qt::WindowModal;
        });
    }

    // The next answer after the script's dash, pressed on the box.
    void answer(QMessageBox* box)
    {
        const QStringList answers = g_script.section(QLatin1Char('-'), 1).split(QLatin1Char(','));
        if (m_nextAnswer >= answers.size())
            return;
        if (auto* button = box->findChild<QAbstractButton*>(answers[m_nextAnswer])) {
            ++m_nextAnswer;
            m_answered.insert(box->objectName());
            QTimer::singleShot(100, button, &QAbstractButton::click);
        }
    }

    void step()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || m_seen.contains(box))
                continue;
            m_seen.insert(box);
            say(QStringLiteral("question ") + box->objectName());
            if (box->objectName() == QLatin1String("PJDocumentSaveError"))
                say(QStringLiteral("informative ") + box->informativeText());
            answer(box);
        }

        PJDocument& document = PJDocument::defaultDocument();
        MainWindowCtrl* main = mainWindow();
        // As a user would: once the project has loaded (the loading window
        // gone, no sheet in the way).
        const bool loaded = main && m_loaded && !document.docPath().isEmpty() && !showsSheet(main);
        if (g_script == QLatin1String("save") || g_script.startsWith(QLatin1String("recover-"))) {
            const bool recovering = g_script != QLatin1String("save");
            if (loaded && !m_done && (!recovering || m_answered.contains(QStringLiteral("RecoverProjectQuestion")))) {
                m_done = true;
                say(QStringLiteral("opened %1 %2").arg(document.isEdited() ? "edited" : "clean", document.docPath()));
                const QString out = qEnvironmentVariable("BRENNOW_DRIVER_OUT");
                if (!out.isEmpty())
                    say(document.saveAs(out) ? QStringLiteral("written") : QStringLiteral("not written"));
                // A normal end, without the save question.
                document.setIsEdited(false);
                QCoreApplication::quit();
            }
            return;
        }
        if (!loaded)
            return;
        if (!m_done) {
            m_done = true;
            document.setIsEdited(true);
            if (g_script.startsWith(QLatin1String("quit-")))
                main->menuBar()->findChild<QAction*>(QStringLiteral("terminate"))->trigger();
            else if (g_script.startsWith(QLatin1String("close-")))
                main->close();
            else if (g_script == QLatin1String("burn"))
                startBurn(*main);
            else
                say(QStringLiteral("ready"));
            return;
        }
        if (g_script == QLatin1String("burn") && !m_burning) {
            QWidget* job = QApplication::activeModalWidget();
            if (job && job->objectName() == QLatin1String("BurnProgressWnd")) {
                m_burning = true;
                say(QStringLiteral("burning"));
            }
        }
        if (m_answered.contains(QStringLiteral("PJDocumentCloseQuestion")) && ++m_ticksAfter == 20)
        {
            QStringList shown;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible())
                    shown << QString::fromLatin1(widget->metaObject()->className());
            say(QStringLiteral("alive ") + shown.join(QLatin1Char(' ')));
        }
    }

    void startBurn(MainWindowCtrl& main)
    {
        // The sample's cuts run past its short videos, which a Burn refuses before work.
        const Host::Array titles = MediaNodeManager::share().arrFile_();
        for (int i = 0; i < titles.count(); ++i)
            if (const MediaNodeRef node = mediaNodeFromValue(titles.at(i)); node && node->mediaItem())
                node->mediaItem()->removeAllTrimSections();
        document().setIsEdited(false); // nothing to keep: the burn is what the signal meets
        main.clickTab(MainWindowCtrl::BurnTab);
        auto* page = dynamic_cast<BurnViewCtrl*>(main.sceneForTag(MainWindowCtrl::BurnTab));
        page->setPanels(&m_panel);
        page->chooseOutputPath();
        page->radio(BurnViewCtrl::ToFolder)->click();
        // The job window runs modally from the click: after this tick.
        QTimer::singleShot(0, page->burnButton(), [page] { page->burnButton()->click(); });
    }
    static PJDocument& document() { return PJDocument::defaultDocument(); }

    OutputPanel m_panel;
    bool m_burning = false;
    QSet<QMessageBox*> m_seen;
    QSet<QString> m_answered;
    int m_nextAnswer = 0;
    bool m_done = false;
    bool m_loading = false;
    bool m_loaded = false;
    int m_ticksAfter = 0;
};

} // namespace

static void startScript()
{
    new Script(qApp);
}
Q_COREAPP_STARTUP_FUNCTION(startScript)

// Before any thread starts: a new mount namespace needs a single-threaded
// process.
static bool makeReadOnly(const QByteArray& folder)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not root: a user namespace of our own maps us to root inside.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto put = [](const char* path, const QByteArray& text) {
            QFile file(QString::fromLatin1(path));
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (const QByteArray folder = qgetenv("BRENNOW_DRIVER_READONLY"); !folder.isEmpty() && !makeReadOnly(folder)) {
        std::printf("no read-only mount: %s\n", std::strerror(errno));
        return 4;
    }
    g_script = QString::fromLocal8Bit(argv[1]);
    // The program sees only what Brennow would: its own name and the project.
    std::vector<char*> arguments{argv[0]};
    for (int i = 2; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    return AppDelegate::applicationMain(int(arguments.size()) - 1, arguments.data());
}
