/*
 * Builds the burn settings page and turns its choices into a burn job. awakeFromNib makes the
 * widgets, hooks them to m_settings and loads the stored choices; after that, edits reach
 * m_settings through text signals and titleDidChange. Burner scans answer later: refreshBurner
 * starts one and clears the address list, fillBurners takes the newest answer, and burning to disc
 * stays blocked in between. clickBurn works on a copy of m_settings, runs its checks in order,
 * stores the choices and hands the copy to the job. Title lists come through nodeManager, so
 * lengths, checks and the job read the same titles.
 */
#include "BrennowCode/BurnViewCtrl.h"

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/BurnPreflight.h"
#include "BrennowCode/BurnProgressWndCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/ToolFunction.h"
#include "BrennowCode/ZRTGaCollectManager.h"
#include "Foundation/ShellLook.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/HXCommon.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/MGTextFieldCell.h"
#include "Foundation/TextFieldCell.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/NotificationCenter.h"
#include "Host/Paths.h"
#include "Host/UserDefaults.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Quillon/OY_Logger.h"
#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPageKeys.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString loc(const char* key)
{
    return Host::localizedString(QString::fromUtf8(key));
}

Host::UserDefaults& defaults()
{
    return Host::UserDefaults::standardUserDefaults();
}

// An integer setting; an unset key gets the fallback written back at once.
qint64 integerSetting(const QString& key, qint64 fallback)
{
    // Asks contains first because a stored 0 is a real choice and must not be mistaken for an
    // unset key.
    if (!defaults().contains(key))
        defaults().setInteger(fallback, key);
    return defaults().integerForKey(key, fallback);
}

// Titles are for show and may be translated; the tag is the number the callers read back and
// store, so it must keep its meaning.
std::shared_ptr<StyledMenu> menuOf(const QList<std::pair<QString, qint64>>& items)
{
    auto menu = std::make_shared<StyledMenu>();
    for (const auto& [title, tag] : items) {
        auto item = StyledMenuItem::itemWithTitle(title);
        item->setTag(tag);
        menu->addItem(item);
    }
    return menu;
}

// Upper limits are inclusive and count 1000 bits to the kilobit: 999999 gives "500-1000kbps",
// 1000000 falls through to "1000-2000kbps". Zero or a negative rate lands in the lowest bucket.
QString bitrateBucket(qint64 bitsPerSecond)
{
    if (bitsPerSecond <= 499999)
        return QStringLiteral("less500kbps");
    if (bitsPerSecond <= 999999)
        return QStringLiteral("500-1000kbps");
    if (bitsPerSecond <= 1999999)
        return QStringLiteral("1000-2000kbps");
    if (bitsPerSecond <= 3999999)
        return QStringLiteral("2000-4000kbps");
    if (bitsPerSecond <= 7999999)
        return QStringLiteral("4000-8000kbps");
    return QStringLiteral("greater8000kbps");
}

// Upper limits are exclusive, so exactly 900 seconds is "15-30min" and exactly 7200 is
// "greater120min".
QString lengthBucket(double seconds)
{
    if (seconds < 900)
        return QStringLiteral("less15min");
    if (seconds < 1800)
        return QStringLiteral("15-30min");
    if (seconds < 3600)
        return QStringLiteral("30-60min");
    if (seconds < 5400)
        return QStringLiteral("60-90min");
    if (seconds < 7200)
        return QStringLiteral("90-120min");
    return QStringLiteral("greater120min");
}

// Walks the titles as the running times count them: a group's children one
// by one, any other title itself.
template <class Fn> void forEachCountedNode(const Host::Array& list, Fn fn)
{
    // Goes one level deep: a child is handed to fn as it is, even if it had children itself. A
    // group with children is not handed over, so its length is not counted twice.
    for (const MediaNodeRef& node : mediaNodesOf(list)) {
        if (node->childrenCount() > 0) {
            for (const MediaNodeRef& child : mediaNodesOf(node->arrChildren_()))
                fn(*child);
        } else {
            fn(*node);
        }
    }
}

void sendSourceAnalytics(const Host::Array& list)
{
    // The return inside the lambda skips one node, not the rest of the walk. Nodes without media
    // information send no event, since there is no bitrate to read.
    forEachCountedNode(list, [](const MediaNode& node) {
        if (node.iFlag_() != 1 || !node.mediaItem() || !node.mediaItem()->mediaFileInfo())
            return;
        ZRTGaCollectManager::collectSourceVideoBitrate(bitrateBucket(node.mediaItem()->mediaFileInfo()->bitrate));
    });
}

// The radios are not tied together here. chooseTarget and the setOutput169/setOutput43 pair set
// the states of their own group, so a new radio must be added there as well.
MGCheckButton* makeRadio(QWidget* parent, const QString& name, const QString& title)
{
    auto* radio = new MGCheckButton(parent);
    radio->setObjectName(name);
    radio->setPJButtonStyle(0);
    radio->setCheckBoxStyle(MGCheckButton::Radio);
    radio->setText(title);
    radio->setTextColor(ShellLook::textGrey);
    return radio;
}

MGHoverButton* makeButton(QWidget* parent, const QString& name, const QString& title, int style)
{
    auto* button = new MGHoverButton(parent);
    button->setObjectName(name);
    button->setPJButtonStyle(style);
    button->setTitle(title);
    button->setFixedSize(120, 32);
    return button;
}

// The colon is added after translation, so the key stays bare and also serves for the accessible
// names.
QLabel* makeLabel(QWidget* parent, const QString& key)
{
    auto* label = new QLabel(Host::localizedFormat(QStringLiteral("%@:"), Host::localizedString(key)), parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(ShellLook::textGrey.name()));
    return label;
}

MGPullDownButton* makePullDown(QWidget* parent, const QString& name)
{
    auto* button = new MGPullDownButton(parent);
    button->setObjectName(name);
    button->cell().setPJButtonCellStyle(0);
    button->setFixedHeight(28);
    return button;
}

// The cell is styled before it is moved into the field; after the move the local pointer is empty.
CellTextField* makeField(QWidget* parent, const QString& name)
{
    auto cell = std::make_unique<MGTextFieldCell>();
    cell->setPJTextFieldCellStyle(1);
    cell->setTextColor(ShellLook::inkGrey); // the field's slice is light
    auto* field = new CellTextField(std::move(cell), parent);
    field->setObjectName(name);
    field->setFixedHeight(28);
    return field;
}

} // namespace

// ---- the application's panels ------------------------------------------------------------

void BurnViewCtrl::Panels::message(QWidget* parent, const QString& text, const QString& title, bool warning)
{
    // Without a parent the box gets a null rectangle instead of a window frame to place itself by.
    const QRect rect = parent ? parent->frameGeometry() : QRect();
    const QString ok = loc("OK");
    if (warning)
        MGMessageBox::warning(text, title, QString(), ok, QPixmap(), rect);
    else
        MGMessageBox::message(text, title, QString(), ok, QPixmap(), rect);
}

// Just the result 1 counts as Continue; whatever else the box returns leaves the existing item
// alone.
bool BurnViewCtrl::Panels::askReplace(QWidget* parent, const QString& text)
{
    const QRect rect = parent ? parent->frameGeometry() : QRect();
    return MGMessageBox::question(text, QString(), loc("Continue"), loc("Cancel"), QPixmap(), rect) == 1;
}

// Same test as askReplace, but the caller names the agreeing button, as clickBurn does with "Burn
// Without Them".
bool BurnViewCtrl::Panels::askToGoOn(QWidget* parent, const QString& text, const QString& yes)
{
    const QRect rect = parent ? parent->frameGeometry() : QRect();
    return MGMessageBox::question(text, QString(), yes, loc("Cancel"), QPixmap(), rect) == 1;
}

// Returns an empty string when the user cancels or nothing is selected; chooseOutputPath takes
// that as the sign to stop asking.
QString BurnViewCtrl::Panels::chooseFolder(QWidget* parent, const QString& startPath)
{
    QFileDialog panel(parent);
    panel.setObjectName(QStringLiteral("BurnOutputFolderPanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setDirectory(startPath);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().constFirst();
}

// ---- set-up --------------------------------------------------------------------------------

BurnViewCtrl::BurnViewCtrl(Services services)
    : m_powerSave([](bool enable) { HXCommon::share().enablePowerSave(enable); }), m_services(std::move(services))
{
    // The widgets exist from here on; the other methods use them without null checks, so this must
    // stay part of construction.
    awakeFromNib();
}

// The buttons hold a pointer to this object as their delegate, so it is taken back before anything
// is torn down. Deleting the page also deletes the widgets under it, as Qt children go with their
// parent.
BurnViewCtrl::~BurnViewCtrl()
{
    for (MGPullDownButton* button : {_pbtnBurner, _pbtnTVStandard, _pbtnPlayMode})
        button->setDelegate(nullptr);
    delete _bgView;
}

QWidget* BurnViewCtrl::view()
{
    return _bgView;
}

// The prefix is added just when the bundle name lacks it, so it does not appear twice. The folder
// is not created here; awakeFromNib does that.
QString BurnViewCtrl::defaultOutputFolder()
{
    const QString name = Host::Bundle::mainBundle().bundleName();
    const QString folder = name.contains(QStringLiteral("Orvantic")) ? name : QStringLiteral("Orvantic ") + name;
    return QDir(Host::Paths::moviesFolder()).filePath(folder);
}

// The order matters: widgets and layouts first, then the links to m_settings, then the stored
// choices, so that loading a choice passes through the same links as a user's edit. The first
// burner scan comes last because it reads and changes these widgets.
void BurnViewCtrl::awakeFromNib()
{
    _bgView = new BackgroundView;
    _bgView->setObjectName(QStringLiteral("BurnViewCtrl"));
    _bgView->setBackgroundColor(ShellLook::groundGrey);
    _burnBgView = new BackgroundView(_bgView);
    _burnBgView->setObjectName(QStringLiteral("burnSettings"));
    _burnBgView->setBackgroundColor(ShellLook::panelGrey);
    _burnBgView->setCornerRadius(8);
    _burnBgView->setBoundsToMask(15);
    _burnBgView->setBoundsLineColor(ShellLook::raisedGrey, false);

    _lblBurnSetting = new QLabel(loc("Burn Settings"), _burnBgView);
    _lblBurnSetting->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ShellLook::textGrey.name()));

    _rgboxToDisc = makeRadio(_burnBgView, QStringLiteral("targetDisc"), loc("Burn to Disc"));
    _rgboxToFolder = makeRadio(_burnBgView, QStringLiteral("targetFolder"), loc("Save as DVD Folder"));
    _rgboxToISO = makeRadio(_burnBgView, QStringLiteral("targetISO"), loc("Save as ISO"));
    _rgboxToDVDMedia = makeRadio(_burnBgView, QStringLiteral("targetDVDMedia"), loc("Save as .DVDMedia"));
    connect(_rgboxToDisc, &QAbstractButton::clicked, this, [this] { clickToDisc(); });
    connect(_rgboxToFolder, &QAbstractButton::clicked, this, [this] { clickToFolder(); });
    connect(_rgboxToISO, &QAbstractButton::clicked, this, [this] { clickToISO(); });
    connect(_rgboxToDVDMedia, &QAbstractButton::clicked, this, [this] { clickToDVDMedia(); });

    _txtDiscLabel = makeField(_burnBgView, QStringLiteral("discLabel"));
    _txtDiscLabel->setAccessibleName(loc("Disc Label"));
    _txtDiscLabel->setText(QStringLiteral("My DVD"));
    _txtOutputFolder = makeField(_burnBgView, QStringLiteral("outputFolder"));
    _txtOutputFolder->setAccessibleName(loc("Folder Path"));
    _txtOutputFolder->setReadOnly(true); // only the folder chooser changes it

    _pbtnBurner = makePullDown(_burnBgView, QStringLiteral("burner"));
    _pbtnBurner->setAccessibleName(loc("Burner"));
    _pbtnTVStandard = makePullDown(_burnBgView, QStringLiteral("tvStandard"));
    _pbtnTVStandard->setAccessibleName(loc("TV Standard"));
    // The tags go to dvdTVType and into the stored setting, and clickBurn reports 1 as PAL, so
    // renumbering would change the meaning of saved choices.
    _pbtnTVStandard->setStyledMenu(menuOf({{QStringLiteral("NTSC"), 0}, {QStringLiteral("PAL"), 1}}));
    _pbtnPlayMode = makePullDown(_burnBgView, QStringLiteral("playbackMode"));
    _pbtnPlayMode->setAccessibleName(loc("Playback Mode"));
    // The titles are translated but the tags 0 to 2 are not, so a stored mode still finds its
    // entry after a change of language.
    _pbtnPlayMode->setStyledMenu(menuOf({{loc("Start from menu and play all titles sequentially"), 0},
                                         {loc("Play title and return to menu"), 1},
                                         {loc("Start from title and loop all ones"), 2}}));

    _btnRefreshBurner = new MGHoverButton(_burnBgView);
    _btnRefreshBurner->setObjectName(QStringLiteral("refreshBurner"));
    _btnRefreshBurner->setToolTip(loc("Refresh"));
    _btnRefreshBurner->setAccessibleName(loc("Refresh"));
    _btnRefreshBurner->setDrawMode(0);
    _btnRefreshBurner->setImageName(QStringLiteral("MainSlice"));
    _btnRefreshBurner->setNormalSliceName(QStringLiteral("id2-369_"));
    _btnRefreshBurner->setHoverSliceName(QStringLiteral("id2-370_"));
    _btnRefreshBurner->setDownSliceName(QStringLiteral("id2-371_"));
    _btnRefreshBurner->setDisableSliceName(QStringLiteral("id2-372_"));
    _btnRefreshBurner->setFixedSize(28, 28);
    connect(_btnRefreshBurner, &QAbstractButton::clicked, this, [this] { refreshBurner(); });

    _outputPathBtn = new MGHoverButton(_burnBgView);
    _outputPathBtn->setObjectName(QStringLiteral("chooseOutputPath"));
    _outputPathBtn->setPJPathSeleteButton();
    _outputPathBtn->setToolTip(loc("Folder Path"));
    _outputPathBtn->setAccessibleName(loc("Folder Path"));
    _outputPathBtn->setFixedSize(28, 28);
    connect(_outputPathBtn, &QAbstractButton::clicked, this, [this] { chooseOutputPath(); });

    auto* targets = new QHBoxLayout;
    targets->setSpacing(16);
    for (MGCheckButton* radio : {_rgboxToDisc, _rgboxToFolder, _rgboxToISO, _rgboxToDVDMedia})
        targets->addWidget(radio);
    targets->addStretch(1);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    form->setColumnMinimumWidth(0, 120);
    // The middle column takes the spare width; the label column and the small buttons keep their
    // size.
    form->setColumnStretch(1, 1);
    // Puts label, field and an optional button in columns 0 to 2; a null extra leaves column 2
    // empty.
    const auto row = [&](int at, const char* key, QWidget* field, QWidget* extra) {
        form->addWidget(makeLabel(_burnBgView, QString::fromUtf8(key)), at, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(field, at, 1);
        if (extra)
            form->addWidget(extra, at, 2);
    };
    row(0, "Disc Label", _txtDiscLabel, nullptr);
    row(1, "Burner", _pbtnBurner, _btnRefreshBurner);
    row(2, "TV Standard", _pbtnTVStandard, nullptr);
    row(3, "Playback Mode", _pbtnPlayMode, nullptr);
    row(4, "Folder Path", _txtOutputFolder, _outputPathBtn);

    // One-click mode: aspect radios, Preview and its own Burn.
    _oneClickBox = new QWidget(_burnBgView);
    _oneClickBox->setObjectName(QStringLiteral("oneClickBox"));
    _lblAspectRatio = makeLabel(_oneClickBox, QStringLiteral("Aspect Ratio"));
    _rgbox169 = makeRadio(_oneClickBox, QStringLiteral("aspect169"), QStringLiteral("16:9"));
    _rgbox43 = makeRadio(_oneClickBox, QStringLiteral("aspect43"), QStringLiteral("4:3"));
    connect(_rgbox169, &QAbstractButton::clicked, this, [this] { setOutput169(); });
    connect(_rgbox43, &QAbstractButton::clicked, this, [this] { setOutput43(); });
    _previewBtn = makeButton(_oneClickBox, QStringLiteral("preview"), loc("Preview"), 6);
    _oneClickBtn = makeButton(_oneClickBox, QStringLiteral("oneClickBurn"), loc("Burn"), 6);
    connect(_previewBtn, &QAbstractButton::clicked, this, [this] { clickPreview(); });
    // Both Burn buttons run clickBurn, which tells the modes apart by _isOneClickMode and not by
    // the button pressed.
    connect(_oneClickBtn, &QAbstractButton::clicked, this, [this] { clickBurn(); });
    auto* oneClickRow = new QHBoxLayout(_oneClickBox);
    oneClickRow->setContentsMargins(0, 0, 0, 0);
    oneClickRow->setSpacing(12);
    oneClickRow->addWidget(_lblAspectRatio);
    oneClickRow->addWidget(_rgbox169);
    oneClickRow->addWidget(_rgbox43);
    oneClickRow->addStretch(1);
    oneClickRow->addWidget(_previewBtn);
    oneClickRow->addWidget(_oneClickBtn);

    _burnBox = new QWidget(_burnBgView);
    _burnBox->setObjectName(QStringLiteral("burnBox"));
    _burnBtn = makeButton(_burnBox, QStringLiteral("burn"), loc("Burn"), 6);
    connect(_burnBtn, &QAbstractButton::clicked, this, [this] { clickBurn(); });
    auto* burnRow = new QHBoxLayout(_burnBox);
    burnRow->setContentsMargins(0, 0, 0, 0);
    burnRow->addStretch(1);
    burnRow->addWidget(_burnBtn);

    auto* panel = new QVBoxLayout(_burnBgView);
    panel->setContentsMargins(24, 20, 24, 20);
    panel->setSpacing(16);
    panel->addWidget(_lblBurnSetting);
    panel->addLayout(targets);
    panel->addLayout(form);
    panel->addStretch(1);
    panel->addWidget(_oneClickBox);
    panel->addWidget(_burnBox);

    auto* page = new QVBoxLayout(_bgView);
    page->setContentsMargins(24, 24, 24, 24);
    page->addWidget(_burnBgView);
    _burnBgView->setMaximumWidth(760);
    page->setAlignment(_burnBgView, Qt::AlignHCenter);

    // The settings value follows the widgets from here on.
    connect(_txtDiscLabel, &QLineEdit::textChanged, this, [this](const QString& text) { m_settings.outputName = text; });
    connect(_txtOutputFolder, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.outputPath = text; });
    for (MGPullDownButton* button : {_pbtnBurner, _pbtnTVStandard, _pbtnPlayMode})
        button->setDelegate(this);
    // The label and menus were filled before the links above existed, so their starting values are
    // copied once by hand.
    m_settings.outputName = _txtDiscLabel->text();
    m_settings.dvdTVType = int(_pbtnTVStandard->selectedTag());
    m_settings.dvdPlaybackMode = int(_pbtnPlayMode->selectedTag());

    // Choices from the settings; unset keys are written back at once.
    QString folder = defaults().stringForKey(KUDKeyBurnOutputFolder);
    if (folder.isEmpty()) {
        folder = defaultOutputFolder();
        defaults().setString(folder, KUDKeyBurnOutputFolder);
    }
    // Covers a stored folder too, which may have been removed since it was saved.
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    // The text change carries the folder into m_settings.outputPath, so this must come after the
    // connect above.
    _txtOutputFolder->setText(folder);
    _pbtnTVStandard->selectItemWithTag(integerSetting(KUDKeyBurnTVBtnNTSC, 0));
    _pbtnPlayMode->selectItemWithTag(integerSetting(KUDKeyBurnPlaybackMode, 0));
    // Any stored value other than 0 is read as 4:3.
    if (integerSetting(KUDKeyBurnAspectRatio, 0) != 0)
        setOutput43();
    else
        setOutput169();

    // The disc while the first scan runs; the folder when it finds no burner
    // and no target was picked meanwhile.
    chooseTarget(ToDisc, false);
    // m_isTargetPicked is still false at this point, because the disc was chosen through
    // chooseTarget and not through clickToDisc. That is what lets fillBurners move to the folder
    // if the list comes back empty.
    refreshBurner();

    _oneClickBox->hide();
    _burnBox->show();
}

// Tells the menus apart by the sender's pointer. For the burner, index and address are updated
// together, so that both name the same drive.
void BurnViewCtrl::titleDidChange(const Host::Notification& notification)
{
    if (notification.object == _pbtnTVStandard) {
        m_settings.dvdTVType = int(_pbtnTVStandard->selectedTag());
    } else if (notification.object == _pbtnPlayMode) {
        m_settings.dvdPlaybackMode = int(_pbtnPlayMode->selectedTag());
    } else if (notification.object == _pbtnBurner) {
        m_settings.driverIdx = int(_pbtnBurner->selectedTag());
        m_settings.driverAddress = selectedBurnerAddress();
    }
}

// ---- the main window's calls -----------------------------------------------------------------

void BurnViewCtrl::setDVDMeniInfo(const Trennic::DVDMenuInfoRef& info)
{
    _dvdMenuInfo = info;
    // A playback mode has meaning just with a menu: null information, a project without a menu and
    // one-click mode each turn the choice off.
    _pbtnPlayMode->setEnabled(info && !info->bNoMenu() && !_isOneClickMode);
}

// Swaps the two Burn rows and sets the flag that makes nodeManager prefer its own title list and
// clickBurn author without a menu.
void BurnViewCtrl::setDisplayOneClick()
{
    _isOneClickMode = true;
    _oneClickBox->show();
    _burnBox->hide();
    _rgbox169->show();
    _rgbox43->show();
    _pbtnPlayMode->setEnabled(false);
}

// The aspect is not kept in m_settings; the radio's state is the value, so both radios must be
// kept in step.
bool BurnViewCtrl::isOutPut169() const
{
    return _rgbox169->state() == 1;
}

// The switch has no default, so a compiler can warn if Target gains a value. The folder radio is
// returned after it, which also gives the function a result for an unlisted value.
MGCheckButton* BurnViewCtrl::radio(Target target) const
{
    switch (target) {
    case ToDisc:
        return _rgboxToDisc;
    case ToISO:
        return _rgboxToISO;
    case ToDVDMedia:
        return _rgboxToDVDMedia;
    case ToFolder:
        break;
    }
    return _rgboxToFolder;
}

// ---- targets and burners ---------------------------------------------------------------------

void BurnViewCtrl::chooseTarget(Target target, bool rereadBurners)
{
    // Set first, because refreshBurner below reads the target to decide whether Burn must be
    // turned off.
    m_settings.target = target;
    for (Target each : {ToDisc, ToFolder, ToISO, ToDVDMedia})
        radio(each)->setState(each == target ? 1 : 0);
    const bool disc = target == ToDisc;
    // The list can be used when the disc is the target, no scan is running and at least one burner
    // was found. During a scan the menu holds a placeholder, not a drive.
    _pbtnBurner->setEnabled(disc && !m_isSearchingBurners && !m_burnerAddresses.isEmpty());
    _btnRefreshBurner->setEnabled(disc);
    _txtOutputFolder->setEnabled(!disc);
    _outputPathBtn->setEnabled(!disc);
    // With a rescan the state of Burn is left to refreshBurner and, later, fillBurners. Otherwise
    // it is settled here: a folder target turns Burn on even in the middle of a scan, the disc
    // needs a finished scan with a burner in it.
    if (disc && rereadBurners)
        refreshBurner();
    else
        setBurnEnabled(!disc || (!m_isSearchingBurners && !m_burnerAddresses.isEmpty()));
}

void BurnViewCtrl::clickToDisc()
{
    // Marks the target as the user's own, as the other click handlers do. From then on an empty
    // burner list leaves the disc chosen, with Burn off, instead of jumping to the folder.
    m_isTargetPicked = true;
    chooseTarget(ToDisc);
}

void BurnViewCtrl::clickToISO()
{
    m_isTargetPicked = true;
    chooseTarget(ToISO);
}

void BurnViewCtrl::clickToFolder()
{
    m_isTargetPicked = true;
    chooseTarget(ToFolder);
}

void BurnViewCtrl::clickToDVDMedia()
{
    m_isTargetPicked = true;
    chooseTarget(ToDVDMedia);
}

// One of the two buttons is hidden, but both are kept alike so that switching to one-click mode
// shows the right state.
void BurnViewCtrl::setBurnEnabled(bool enabled)
{
    _burnBtn->setEnabled(enabled);
    _oneClickBtn->setEnabled(enabled);
}

// The selected title is remembered just when no scan is running. During one the selection is the
// "Searching for burners..." entry, and a second refresh would otherwise remember that in place of
// the real burner.
void BurnViewCtrl::refreshBurner()
{
    // A scan takes seconds on some buses: it runs off the main thread, and
    // until its list comes nothing acts on the one shown before. Only the
    // latest scan's list is taken.
    if (!m_isSearchingBurners)
        m_rememberedBurner = _pbtnBurner->titleOfSelectedItem();
    m_isSearchingBurners = true;
    // With no addresses left, selectedBurnerAddress returns an empty string and chooseTarget keeps
    // the disc's Burn off until the new list arrives.
    m_burnerAddresses.clear();
    // Numbers the scan so that a late answer can be told apart. If this call makes the counter 5
    // and another refresh makes it 6, the list of scan 5 no longer matches and is dropped.
    const quint64 scan = ++m_burnerScan;
    // The tag -1 keeps the placeholder apart from real burners, whose tags start at 0.
    _pbtnBurner->setStyledMenu(menuOf({{loc("Searching for burners..."), -1}}));
    _pbtnBurner->selectItemAtIndex(0);
    _pbtnBurner->setAccessibleDescription(loc("Searching for burners..."));
    _pbtnBurner->setEnabled(false);
    // Other targets need no burner, so their Burn stays as it is during the scan.
    if (m_settings.target == ToDisc)
        setBurnEnabled(false);
    DiscRecording::rescanDrivesAsync(this, [this, scan](const QList<DiscRecording::DriveRef>& drives) {
        if (scan == m_burnerScan)
            fillBurners(drives);
    });
}

// Runs for the latest scan and ends the searching state. Menu titles, tags and m_burnerAddresses
// are rebuilt in one loop, so entry i of the menu and address i belong to the same drive.
void BurnViewCtrl::fillBurners(const QList<DiscRecording::DriveRef>& drives)
{
    m_isSearchingBurners = false;
    _pbtnBurner->setAccessibleDescription({});
    // Names and addresses from one reading of the list, so that they agree.
    QList<std::pair<QString, qint64>> items;
    m_burnerAddresses.clear();
    for (int i = 0; i < drives.size(); ++i) {
        OY_Logger::share().logInfo(QStringLiteral("DVD-Rom:%@"), drives.at(i)->displayName());
        items.append({drives.at(i)->displayName(), i});
        m_burnerAddresses.append(drives.at(i)->address());
    }
    _pbtnBurner->setStyledMenu(menuOf(items));
    // Goes back to the burner chosen before the scan if its title is still listed, otherwise to
    // the first one. A drive may have moved, so the title is looked up and not the old position.
    if (!m_rememberedBurner.isEmpty() &&
        _pbtnBurner->indexOfItemWithTitle(m_rememberedBurner) != MGPullDownButton::NotFound)
        _pbtnBurner->selectItemWithTitle(m_rememberedBurner);
    else if (!items.isEmpty())
        _pbtnBurner->selectItemAtIndex(0);
    // Position and address are read again after the selection. With drives A and B and B
    // remembered, the tag is 1, so driverIdx becomes 1 and driverAddress is B's. With no drives
    // the address is empty.
    m_settings.driverIdx = int(_pbtnBurner->selectedTag());
    m_settings.driverAddress = selectedBurnerAddress();
    // Leaves the disc just when it was the starting choice and not a click. If another target is
    // active, the burner button is not touched; chooseTarget sets it when the disc is chosen
    // again.
    if (!m_isTargetPicked && m_settings.target == ToDisc && items.isEmpty()) {
        chooseTarget(ToFolder, false);
    } else if (m_settings.target == ToDisc) {
        _pbtnBurner->setEnabled(!items.isEmpty());
        setBurnEnabled(!items.isEmpty());
    }
    // Sent last, so that a listener finds the menu, the settings and the button states already
    // settled.
    emit burnersListed();
}

// While a scan runs this holds the one "Searching for burners..." entry and no burner.
QStringList BurnViewCtrl::burnerTitles() const
{
    return _pbtnBurner->itemTitles();
}

// Uses the menu position as index into m_burnerAddresses. The range check covers no selection and
// the placeholder, which sits at position 0 while the address list is empty.
QString BurnViewCtrl::selectedBurnerAddress() const
{
    const qint64 index = _pbtnBurner->indexOfSelectedItem();
    if (index < 0 || index >= m_burnerAddresses.size())
        return {};
    return m_burnerAddresses.at(static_cast<int>(index));
}

// ---- folder and aspect -----------------------------------------------------------------------

void BurnViewCtrl::chooseOutputPath()
{
    // Asks again after each folder that cannot be written to, starting from the current one; it
    // ends with a usable folder or with a cancel, which keeps the old path.
    for (;;) {
        const QString chosen = panels().chooseFolder(window(), _txtOutputFolder->text());
        if (chosen.isEmpty())
            return;
        if (QFileInfo(chosen).isDir() && QFileInfo(chosen).isWritable()) {
            // cleanPath tidies the text, for example "/a//b/../c" becomes "/a/c". The text change
            // updates m_settings.outputPath; the stored setting is not written until a burn passes
            // its checks.
            _txtOutputFolder->setText(QDir::cleanPath(chosen));
            return;
        }
        panels().message(window(),
                         loc("It seems that you do not have enough privilege to save output files here, please "
                             "select another one."),
                         QString(), true);
    }
}

// Changes just the radios; the stored aspect is written by clickBurn.
void BurnViewCtrl::setOutput169()
{
    _rgbox169->setState(1);
    _rgbox43->setState(0);
}

void BurnViewCtrl::setOutput43()
{
    _rgbox43->setState(1);
    _rgbox169->setState(0);
}

void BurnViewCtrl::clickPreview()
{
    Host::NotificationCenter::defaultCenter().post(BurnViewCtrlClickPreviewNotification);
}

// ---- running times ---------------------------------------------------------------------------

double BurnViewCtrl::lengthByFileItem(const MediaNode& node)
{
    // Flag 1 has a file with its own length. Any other flag is treated as a slide show, timed from
    // its slides.
    if (node.iFlag_() == 1)
        return node.fileLenght();
    return ToolFunction::slideLength(node.arrSlide());
}

// The separate list is used when one-click mode is on and a list has been set; otherwise the
// shared one. Lengths, checks and menuless authoring go through here, so a burn does not mix two
// lists.
MediaNodeManager& BurnViewCtrl::nodeManager() const
{
    if (_isOneClickMode && _mediaNodeManager)
        return *_mediaNodeManager;
    return MediaNodeManager::share();
}

// Seconds of the titles without menus. A group with children of 600 and 300 plus a single title of
// 120 gives 1020.
double BurnViewCtrl::totalFileLength() const
{
    double total = 0;
    forEachCountedNode(nodeManager().arrFile_(), [&](const MediaNode& node) { total += lengthByFileItem(node); });
    return total;
}

// The part of totalFileLength that comes from nodes with flag 2; the job is given both figures.
double BurnViewCtrl::totalSlideShowLength() const
{
    double total = 0;
    forEachCountedNode(nodeManager().arrFile_(), [&](const MediaNode& node) {
        if (node.iFlag_() == 2)
            total += lengthByFileItem(node);
    });
    return total;
}

// Titles plus menus, used for the size estimate. The job's dTotalLength is the titles alone.
double BurnViewCtrl::burnLength() const
{
    return totalFileLength() + menuLength();
}

// Sums the main page, if valid, and the title pages; without menu information, or with no menu, it
// is 0. A main page and two title pages whose music entry is not a string give 3 × 15 = 45
// seconds.
double BurnViewCtrl::menuLength() const
{
    if (!_dvdMenuInfo || _dvdMenuInfo->bNoMenu())
        return 0;
    const auto pageLength = [](const Trennic::MenuPageRef& page) -> double {
        if (!page)
            return 0;
        const Host::Dictionary music = page->bgMusicOption();
        const QVariant file = music.isNull() ? QVariant() : music.value(Trennic::menu_musicFile);
        // Three cases meet here: a missing entry and a string both go on to pageLength, while an
        // entry of another type gets the fixed length.
        if (file.isValid() && file.typeId() != QMetaType::QString)
            return 15; // not a path: no music
        return Trennic::MediaDVDCreater::pageLength(*page);
    };
    double total = _dvdMenuInfo->bMainPageValid() ? pageLength(_dvdMenuInfo->mainPage()) : 0;
    const Host::Array pages = _dvdMenuInfo->titlePages();
    for (int i = 0; i < pages.count(); ++i)
        total += pageLength(pages.objectAt<Trennic::MenuPage>(i));
    return total;
}

// ---- rules of a Burn -------------------------------------------------------------------------

bool BurnViewCtrl::isValidLabel(const QString& label, const QString& suffix)
{
    // "." and ".." name existing directories, so they cannot name a new output.
    if (label.isEmpty() || label == QLatin1String(".") || label == QLatin1String(".."))
        return false;
    // A slash would make the label a path into another folder, and a zero character would cut the
    // name short in system calls.
    if (label.contains(QLatin1Char('/')) || label.contains(QChar(0)))
        return false;
    // File systems commonly limit a name to 255 bytes, so the UTF-8 size is counted and not the
    // characters, with the suffix included. ".DVDMedia" takes 9 bytes and leaves 246, which is 82
    // characters of three bytes each.
    return (label + suffix).toUtf8().size() <= 255;
}

double BurnViewCtrl::sizeEstimateMB(qint32 quality, double seconds)
{
    // Values 0, 1 and 2 are presets for 4000, 6000 and 8000 kbit/s; others are taken as bits per
    // second. The unsigned cast turns a negative value into a huge one, so it does not pass as a
    // preset.
    const qint64 rate = static_cast<quint32>(quality) < 3 ? 4000 + 2000 * qint64(quality) : quality / 1024;
    // 125 turns kbit/s into bytes per second. Preset 1 for 3600 seconds: 6000 × 125 × 3600 =
    // 2,700,000,000 bytes, about 2575 MB.
    return double(rate) * 125.0 * seconds / 1048576.0;
}

// Works out how many MB are missing, from the estimate and the free space of both places. Folder
// target, estimate 1000, 1200 free for temporary files, 5000 for output: the need is 1500, so
// temporary is short by 300. With 2000 and 600 free instead, output is short by 400.
BurnViewCtrl::Shortfall BurnViewCtrl::spaceShortfall(Target target, double estimateMB, double tempFreeMB,
                                                     double outputFreeMB)
{
    double temporaryNeed = 0;
    double outputNeed = 0;
    // A disc burn leaves nothing in the output folder, so the output space does not count. For the
    // others, free sizes less than 0.1 MB apart are taken as the same volume, and the whole need
    // is charged once, to the output.
    if (target == ToDisc) {
        temporaryNeed = 2.5 * estimateMB;
    } else if (tempFreeMB - outputFreeMB > -0.1 && tempFreeMB - outputFreeMB < 0.1) {
        outputNeed = 2.5 * estimateMB; // one volume holds both
    } else {
        temporaryNeed = (target == ToISO ? 2.5 : 1.5) * estimateMB;
        outputNeed = estimateMB;
    }
    Shortfall shortfall;
    // Reports one shortage at a time, temporary first, so the message asks for one thing. Having
    // exactly the needed space is enough.
    if (temporaryNeed > tempFreeMB)
        shortfall.temporary = temporaryNeed - tempFreeMB;
    else if (outputNeed > outputFreeMB)
        shortfall.output = outputNeed - outputFreeMB;
    return shortfall;
}

// Returns true when there is room. Otherwise it tells the user how much is missing and returns
// false, on which clickBurn stops.
bool BurnViewCtrl::checkSpace(double estimateMB)
{
    // Temporary files go to the job's private folder in the run folder.
    QString temporary = BurnJob::temporaryRoot();
    if (temporary.isEmpty())
        temporary = Host::Paths::cacheFolder();
    // The folder may not have been created yet, so the free space is measured at its nearest
    // existing parent. The root test makes sure the climb ends.
    while (!QFileInfo::exists(temporary) && temporary != QDir::rootPath())
        temporary = QFileInfo(temporary).absolutePath();
    const double tempFree = Trennic::MediaDVDCommon::getLocalSize(temporary);
    const double outputFree = Trennic::MediaDVDCommon::getLocalSize(_txtOutputFolder->text());
    const Shortfall shortfall = spaceShortfall(m_settings.target, estimateMB, tempFree, outputFree);
    QString text;
    if (shortfall.temporary > 0)
        text = Host::localizedFormat(
            QStringLiteral("No enough space available for temporary files, please free up %0.2f MB disc space."),
            shortfall.temporary);
    else if (shortfall.output > 0)
        text = Host::localizedFormat(
            QStringLiteral("There is not enough space in your hard disk, please free up %0.2f MB disc space."),
            shortfall.output);
    if (text.isEmpty())
        return true;
    panels().message(window(), text, loc("Warinig"), true);
    return false;
}

// Replaces the page's menu information with a menuless one for the current titles, so whatever a
// caller needs from the old one must be read first. Ratio type 1 means 4:3; other values are
// reported as 16:9.
Trennic::DVDMenuInfoRef BurnViewCtrl::buildMenulessInfo(qint32 ratioType)
{
    _dvdMenuInfo.reset();
    Trennic::DVDMenuInfoRef info = BurnJobModel::menulessInfo(nodeManager().arrFile_(), ratioType);
    ZRTGaCollectManager::collectBurnTarget(QStringLiteral("AspectRatioType"),
                                           ratioType == 1 ? QStringLiteral("43") : QStringLiteral("169"));
    _dvdMenuInfo = info;
    return info;
}

// Each check can end the burn before anything is stored; the settings are written once the last
// question has been answered. Later steps change the local copy, so m_settings keeps what the page
// shows.
void BurnViewCtrl::clickBurn()
{
    // During a scan the address list is empty, so there would be no burner to hand to the job.
    if (m_settings.target == ToDisc && m_isSearchingBurners) {
        OY_Logger::share().logInfo(QStringLiteral("Burn waits for the burner list"));
        return;
    }
    // 1. The label names one file of the output folder.
    BurnJobSettings settings = m_settings;
    const BurnTarget target = settings.target;
    const QString label = settings.outputName;
    // A folder has no suffix. For the disc the suffix counts just in the label's length check,
    // because no output path is built for it.
    const auto suffixOf = [](BurnTarget t) {
        switch (t) {
        case ToDisc:
        case ToISO:
            return QStringLiteral(".iso");
        case ToDVDMedia:
            return QStringLiteral(".DVDMedia");
        case ToFolder:
            break;
        }
        return QString();
    };
    if (!isValidLabel(label, suffixOf(target))) {
        panels().message(window(), loc("Please type a valid Lable for your DVD files."), QString(), false);
        _txtDiscLabel->setFocus();
        return;
    }

    // Titles that would fail the job after the whole encode are refused now.
    const Host::Array titles = nodeManager().arrFile_();
    // An empty refusal means the titles may go on.
    if (const QString refusal = BurnPreflight::refusalBeforeWork(titles); !refusal.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("Burn refused: %@"), refusal);
        panels().message(window(), refusal, loc("Warinig"), true);
        return;
    }
    // These titles do not stop the burn; the user decides. This method does not take them out of
    // the list.
    if (const QList<BurnPreflight::UnavailableTitle> missing = BurnPreflight::unavailableTitles(titles);
        !missing.isEmpty()) {
        const QString question = BurnPreflight::unavailableQuestion(missing);
        OY_Logger::share().logInfo(QStringLiteral("Titles left out of the burn: %@"), question);
        if (!panels().askToGoOn(window(), question, loc("Burn Without Them")))
            return;
    }

    // 2-4. Running time, size estimate, free space.
    const double titlesLength = totalFileLength();
    // The estimate includes the menus, while titlesLength, kept for the job and the usage event,
    // does not.
    if (!checkSpace(sizeEstimateMB(settings.vBitrate, burnLength())))
        return;

    // 5. Replace question.
    const QString folder = settings.outputPath;
    if (target != ToDisc) {
        const QString outputPath = QDir(folder).filePath(label + suffixOf(target));
        OY_Logger::share().logInfo(QStringLiteral("output Path: %@"), outputPath);
        // Replacing the output must never take one of the disc's own files with it.
        if (const auto input = BurnPreflight::inputReplacedBy(
                outputPath, BurnPreflight::projectInputs(titles, _isOneClickMode ? nullptr : _dvdMenuInfo))) {
            // Refused before the replace question, so that the user is not asked to agree to
            // something that is then turned down. In one-click mode the menu's files are left out
            // of the comparison, as that burn uses no menu.
            const QString refusal = BurnPreflight::replaceRefusal(outputPath, *input);
            OY_Logger::share().logError(QStringLiteral("Burn refused: %@"), refusal);
            panels().message(window(), refusal, loc("Warinig"), true);
            return;
        }
        // exists follows links and is false for a link whose target is gone, so the link itself is
        // tested as well.
        if (QFileInfo(outputPath).exists() || QFileInfo(outputPath).isSymLink()) {
            if (!panels().askReplace(window(),
                                     loc("An item with the same name already exists in this location. Do you want "
                                         "to replace it with the one you are creating?")))
                return;
        }
    }

    // 6. Choices.
    defaults().setString(folder, KUDKeyBurnOutputFolder);
    // Written after the checks and questions, so a refused or cancelled burn leaves the stored
    // choices alone.
    defaults().setInteger(settings.dvdTVType, KUDKeyBurnTVBtnNTSC);
    defaults().setInteger(settings.dvdPlaybackMode, KUDKeyBurnPlaybackMode);
    // Read before step 7, which may replace _dvdMenuInfo. Without menu information 0 is stored,
    // which loads as 16:9.
    defaults().setInteger(_dvdMenuInfo ? _dvdMenuInfo->ratioType() : 0, KUDKeyBurnAspectRatio);

    // 7. The menu model the job authors.
    Trennic::DVDMenuInfoRef info;
    // Three sources: one-click builds a menuless model from the aspect radios, a project with a
    // menu passes its own model on unchanged, and a project without one builds a menuless model
    // from the ratio it already had.
    if (_isOneClickMode) {
        ZRTGaCollectManager::collectToolBoxUsedAction(1);
        info = buildMenulessInfo(isOutPut169() ? 0 : 1);
    } else if (_dvdMenuInfo && !_dvdMenuInfo->bNoMenu()) {
        info = _dvdMenuInfo;
        ZRTGaCollectManager::collectBurnTarget(QStringLiteral("AspectRatioType"),
                                               info->ratioType() == 1 ? QStringLiteral("43") : QStringLiteral("169"));
    } else {
        _mediaNodeManager = &MediaNodeManager::share();
        // Carries the ratio over through the radios, as buildMenulessInfo drops the old
        // information before it builds the new. A ratio type of 1 selects 4:3, isOutPut169 is then
        // false and 1 is passed on.
        if (_dvdMenuInfo && _dvdMenuInfo->ratioType() != 0)
            setOutput43();
        else
            setOutput169();
        info = buildMenulessInfo(isOutPut169() ? 0 : 1);
    }

    // 8. Usage events.
    ZRTGaCollectManager::collectBurnTarget(QStringLiteral("BurnLength"), lengthBucket(titlesLength));
    sendSourceAnalytics(nodeManager().arrFile_());

    // 9-10. The job's settings.
    settings.dvdMenuInfo = info;
    if (target == ToDisc) {
        // The list may have been read again under the same title.
        settings.driverIdx = static_cast<int>(_pbtnBurner->selectedTag());
        settings.driverAddress = selectedBurnerAddress();
        ZRTGaCollectManager::collectBurnTarget(QStringLiteral("DVD"));
    } else if (target == ToISO) {
        ZRTGaCollectManager::collectBurnTarget(QStringLiteral("ISO"));
    } else {
        // Reached by the folder and the .DVDMedia target; the latter sends a second event below.
        ZRTGaCollectManager::collectBurnTarget(QStringLiteral("DVD Floder"));
    }
    if (target == ToDVDMedia) {
        // Added to the copy and not to m_settings, otherwise the next burn would start from a
        // label that already ends in the suffix.
        settings.outputName += QStringLiteral(".DVDMedia");
        ZRTGaCollectManager::collectBurnTarget(QStringLiteral("DVDMedia"));
    }
    settings.dTotalSlideshowLength = totalSlideShowLength();
    settings.dTotalLength = titlesLength;
    ZRTGaCollectManager::collectBurnTarget(QStringLiteral("TVType"),
                                           settings.dvdTVType == 1 ? QStringLiteral("PAL") : QStringLiteral("NTSC"));
    ZRTGaCollectManager::collectBurnTarget(QStringLiteral("QualityType"), QString::number(settings.vBitrate));
    ZRTGaCollectManager::collectBurnTarget(QStringLiteral("PlaybackMode"),
                                           QString::number(settings.dvdPlaybackMode));

    // 11. The job window runs modally while the inhibit is held; it is
    // released however the run ends.
    struct PowerSaveHold
    {
        // A reference to the member, so the same function is called on entry and on leaving.
        std::function<void(bool)>& powerSave;
        explicit PowerSaveHold(std::function<void(bool)>& fn)
            : powerSave(fn)
        {
            powerSave(false);
        }
        // Runs on both ways out below, and also when the job throws and the stack unwinds.
        ~PowerSaveHold() { powerSave(true); }
    } hold(m_powerSave);
    // A supplied runJob takes the place of the progress window, under the same hold.
    if (m_services.runJob) {
        m_services.runJob(settings, window());
        return;
    }
    // Declared after the hold, so the window is destroyed before power saving is turned back on.
    BurnProgressWndCtrl job(m_services.windowServices);
    job.setSettings(settings);
    job.runModal(window());
}

// Panels that were set from outside come first. The standard ones are made on first use and kept,
// so the returned reference outlives the call.
BurnViewCtrl::Panels& BurnViewCtrl::panels()
{
    if (m_panels)
        return *m_panels;
    if (!m_defaultPanels)
        m_defaultPanels = std::make_unique<Panels>();
    return *m_defaultPanels;
}

// The top-level window around the page, or the page itself while it has no parent; used as parent
// for the panels and the job.
QWidget* BurnViewCtrl::window() const
{
    return _bgView->window();
}
