/*
 * Builds the preferences dialog with a general and an update page, fills its controls from the
 * user defaults once, and stores the settings when the dialog is hidden. Ticks on the general page
 * go into member flags by their click handlers, and saving writes those flags. The consent box and
 * the update interval are read from their controls at that point. The decoder choice is also
 * stored at the moment it is clicked. After saving, a notification tells observers that the
 * preferences may have changed.
 */
#include "BrennowCode/PreferenceWndController.h"

#include "BrennowCode/QVComponentManager.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/ShellLook.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/NotificationCenter.h"
#include "Host/UserDefaults.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString prefsTr(const char* key)
{
    return Host::localizedString(QLatin1String(key));
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ShellLook::font(13, true));
    return label;
}

MGCheckButton* checkButton(const QString& title, const char* name, QWidget* parent)
{
    auto* button = new MGCheckButton(parent);
    button->setPJButtonStyle(3);
    button->setText(title);
    button->setObjectName(QLatin1String(name));
    button->setTextColor(ShellLook::textGrey);
    return button;
}

// The tag is the page number that the click handler hands to showCatalog. Auto-exclusion works
// among buttons with the same parent, so both tabs have to stay in one bar.
QPushButton* tabButton(const QString& title, int tag, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setProperty("tag", tag);
    button->setFlat(true);
    button->setFont(ShellLook::font(13));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 14px; }"
                                         "QPushButton:checked { color: %2; border-bottom: 2px solid %2; }")
                              .arg(ShellLook::textGrey.name(), ShellLook::accent.name()));
    return button;
}

// The order has to match the array of values in windowWillClose, which pairs the two by index.
constexpr const char* kBoolKeys[] = {"AutoShutdown", "RevealFinder", "AutoPlayFirst", "PlaySequence", "PlayMute"};

} // namespace

bool PreferenceWndController::updatesOffered()
{
    return !QVComponentManager::disableCheckUpdateModule(QVComponentManager::Switches::fromInfoPlist());
}

// An analytics host that is missing or only blanks counts as none, and then the consent box is not
// made at all.
bool PreferenceWndController::analyticsOffered()
{
    return !Host::Bundle::mainBundle().infoString(QStringLiteral("AnalyticsHost")).trimmed().isEmpty();
}

// Without given defaults the dialog works on the standard ones. The order matters: controls are
// made first, then set from the stored values, and the window is sized last.
PreferenceWndController::PreferenceWndController(QWidget* parent, Host::UserDefaults* defaults)
    : QDialog(parent), defaults_(defaults ? *defaults : Host::UserDefaults::standardUserDefaults())
{
    setObjectName(QStringLiteral("preferencesWindow"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ShellLook::paintDialog(this);
    setFont(ShellLook::font(12));

    // localize
    setWindowTitle(prefsTr("Preferences"));
    generalTab_ = tabButton(prefsTr("General"), 0, this);
    generalTab_->setObjectName(QStringLiteral("generalTab"));
    updateTab_ = tabButton(prefsTr("Update"), 1, this);
    updateTab_->setObjectName(QStringLiteral("updateTab"));
    for (QPushButton* tab : {generalTab_, updateTab_})
        connect(tab, &QPushButton::clicked, this, [this, tab] { showCatalog(tab->property("tag").toInt()); });

    // Made without a parent; the page stack takes ownership when the page is added to it further
    // down.
    generalView_ = new QWidget;
    generalView_->setObjectName(QStringLiteral("generalView"));
    auto* general = new QVBoxLayout(generalView_);
    general->setContentsMargins(28, 18, 28, 22);
    general->setSpacing(8);
    general->addWidget(heading(prefsTr("When all the tasks are completed:"), generalView_));
    _btnShutdown = checkButton(prefsTr("Shut down the computer"), "btnShutdown", generalView_);
    _btnReveal = checkButton(prefsTr("Reveal the output file in the Finder"), "btnReveal", generalView_);
    general->addWidget(_btnShutdown);
    general->addWidget(_btnReveal);
    general->addSpacing(8);
    general->addWidget(heading(prefsTr("DVD:"), generalView_));
    _btnAutoPlay =
        checkButton(prefsTr("Automatically play first movie when disc is inserted"), "btnAutoPlay", generalView_);
    _btnSequencePlay = checkButton(prefsTr("Play movies in sequence  without returning to the main menu"),
                                   "btnSequencePlay", generalView_);
    general->addWidget(_btnAutoPlay);
    general->addWidget(_btnSequencePlay);
    // When this is skipped there is no consent box, so code that uses consentBtn_ tests it first.
    if (analyticsOffered()) {
        general->addSpacing(8);
        general->addWidget(heading(prefsTr("Privacy:"), generalView_));
        consentBtn_ = checkButton(prefsTr("Send anonymous usage statistics"), "btnAnalyticsConsent", generalView_);
        general->addWidget(consentBtn_);
    }
    general->addStretch();

    updateView_ = new QWidget;
    updateView_->setObjectName(QStringLiteral("updateView"));
    auto* update = new QVBoxLayout(updateView_);
    update->setContentsMargins(28, 18, 28, 22);
    update->setSpacing(8);
    auto* lblCheckUpdate = heading(prefsTr("Check for upgrades automatically:"), updateView_);
    autoUpdatePopupBtn_ = new QComboBox(updateView_);
    autoUpdatePopupBtn_->setObjectName(QStringLiteral("autoUpdatePopupBtn"));
    autoUpdatePopupBtn_->setAccessibleName(prefsTr("Check for upgrades automatically:"));
    auto* row = new QHBoxLayout;
    row->addWidget(lblCheckUpdate);
    row->addWidget(autoUpdatePopupBtn_);
    row->addStretch();
    update->addLayout(row);
    update->addSpacing(8);
    useOldAvdecModeBtn_ = checkButton(prefsTr("Use the compatible video decoder"), "useOldAvdecModeBtn", updateView_);
    update->addWidget(useOldAvdecModeBtn_);
    txtDecodeTip_ = new QLabel(prefsTr("This setting will only take effect after relaunching app."), updateView_);
    txtDecodeTip_->setObjectName(QStringLiteral("txtDecodeTip"));
    QPalette tip = txtDecodeTip_->palette();
    tip.setColor(QPalette::WindowText, ShellLook::coral);
    txtDecodeTip_->setPalette(tip);
    update->addWidget(txtDecodeTip_);
    update->addStretch();

    pages_ = new QStackedWidget(this);
    pages_->addWidget(generalView_);
    pages_->addWidget(updateView_);
    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, ShellLook::groundGrey);
    bar->setPalette(barPalette);
    auto* tabs = new QHBoxLayout(bar);
    tabs->setContentsMargins(16, 6, 16, 0);
    // Adding the tabs to this layout makes the bar their parent in place of the dialog.
    // setWindowContentView relies on that to find the bar.
    tabs->addWidget(generalTab_);
    tabs->addWidget(updateTab_);
    tabs->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pages_, 1);

    // The settings, read once.
    autoShutdown = defaults_.boolForKey(QStringLiteral("AutoShutdown"));
    revealFinder = defaults_.boolForKey(QStringLiteral("RevealFinder"));
    autoPlayFirst = defaults_.boolForKey(QStringLiteral("AutoPlayFirst"));
    playSequence = defaults_.boolForKey(QStringLiteral("PlaySequence"));
    // The mute flag, the duration and the check interval have no control in this dialog. They are
    // loaded with the rest because closing writes them back.
    playMute = defaults_.boolForKey(QStringLiteral("PlayMute"));
    duration = defaults_.integerForKey(QStringLiteral("Duration"));
    checkInterval = defaults_.integerForKey(QStringLiteral("CheckInterval"));
    _btnShutdown->setState(autoShutdown);
    _btnReveal->setState(revealFinder);
    _btnAutoPlay->setState(autoPlayFirst);
    _btnSequencePlay->setState(playSequence);
    // The handlers keep the flags in step with the boxes, since closing saves the flags and does
    // not look at these four boxes.
    connect(_btnShutdown, &MGCheckButton::clicked, this, [this] { autoShutdown = _btnShutdown->state() == 1; });
    connect(_btnReveal, &MGCheckButton::clicked, this, [this] { revealFinder = _btnReveal->state() == 1; });
    connect(_btnAutoPlay, &MGCheckButton::clicked, this, [this] { autoPlayFirst = _btnAutoPlay->state() == 1; });
    connect(_btnSequencePlay, &MGCheckButton::clicked, this,
            [this] { playSequence = _btnSequencePlay->state() == 1; });
    if (consentBtn_)
        consentBtn_->setState(defaults_.boolForKey(QStringLiteral("AnalyticsConsent")));

    // Each title carries its tag as item data. The tag is what gets stored, so the entries can be
    // reordered without changing the meaning of a saved setting.
    const struct
    {
        const char* title;
        int tag;
    } items[] = {{"Every Day", EveryDay}, {"Every Week", EveryWeek}, {"Every Month", EveryMonth}, {"Never", Never}};
    for (const auto& item : items)
        autoUpdatePopupBtn_->addItem(prefsTr(item.title), item.tag);
    // A tag outside the table selects nothing, as a pop-up would.
    autoUpdatePopupBtn_->setCurrentIndex(
        autoUpdatePopupBtn_->findData(int(defaults_.integerForKey(QStringLiteral("GeneralCheckForUpdata")))));

    // Only the tab is hidden. The page and its controls still exist, and their settings are still
    // saved on closing.
    updateTab_->setVisible(updatesOffered());

    // The tip about relaunching shows only while the box is ticked, here as well as after each
    // click.
    useOldAvdecModeBtn_->setState(defaults_.boolForKey(QStringLiteral("useOldavdec")));
    txtDecodeTip_->setVisible(useOldAvdecModeBtn_->state() == 1);
    connect(useOldAvdecModeBtn_, &MGCheckButton::clicked, this, &PreferenceWndController::decodeModeChange);

    // Comes last because the window's size is taken from the finished page and tab bar.
    setWindowContentView(generalView_);
}

PreferenceWndController::~PreferenceWndController() = default;

// Asks whether the tab was hidden explicitly. isVisible would also be false whenever the dialog
// itself is not on screen.
bool PreferenceWndController::isUpdateTabShown() const
{
    return !updateTab_->isHidden();
}

bool PreferenceWndController::isConsentShown() const
{
    return consentBtn_ != nullptr;
}

int PreferenceWndController::currentCatalog() const
{
    return pages_->currentWidget() == updateView_ ? 1 : 0;
}

// Checks the tab as well as changing the page, so it works for calls from code and not just for
// clicks. Tags other than 0 and 1 change nothing.
void PreferenceWndController::showCatalog(int tag)
{
    if (tag == 0) {
        generalTab_->setChecked(true);
        setWindowContentView(generalView_);
    } else if (tag == 1) {
        updateTab_->setChecked(true);
        setWindowContentView(updateView_);
    }
}

void PreferenceWndController::setWindowContentView(QWidget* view)
{
    // The window takes the page's size; its top edge stays where it is.
    pages_->setCurrentWidget(view);
    // The constructor calls this method directly, without showCatalog, so the first tab gets its
    // check here.
    if (view == generalView_)
        generalTab_->setChecked(true);
    // Pages are at least 460 wide, while the 0 leaves the height alone. A page hint of 420 by 300
    // with a bar 36 high gives a window of 460 by 336.
    const QSize page = view->sizeHint().expandedTo(QSize(460, 0));
    const int bar = generalTab_->parentWidget()->sizeHint().height();
    setFixedSize(page.width(), page.height() + bar);
}

// Stores the choice as soon as it is clicked instead of waiting for the dialog to close, and shows
// or hides the tip to match.
void PreferenceWndController::decodeModeChange()
{
    const bool on = useOldAvdecModeBtn_->state() == 1;
    defaults_.setBool(on, QStringLiteral("useOldavdec"));
    txtDecodeTip_->setVisible(on);
}

void PreferenceWndController::windowWillClose()
{
    // Same order as kBoolKeys; a new flag needs an entry at the same place in both and a larger
    // loop count.
    const bool values[] = {autoShutdown, revealFinder, autoPlayFirst, playSequence, playMute};
    for (int i = 0; i < 5; ++i)
        defaults_.setBool(values[i], QLatin1String(kBoolKeys[i]));
    // With nothing selected, as after an unknown stored tag, the data is invalid. Skipping the
    // write then leaves the stored value as it was.
    const QVariant tag = autoUpdatePopupBtn_->currentData();
    if (tag.isValid())
        defaults_.setInteger(tag.toInt(), QStringLiteral("GeneralCheckForUpdata"));
    defaults_.setInteger(duration, QStringLiteral("Duration"));
    defaults_.setInteger(checkInterval, QStringLiteral("CheckInterval"));
    // Without a consent box the stored consent is left untouched rather than overwritten with
    // false.
    if (consentBtn_)
        defaults_.setBool(consentBtn_->state() == 1, QStringLiteral("AnalyticsConsent"));
    defaults_.synchronize();
    defaults_.setBool(useOldAvdecModeBtn_->state() == 1, QStringLiteral("useOldavdec"));
    // Posted after all values are set, so an observer that reads the defaults in response gets the
    // new ones.
    Host::NotificationCenter::defaultCenter().post(QStringLiteral("PreferDictionary"));
}

// Runs for a close button, an accept or reject, and a plain hide alike. A spontaneous hide comes
// from the window system, for example on minimising, and does not count as closing, so nothing is
// saved then.
void PreferenceWndController::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        windowWillClose();
}
