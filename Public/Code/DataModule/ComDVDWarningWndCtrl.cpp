/*
 * Shows a modal notice about personal use of loaded content, with a check box and an OK button.
 * The constructor builds the window and then calls windowDidLoad() to fill in the texts, so the
 * widgets must exist by then. runModal() blocks until the window closes, and the button, Escape
 * and the close button all lead to pressOK(), which records the confirmation and ends the modal
 * loop.
 */
#include "BrennowCode/ComDVDWarningWndCtrl.h"

#include "Foundation/ShellLook.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/NSWindow+Common.h"

#include "Host/LocalizedString.h"

#include <QDialog>
#include <QLabel>

#include <functional>

namespace {

constexpr int kWarningWidth = 440;
constexpr int kWarningHeight = 156;

// Escape and the close button confirm the notice as OK does.
class NoticeWindow : public QDialog
{
public:
    std::function<void()> onClose;

    // QDialog's close event ends here too.
    void reject() override { onClose(); }
};

QFont noticeFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

ComDVDWarningWndCtrl::ComDVDWarningWndCtrl(QObject* parent) : QObject(parent)
{
    auto window = std::make_unique<NoticeWindow>();
    // Set before the move, while the pointer still has the NoticeWindow type. Capturing this is
    // fine because the window belongs to this object.
    window->onClose = [this] { pressOK(); };
    m_window = std::move(window);
    m_window->setObjectName(QStringLiteral("CommercialDVDNoticeWnd"));
    m_window->setWindowTitle(Host::localizedString(QStringLiteral("Notice")));
    m_window->resize(kWarningWidth, kWarningHeight);
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, ShellLook::groundGrey);
    palette.setColor(QPalette::WindowText, ShellLook::textGrey);
    m_window->setPalette(palette);

    m_lblMsg = new QLabel(m_window.get());
    m_lblMsg->setObjectName(QStringLiteral("message"));
    m_lblMsg->setWordWrap(true);
    m_lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblMsg->setFont(noticeFont(12));
    m_lblMsg->setGeometry(24, 20, kWarningWidth - 48, 76);

    m_chkbDontShow = new MGCheckButton(m_window.get());
    m_chkbDontShow->setObjectName(QStringLiteral("dontShow"));
    m_chkbDontShow->setFont(noticeFont(12));
    // Starts at y 108 and is 24 high, so its centre is at 120, the same as that of the 28 high OK
    // button starting at 106. The message above ends at 96.
    m_chkbDontShow->setGeometry(24, kWarningHeight - 48, 240, 24);

    m_btnOK = new MGHoverButton(m_window.get());
    m_btnOK->setObjectName(QStringLiteral("ok"));
    m_btnOK->setPJButtonStyle(1);
    m_btnOK->setGeometry(kWarningWidth - 24 - 96, kWarningHeight - 50, 96, 28);
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QAbstractButton::clicked, this, &ComDVDWarningWndCtrl::pressOK);
    QWidget::setTabOrder(m_chkbDontShow, m_btnOK);

    windowDidLoad();
}

ComDVDWarningWndCtrl::~ComDVDWarningWndCtrl() = default;

void ComDVDWarningWndCtrl::windowDidLoad()
{
    NSWindowCommon::zoomButtonHidden(m_window.get(), true);
    NSWindowCommon::miniButtonHidden(m_window.get(), true);
    m_lblMsg->setText(Host::localizedString(QStringLiteral(
        "The content obtained by you with this software shall only be used for personal purposes "
        "instead of commercial purposes, nor shall it be shared with your family members or "
        "friends or otherwise redistributed.")));
    m_btnOK->setTitle(Host::localizedString(QStringLiteral("OK")));
    m_chkbDontShow->setText(Host::localizedString(QStringLiteral("Don't show again")));
    m_chkbDontShow->setTextColor(QColor(225, 225, 225));
}

// The flag is cleared on each run, so the same window can be shown again. Without a parent the
// window is not centred by this code. The result is the 1 given to done() by pressOK().
int ComDVDWarningWndCtrl::runModal(QWidget* parent)
{
    m_hasPressedOK = false;
    if (parent)
        NSWindowCommon::moveToWindowCenter(m_window.get(), parent);
    return m_window->exec();
}

void ComDVDWarningWndCtrl::pressOK()
{
    // Set before done(), so the flag is already true when exec() returns to the caller.
    m_hasPressedOK = true;
    m_window->done(1);
}
