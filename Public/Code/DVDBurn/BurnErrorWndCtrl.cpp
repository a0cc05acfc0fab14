/*
 * Builds the fixed-size window that tells of a failed burn, and runs it modally. The constructor
 * makes the labels and the button children of the dialog in m_window, which deletes them with
 * itself. runModal() blocks until the window closes; meanwhile a click on the button goes through
 * locateVolume() to the delegate.
 */
#include "BrennowCode/BurnErrorWndCtrl.h"

#include "BrennowCode/BurnProgressWndCtrl.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/ShellLook.h"
#include "Foundation/UIManager.h"

#include "Host/LocalizedString.h"

#include <QDialog>
#include <QLabel>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 220;

} // namespace

BurnErrorWndCtrl::BurnErrorWndCtrl(QObject* parent) : QObject(parent), m_window(std::make_unique<QDialog>())
{
    m_window->setObjectName(QStringLiteral("BurnErrorWnd"));
    m_window->setWindowTitle(Host::localizedString(QStringLiteral("Burning Failed.")));
    m_window->setFixedSize(kWidth, kHeight);
    ShellLook::paintDialog(m_window.get(), ShellLook::groundGrey);
    NSWindowCommon::zoomButtonHidden(m_window.get(), true);
    NSWindowCommon::miniButtonHidden(m_window.get(), true);

    m_imgIcon = new QLabel(m_window.get());
    m_imgIcon->setGeometry(20, 20, 48, 48);
    m_imgIcon->setPixmap(UIManager::sliceNamedInMain(QStringLiteral("id2-804_")));

    // The texts that name another system read as this one's (Localizable.strings); the keys stay.
    const QString message =
        QStringLiteral("%1\n%2\n%3\n")
            .arg(Host::localizedString(QStringLiteral("Burning Failed.")),
                 Host::localizedString(QStringLiteral("It seems like your dvd burner is not so compatible with your mac.")),
                 Host::localizedString(QStringLiteral("We suggest you try burning with mac.")));
    m_lblMessage = new QLabel(m_window.get());
    m_lblMessage->setObjectName(QStringLiteral("message"));
    m_lblMessage->setWordWrap(true);
    m_lblMessage->setTextFormat(Qt::RichText);
    // The text is escaped before its line breaks become tags; the other way round the tags would
    // show as text.
    m_lblMessage->setText(message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                          QStringLiteral("<b>%1</b>")
                              .arg(Host::localizedString(QStringLiteral(
                                       "Right click the iso mounted volume to burn to disc."))
                                       .toHtmlEscaped()));
    m_lblMessage->setGeometry(84, 16, kWidth - 104, 120);

    m_imgGuide = new QLabel(m_window.get());
    m_imgGuide->setGeometry(84, 136, 200, 60);

    m_btnLocate = new MGHoverButton(m_window.get());
    m_btnLocate->setObjectName(QStringLiteral("locate"));
    m_btnLocate->setPJButtonStyle(0);
    m_btnLocate->setTitle(Host::localizedString(QStringLiteral("Locate volume")));
    // The right edge falls at 310 + 130 = 440 and the bottom at 172 + 28 = 200, which leaves 20
    // pixels on both sides.
    m_btnLocate->setGeometry(kWidth - 20 - 130, kHeight - 48, 130, 28);
    connect(m_btnLocate, &QAbstractButton::clicked, this, &BurnErrorWndCtrl::locateVolume);
}

BurnErrorWndCtrl::~BurnErrorWndCtrl() = default;

// Returns 0 however the window was closed, so the result says nothing of what the user did.
int BurnErrorWndCtrl::runModal(QWidget* parent)
{
    if (parent)
        NSWindowCommon::moveToWindowCenter(m_window.get(), parent);
    m_window->raise();
    m_window->exec();
    return 0;
}

// Acts only when the delegate is a BurnProgressWndCtrl; for another type or no delegate the cast
// gives null and the click does nothing.
void BurnErrorWndCtrl::locateVolume()
{
    if (auto* job = qobject_cast<BurnProgressWndCtrl*>(m_delegate.data()))
        job->locateFileWithCtrl(this);
}
