#pragma once

// The start guide, the first window the user sees: six large choices (new
// DVD project, one-click burn, audio CD, ISO to DVD, data disc, video
// editor), a link to the tool box, a link that opens an existing project, a
// link to the video tutorials and a quit button. A choice sets the mode,
// fades the guide out in 0.5 s and opens the main window in that mode. The
// guide owns the main window for the rest of the run. GUI thread only.
//
// The guide lives in the start library; what knows the main window's class
// (opening it in the chosen mode) is the application library's, reached
// through ShellBackend.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MGHoverButton;
class QPushButton;
class QPropertyAnimation;

class GuideWndController : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { None, OpenProject, NewDVDProject, ToolBox, OneClickBurn, ISOBurner, CDBurner, DataBurner, VideoEditor };
    static constexpr int kFadeMs = 500;
    static constexpr int kTitleBarHeight = 38;

    explicit GuideWndController(QWidget* parent = nullptr);
    ~GuideWndController() override;

    // Made on first use (at the latest right after the guide's first paint,
    // so that the guide shows without waiting for it); owned. Loads the
    // application library first when it is not yet; nullptr when that fails.
    QWidget* mainWindow() const;
    bool hasMainWindowCtrl() const { return mainWndController_ != nullptr; }
    Mode mode() const { return m_mode; }
    QString openFilePath() const { return strOpenFilePath_; }

    // The choices.
    void createNewPro();
    void oneClickBurn();
    void cdBurner();
    void isoBurner();
    void dataBurner();
    void videoEditor();
    void clickGotoToolbox();
    // The open panel, window-modal, for a project package.
    void openProject();
    void videoTutorials();
    void quit();

    // Mode open project with that path (start-up and the open panel).
    void openOldFile(const QString& path);
    // Starts the fade-out; at its end the main window opens in the mode
    // (ShellBackend::intoMainWnd).
    void openWindow();
    void finishWorkAndOpenGuide();

    // The open panel for a project package, window-modal on parent; chosen
    // gets the package's path (its folder is kept as "PathForOldFile").
    // Cancelling calls nothing.
    static void runOpenPanel(QWidget* parent, std::function<void(const QString&)> chosen);
    // Where the open panel starts: "PathForOldFile" when it exists, else
    // Documents/<display name>/Project, made when missing.
    static QString openPanelStartFolder();
    // The analytics label of a tool mode; empty for the others.
    static QString guideStartLabel(Mode mode);

signals:
    void mainWindowCreated();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupTheme();
    void localize();
    void choose(Mode mode);
    void animationDidStop();

    mutable std::unique_ptr<QWidget> mainWndController_;
    QString strOpenFilePath_;
    Mode m_mode = Mode::None;
    QWidget* _titleBar = nullptr;
    MGHoverButton* _btnNewProject = nullptr;
    MGHoverButton* _btnOneKeyBurn = nullptr;
    MGHoverButton* _btnCDBurner = nullptr;
    MGHoverButton* _btnISOBurner = nullptr;
    MGHoverButton* _btnDataBurner = nullptr;
    MGHoverButton* _btnVideoEditor = nullptr;
    QPushButton* _btnGotoToolbox = nullptr;
    QPushButton* _btnOpenProject = nullptr;
    QPushButton* _btnTutorials = nullptr;
    QPushButton* _btnQuit = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    bool m_firstPaintStamped = false;
    bool m_handingOver = false;
};
