/*
 * Builds the start window with its six tiles and text links, and hands over to the main window
 * once something is chosen. A choice is stored as a mode, the window fades out, and the end of the
 * fade asks the shell backend to bring up the main window before the guide hides. Opening an
 * existing project stores path and mode first and then takes the same route. The main window is
 * made once, on first demand, which a timer queued from painting normally supplies. A notification
 * brings the guide back later with the mode cleared.
 */
#include "BrennowStart/GuideWndController.h"

#include "BrennowStart/PackageFileDialog.h"
#include "BrennowStart/ShellBackend.h"
#include "BrennowStart/WindowFade.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/CommonFunUI.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/ShellLook.h"
#include "Foundation/UIManager.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/NotificationCenter.h"
#include "Host/Paths.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

// These are references, so no colour is copied during static initialisation, when the order
// between source files is not fixed.
const QColor& kPanelGrey = ShellLook::panelGrey;
const QColor& kGroundGrey = ShellLook::groundGrey;
const QColor& kTextGrey = ShellLook::textGrey;
const QColor& kSecondaryGrey = ShellLook::secondaryGrey;
constexpr int kChoiceSide = 170;
constexpr int kChoiceGap = 16;
constexpr int kMargin = 30;
constexpr int kBottomBorder = 53;

struct Choice
{
    const char* objectName;
    const char* titleKey;
    const char* iconImage;
    const char* iconSlice;
    // Serves for the pressed state too; setupTheme passes it to both setters.
    const char* hoverIconSlice;
    GuideWndController::Mode mode;
};

// The row order is the tile order, three to a row, and has to match the array of button members in
// setupTheme. The object names are also the keys by which localize finds the tiles again.
const Choice kChoices[] = {
    {"btnNewProject", "DVD Video Disc", "CDBurn", "Artboard-03", "Artboard-25", GuideWndController::Mode::NewDVDProject},
    {"btnOneKeyBurn", "One-click to burn DVD", "CDBurn", "Artboard-07", "Artboard-28", GuideWndController::Mode::OneClickBurn},
    {"btnCDBurner", "CD Burner", "CDBurn", "Artboard-13", "Artboard-31", GuideWndController::Mode::CDBurner},
    {"btnISOBurner", "ISO to DVD", "CDBurn", "Artboard-15", "Artboard-32", GuideWndController::Mode::ISOBurner},
    {"btnDataBurner", "Data Disc", "CDBurn", "Artboard-09", "Artboard-29", GuideWndController::Mode::DataBurner},
    {"btnVideoEditor", "Video Editor", "GuideSlice", "home-icon-09", "home-icon-24", GuideWndController::Mode::VideoEditor},
};

QLabel* makeLabel(const QString& text, QWidget* parent, const QColor& colour, int pixels, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ShellLook::font(pixels, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The colours come from the style sheet because hover and focus each have a rule of their own. The
// underline is set on the font, and the text may be empty until localize fills it.
QPushButton* makeLink(const QString& text, QWidget* parent, bool underline)
{
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = ShellLook::font(12);
    font.setUnderline(underline);
    link->setFont(font);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; text-align: left; }"
                       "QPushButton:hover { color: %2; }"
                       "QPushButton:focus { border: 2px solid %3; border-radius: 4px; }")
            .arg(kTextGrey.name(), ShellLook::coral.name(), ShellLook::accent.name()));
    return link;
}

// The start-up benchmark and tests ask for the moment of the first paint
// and for the libraries mapped by then (the application library and the
// media libraries must not be).
void reportGuideFirstPaint()
{
    // The copy is complete before the stamp, which a test waits for.
    const QByteArray mapsCopy = qgetenv("BRENNOW_MAPS_AT_FIRST_PAINT");
    // Both streams are closed at the end of this block, which writes out the copy before the stamp
    // below is printed.
    if (!mapsCopy.isEmpty()) {
        std::ifstream maps("/proc/self/maps");
        std::ofstream copy(mapsCopy.constData(), std::ios::trunc);
        copy << maps.rdbuf();
    }
    if (qEnvironmentVariableIsSet("BRENNOW_FIRST_PAINT_STAMP")) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Prints the monotonic clock in nanoseconds: 12 seconds and 345 nanoseconds give
        // 12000000345. The seconds are widened to 64 bits before the multiplication so that it
        // cannot overflow.
        std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        // Output to a pipe is buffered in blocks, so without the flush a waiting reader would not
        // get the line yet.
        std::fflush(stdout);
    }
}

} // namespace

GuideWndController::GuideWndController(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GuideWndController"));
    // The callback captures this, which is why the destructor removes the observer.
    Host::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("FinishWorkAndOpenGuide"), nullptr,
        [this](const Host::Notification&) { finishWorkAndOpenGuide(); });
    // One animation object serves every hand-over. Its end is wired to animationDidStop here once,
    // so openWindow only has to set the values and start it.
    m_fade = WindowFade::createAnimationForWindow(this, kFadeMs / 1000.0, "alphaValue");
    connect(m_fade, &QPropertyAnimation::finished, this, [this] { animationDidStop(); });
    setupTheme();
    // Has to follow setupTheme, because it looks up the widgets made there.
    localize();
}

// Makes the main window on the first call and returns the same one afterwards. Without a backend
// it returns null and stores nothing, so a later call asks again.
QWidget* GuideWndController::mainWindow() const
{
    if (!mainWndController_) {
        ShellBackend* backend = ShellBackend::require();
        if (!backend)
            return nullptr;
        mainWndController_ = backend->makeMainWindow();
        // The member is set before the signal goes out, so a slot that calls mainWindow gets this
        // window and does not make a second one.
        emit const_cast<GuideWndController*>(this)->mainWindowCreated();
    }
    return mainWndController_.get();
}

GuideWndController::~GuideWndController()
{
    Host::NotificationCenter::defaultCenter().removeObserver(this);
}

void GuideWndController::setupTheme()
{
    UIManager::initialize();
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kGroundGrey);
    setPalette(ground);

    // Three tiles with two gaps between the margins: 60 + 510 + 32 = 602 pixels. The height is
    // made up the same way and comes to 489 pixels plus the title bar.
    const int width = 2 * kMargin + 3 * kChoiceSide + 2 * kChoiceGap;
    const int choicesTop = kTitleBarHeight + 56;
    const int height = choicesTop + 2 * kChoiceSide + kChoiceGap + 24 + kBottomBorder;
    setFixedSize(width, height);

    auto* titleBar = new BackgroundView(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setBackgroundColor(kPanelGrey);
    titleBar->setGeometry(0, 0, width, kTitleBarHeight);
    _titleBar = titleBar;
    auto* title = makeLabel(CommonFunUI::bundleDisplayName(), titleBar, kTextGrey, 12);
    title->setObjectName(QStringLiteral("lblWinTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 0, width, kTitleBarHeight);
    setWindowTitle(CommonFunUI::bundleDisplayName());

    auto* heading = makeLabel(QString(), this, kTextGrey, 13, true);
    heading->setObjectName(QStringLiteral("lblChooseProjectType"));
    heading->setGeometry(kMargin, kTitleBarHeight + 18, width - 2 * kMargin, 24);

    // Addresses of the members in the order of kChoices, so that the loop can store tile i in the
    // right one. A new tile needs an entry in both arrays and a larger count in this loop and in
    // localize.
    MGHoverButton** buttons[] = {&_btnNewProject, &_btnOneKeyBurn, &_btnCDBurner,
                                 &_btnISOBurner, &_btnDataBurner, &_btnVideoEditor};
    for (int i = 0; i < 6; ++i) {
        const Choice& choice = kChoices[i];
        auto* button = new MGHoverButton(this);
        button->setObjectName(QLatin1String(choice.objectName));
        button->setDrawMode(0);
        button->setImageName(QStringLiteral("CDBurn"));
        button->setNormalSliceName(QStringLiteral("Artboard-119"));
        button->setHoverSliceName(QStringLiteral("Artboard-120"));
        button->setDownSliceName(QStringLiteral("Artboard-121"));
        button->setIconImageName(QLatin1String(choice.iconImage));
        button->setIconSliceName(QLatin1String(choice.iconSlice));
        button->setHoverIconSliceName(QLatin1String(choice.hoverIconSlice));
        button->setDownIconSliceName(QLatin1String(choice.hoverIconSlice));
        button->setIconOffset(QPointF(40, 30));
        // Column is i % 3 and row is i / 3. Tile 4 is in column 1 of row 1, so x is 30 + 186 = 216
        // and y is choicesTop + 186.
        button->setGeometry(kMargin + (i % 3) * (kChoiceSide + kChoiceGap),
                            choicesTop + (i / 3) * (kChoiceSide + kChoiceGap), kChoiceSide, kChoiceSide);
        const Mode mode = choice.mode;
        connect(button, &QPushButton::clicked, this, [this, mode] { choose(mode); });
        *buttons[i] = button;
    }

    const int linksTop = height - kBottomBorder;
    auto* bottom = new BackgroundView(this);
    bottom->setBackgroundColor(kPanelGrey);
    bottom->setGeometry(0, linksTop, width, kBottomBorder);
    // The links are children of the guide and not of this strip, so the strip has to lie below
    // them to leave them visible and clickable.
    bottom->lower();
    auto* otherTools = makeLabel(QString(), this, kSecondaryGrey, 11);
    otherTools->setObjectName(QStringLiteral("lblOtherTools"));
    otherTools->setGeometry(kMargin, linksTop + 8, 200, 16);
    _btnGotoToolbox = makeLink(QString(), this, false);
    _btnGotoToolbox->setObjectName(QStringLiteral("btnGotoToolbox"));
    // The link's style sheet pads its text by 4 pixels, so starting 4 pixels further left lines
    // the text up with the label above.
    _btnGotoToolbox->setGeometry(kMargin - 4, linksTop + 24, 200, 22);
    connect(_btnGotoToolbox, &QPushButton::clicked, this, [this] { clickGotoToolbox(); });
    _btnOpenProject = makeLink(QString(), this, true);
    _btnOpenProject->setObjectName(QStringLiteral("btnOpenProject"));
    // Half the button's 200 pixels are taken off the middle: with a width of 602 it runs from 201
    // to 401.
    _btnOpenProject->setGeometry(width / 2 - 100, linksTop + 24, 200, 22);
    connect(_btnOpenProject, &QPushButton::clicked, this, [this] { openProject(); });
    _btnTutorials = makeLink(QString(), this, false);
    _btnTutorials->setObjectName(QStringLiteral("btnTutorials"));
    _btnTutorials->setGeometry(width / 2 - 100, linksTop + 4, 200, 20);
    connect(_btnTutorials, &QPushButton::clicked, this, [this] { videoTutorials(); });
    // No tutorials address in Info.plist: the link would open nothing.
    _btnTutorials->setVisible(
        !Host::Bundle::mainBundle().objectForLocalizedInfoDictionaryKey(QStringLiteral("DemoURL")).toString().isEmpty());
    _btnQuit = makeLink(QString(), this, false);
    _btnQuit->setObjectName(QStringLiteral("btnQuit"));
    _btnQuit->setGeometry(width - kMargin - 60, linksTop + 24, 64, 22);
    connect(_btnQuit, &QPushButton::clicked, this, [this] { quit(); });
}

// Sets the texts that setupTheme left empty. Tiles and labels are found by object name and used
// without a test, so a name changed there has to be changed here or in kChoices as well.
void GuideWndController::localize()
{
    for (int i = 0; i < 6; ++i) {
        auto* button = findChild<MGHoverButton*>(QLatin1String(kChoices[i].objectName));
        button->setTitle(Host::localizedString(QLatin1String(kChoices[i].titleKey)));
        // Leaves 8 pixels on both sides of the 170 pixel tile (8 + 154 + 8) and 8 below the text
        // (130 + 32 = 162).
        button->cell().setTextDrawRect(QRectF(8, 130, 154, 32));
        button->cell().setNormalColor(ShellLook::inkGrey); // the tiles are a light face
        button->cell().setOverTextColor(QColor(Qt::white));
        button->cell().setDownTextColor(QColor(Qt::white));
        // Reads the title back, so it has to come after setTitle.
        button->setAccessibleName(button->title());
    }
    findChild<QLabel*>(QStringLiteral("lblChooseProjectType"))->setText(Host::localizedString(QStringLiteral("DVD/CD Burner")));
    findChild<QLabel*>(QStringLiteral("lblOtherTools"))->setText(Host::localizedString(QStringLiteral("Other tools")));
    _btnGotoToolbox->setText(Host::localizedString(QStringLiteral("More DVD Tools >>")));
    _btnOpenProject->setText(Host::localizedString(QStringLiteral("Open an Existing Project")));
    _btnTutorials->setText(Host::localizedString(QStringLiteral("Video Tutorials")));
    _btnQuit->setText(Host::localizedString(QStringLiteral("Quit")));
}

// --- choosing --------------------------------------------------------------------

void GuideWndController::choose(Mode mode)
{
    if (m_handingOver)
        return; // a second click during the fade
    m_mode = mode;
    openWindow();
}

// This and the similar methods below go through choose, so they too are ignored while a hand-over
// is running.
void GuideWndController::createNewPro()
{
    choose(Mode::NewDVDProject);
}

void GuideWndController::oneClickBurn()
{
    choose(Mode::OneClickBurn);
}

void GuideWndController::cdBurner()
{
    choose(Mode::CDBurner);
}

void GuideWndController::isoBurner()
{
    choose(Mode::ISOBurner);
}

void GuideWndController::dataBurner()
{
    choose(Mode::DataBurner);
}

void GuideWndController::videoEditor()
{
    choose(Mode::VideoEditor);
}

void GuideWndController::clickGotoToolbox()
{
    choose(Mode::ToolBox);
}

// Only records the project. Nothing opens until openWindow is called, as openProject does right
// afterwards.
void GuideWndController::openOldFile(const QString& path)
{
    m_mode = Mode::OpenProject;
    strOpenFilePath_ = path;
}

// Starts the hand-over for the mode already stored. Both branches end in animationDidStop, which
// clears the flag set here. The hidden case is queued rather than called, so the caller returns
// before the main window is opened.
void GuideWndController::openWindow()
{
    m_handingOver = true;
    if (!isVisible()) {
        // Nothing to fade (a project handed over at launch): go on at once.
        QMetaObject::invokeMethod(this, [this] { animationDidStop(); }, Qt::QueuedConnection);
        return;
    }
    // Stopping a fade midway does not emit finished, so a restart cannot trigger the hand-over
    // early. The new fade starts from the opacity reached so far.
    m_fade->stop();
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

// The common end of every hand-over, reached from the fade or from the queued call.
void GuideWndController::animationDidStop()
{
    ShellBackend* backend = ShellBackend::require();
    if (!backend) {
        m_handingOver = false; // the program ends with the load failure
        return;
    }
    // The main window shows before the guide closes: closing the last visible
    // window first would end the program in the hand-over.
    backend->intoMainWnd(*this);
    hide();
    // The fade left the opacity at 0, so without this the guide would be invisible the next time
    // it is shown. It is restored after hide so that the window does not flash up again.
    setWindowOpacity(1.0);
    m_handingOver = false;
}

// Maps a mode to the label that intoMainWnd reports. The labels are fixed strings that need not
// match the mode's name: DataBurner gives "DataDisc". Modes that report nothing give an empty
// string.
QString GuideWndController::guideStartLabel(Mode mode)
{
    switch (mode) {
    case Mode::OneClickBurn:
        return QStringLiteral("OneClickBurn");
    case Mode::ISOBurner:
        return QStringLiteral("ISOBurner");
    case Mode::CDBurner:
        return QStringLiteral("CDBurner");
    case Mode::DataBurner:
        return QStringLiteral("DataDisc");
    case Mode::VideoEditor:
        return QStringLiteral("VideoEditor");
    case Mode::NewDVDProject:
        return QStringLiteral("Brennow");
    default:
        return {};
    }
}

// --- open panel ------------------------------------------------------------------

QString GuideWndController::openPanelStartFolder()
{
    const QString stored =
        Host::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("PathForOldFile"));
    // The remembered folder may have been deleted or be on a drive that is no longer mounted, so
    // it counts only while it exists. Otherwise a Project folder under the documents folder is
    // used.
    if (!stored.isEmpty() && QFileInfo::exists(stored))
        return stored;
    QString name = Host::Bundle::mainBundle().infoString(QStringLiteral("CFBundleDisplayName"));
    if (name.isEmpty())
        name = Host::localizedString(QStringLiteral("Brennow"));
    const QString folder = QDir(Host::Paths::documentsFolder()).filePath(name + QStringLiteral("/Project"));
    QDir().mkpath(folder); // a failure leaves the dialog in its own start folder
    return folder;
}

// Returns at once; chosen runs later, and only if the panel was accepted with a path. Cancelling
// calls nothing and leaves the remembered folder alone.
void GuideWndController::runOpenPanel(QWidget* parent, std::function<void(const QString&)> chosen)
{
    auto* panel = new PackageFileDialog(parent, QFileDialog::AcceptOpen);
    panel->setObjectName(QStringLiteral("openProjectPanel"));
    panel->setLabelText(QFileDialog::Accept, Host::localizedString(QStringLiteral("Select")));
    panel->setDirectory(openPanelStartFolder());
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // With parent as the context the connection ends when parent is destroyed, so a callback that
    // captures it cannot run afterwards. The panel can still be read here because closing it only
    // schedules its deletion.
    QObject::connect(panel, &QDialog::finished, parent, [panel, chosen](int result) {
        const QString path = panel->chosenPath();
        if (result != QDialog::Accepted || path.isEmpty())
            return;
        Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
        // Remembers the folder around the project, not the project: choosing "/a/Project/Trip"
        // stores "/a/Project", where the next panel starts.
        defaults.setString(QFileInfo(path).absolutePath(), QStringLiteral("PathForOldFile"));
        defaults.synchronize();
        chosen(path);
    });
    panel->open();
}

void GuideWndController::openProject()
{
    runOpenPanel(this, [this](const QString& path) {
        // Path and mode have to be in place before openWindow, since the end of the hand-over
        // works from them.
        openOldFile(path);
        openWindow();
    });
}

void GuideWndController::videoTutorials()
{
    CommonFunUI::openURL(
        Host::Bundle::mainBundle().objectForLocalizedInfoDictionaryKey(QStringLiteral("DemoURL")).toString().trimmed());
}

void GuideWndController::quit()
{
    QCoreApplication::quit();
}

// Clearing the mode makes intoMainWnd do nothing until the user chooses again.
void GuideWndController::finishWorkAndOpenGuide()
{
    m_mode = Mode::None;
    NSWindowCommon::openWnd(this);
}

// Paints first and leaves the building of the main window to a zero timer, so the guide is not
// held up by it. Several paints may queue several timers before the window exists; the later ones
// just find it made.
void GuideWndController::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!mainWndController_)
        QTimer::singleShot(0, this, [this] { mainWindow(); });
    // The report is for the first paint only, however often the window is repainted or shown
    // again.
    if (!m_firstPaintStamped) {
        m_firstPaintStamped = true;
        reportGuideFirstPaint();
    }
}
