/*
 * Presents an application-modal notice about new templates, with a button that opens a web page
 * when the bundle names a usable one. The constructor builds the window, fills in its texts and
 * then applies the link, which decides whether the button and its row appear. A caller asks
 * shouldShow() before runModal(), and that question already records the catalogue version as
 * shown. runModal() blocks until the button or a close request ends the dialog, and both routes
 * finish in done(0).
 */
#include "BrennowCode/PremiumTemplateWndCtrl.h"

#include "BrennowCode/TemplateManager.h"

#include "Foundation/CommonFunUI.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/ShellLook.h"

#include "Quillon/OY_Logger.h"

#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QUrl>

namespace {

constexpr int kPremiumNewsWidth = 400;
constexpr int kPremiumNewsHeight = 124;
// The note ends at y = 24 + 40 = 64, and a bottom margin of 20 makes 84.
constexpr int kPremiumNoteOnlyHeight = 84; // without Learn More
constexpr int kPremiumMoreWidth = 100;
constexpr int kPremiumMoreHeight = 28;
const QString kPremiumShownVersionKey = QStringLiteral("PremiumTemplateShownVersion");

// Escape and the close button end here too.
class PremiumNewsWindow : public QDialog
{
public:
    std::function<void()> onClose;
    // onClose must be set before the dialog can be dismissed, since calling an empty std::function
    // throws. It has to end the dialog through done(); calling reject() from it would recurse.
    void reject() override { onClose(); }
};

// An empty string, an http address or an https address without a host gives false. setMoreLink()
// and clickMore() share this test, so the button shows under the same condition that lets the page
// open.
bool isPremiumPageAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

PremiumTemplateWndCtrl::PremiumTemplateWndCtrl(QObject* parent)
    : QObject(parent), m_opener([](const QString& address) { return CommonFunUI::openURL(address); })
{
    auto window = std::make_unique<PremiumNewsWindow>();
    window->onClose = [this] { windowWillClose(); };
    m_window = std::move(window);
    m_window->setObjectName(QStringLiteral("PremiumTemplateWnd"));
    m_window->setWindowTitle(Host::localizedString(QStringLiteral("New Templates")));
    m_window->setFixedSize(kPremiumNewsWidth, kPremiumNewsHeight);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, ShellLook::groundGrey);
    palette.setColor(QPalette::WindowText, ShellLook::textGrey);
    m_window->setPalette(palette);

    _lblNote = new QLabel(m_window.get());
    _lblNote->setObjectName(QStringLiteral("lblNote"));
    _lblNote->setWordWrap(true);
    _lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont note(QStringLiteral("DejaVu Sans"));
    note.setPixelSize(12);
    _lblNote->setFont(note);
    _lblNote->setGeometry(24, 24, kPremiumNewsWidth - 48, 40);

    _btnMore = new MGHoverButton(m_window.get());
    _btnMore->setObjectName(QStringLiteral("btnMore"));
    // Measured from the right and bottom edges: x = 400 - 24 - 100 = 276 and y = 124 - 20 - 28 =
    // 76, which leaves 12 pixels below the note.
    _btnMore->setGeometry(kPremiumNewsWidth - 24 - kPremiumMoreWidth,
                          kPremiumNewsHeight - 20 - kPremiumMoreHeight, kPremiumMoreWidth,
                          kPremiumMoreHeight);
    _btnMore->setDefault(true);
    connect(_btnMore, &QAbstractButton::clicked, this, &PremiumTemplateWndCtrl::clickMore);

    // Both widgets must exist by now, as the two calls below use them without a null check.
    awakeFromNib();
    setMoreLink(CommonFunUI::mainBundleInfoForKey(QStringLiteral("PremiumTemplate")).toString());
}

PremiumTemplateWndCtrl::~PremiumTemplateWndCtrl() = default;

void PremiumTemplateWndCtrl::awakeFromNib()
{
    _btnMore->setImageName(QStringLiteral("Premium"));
    _btnMore->setDrawMode(1);
    _btnMore->setNormalSliceName(QStringLiteral("Artboard-2-Copy-20_"));
    _btnMore->setHoverSliceName(QStringLiteral("Artboard-2-Copy-21_"));
    _btnMore->setDownSliceName(QStringLiteral("Artboard-2-Copy-22_"));
    _btnMore->setDisableSliceName(QStringLiteral("Artboard-2-Copy-23_"));
    _btnMore->setTitle(Host::localizedString(QStringLiteral("Learn More")));
    _btnMore->setTextColor(ShellLook::signalRed);
    _btnMore->setAccessibleName(Host::localizedString(QStringLiteral("Learn More")));
    _lblNote->setText(Host::localizedString(
        QStringLiteral("Good news: some new Japanese holiday style templates are released!")));
    NSWindowCommon::miniButtonHidden(m_window.get(), true);
    NSWindowCommon::zoomButtonHidden(m_window.get(), true);
}

void PremiumTemplateWndCtrl::setMoreLink(const QString& address)
{
    m_moreLink = address;
    // No page to open: the notice stands alone, without the button's row.
    const bool hasPage = isPremiumPageAddress(address);
    _btnMore->setVisible(hasPage);
    m_window->setFixedSize(kPremiumNewsWidth, hasPage ? kPremiumNewsHeight : kPremiumNoteOnlyHeight);
}

// The result is 0 however the dialog ends, so it does not tell a click from a close. With neither
// a parent nor a primary screen the window is not moved.
int PremiumTemplateWndCtrl::runModal(QWidget* parent)
{
    if (parent) {
        NSWindowCommon::moveToWindowCenter(m_window.get(), parent);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    return m_window->exec();
}

void PremiumTemplateWndCtrl::clickMore()
{
    if (isPremiumPageAddress(m_moreLink))
        m_opener(m_moreLink);
    else
        OY_Logger::share().logError(QStringLiteral("Learn More: %@ is not an https address"), m_moreLink);
    m_window->done(0);
}

void PremiumTemplateWndCtrl::windowWillClose()
{
    m_window->done(0);
}

// Answers true once per change of version: with "2" stored and "3" in the catalogue it stores "3"
// and returns true, and the next call returns false. A caller that gets true must show the notice
// then, or it is lost for that version. An empty version stores nothing.
bool PremiumTemplateWndCtrl::shouldShow(const TemplateManager& manager)
{
    const QString version = manager.extraCatalogueVersion();
    Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
    if (version.isEmpty() || defaults.stringForKey(kPremiumShownVersionKey) == version)
        return false;
    defaults.setString(version, kPremiumShownVersionKey);
    return true;
}
