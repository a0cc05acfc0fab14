/*
 * Keeps the computer awake during playback and styles menus with attributed titles. Staying awake
 * rests on two independent inhibits, one from the screen saver on the session bus and one from the
 * login manager on the system bus; Impl holds both, and enablePowerSave() takes or releases them
 * as a pair. The menu part turns item texts into attributed strings, stores them as properties on
 * the actions and matches the menu's palette.
 */
#include "Foundation/HXCommon.h"

#include "DesktopBus.h"

#include "Host/Bundle.h"
#include "Quillon/OY_Logger.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QMenu>
#include <QPalette>

namespace {

const QString kReason = QStringLiteral("Player is in playback.");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Inhibit calls are answered at once by a running service; do not hang the
// window on one that is stuck.
constexpr int kCallTimeoutMs = 5000;

// The name shown to the user as the holder of the inhibit; the bundle's name comes first, Qt's
// application name is the fallback.
QString applicationName()
{
    const QString name = Host::Bundle::mainBundle().infoString(QStringLiteral("MainMenuDisplayName"));
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

} // namespace

struct HXCommon::Impl
{
    // The screen saver's cookie while its inhibit is held.
    std::optional<uint> screenSaverCookie;
    // The login manager keeps its inhibit while this descriptor is open.
    QDBusUnixFileDescriptor sleepInhibitor;

    // One of the two is enough to count as held, so a system with just one of the services still
    // works.
    bool isHeld() const { return screenSaverCookie.has_value() || sleepInhibitor.isValid(); }

    // Asks both services, each with its own timeout, so a stuck pair can block the caller for
    // about 10 seconds. Call it only while nothing is held: a second cookie would overwrite the
    // first, which could then no longer be given back.
    void take()
    {
        const QString who = applicationName();
        QDBusConnection session = DesktopBus::sessionBus();
        if (DesktopBus::hasService(session, kScreenSaverService)) {
            const QDBusMessage reply =
                session.call(QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                            kScreenSaverService, QStringLiteral("Inhibit"))
                                 << who << kReason,
                             QDBus::Block, kCallTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                screenSaverCookie = reply.arguments().constFirst().toUInt();
        }
        QDBusConnection system = DesktopBus::systemBus();
        if (system.isConnected()) {
            const QDBusMessage reply =
                system.call(DesktopBus::loginManagerCall(QStringLiteral("Inhibit"))
                                << QStringLiteral("idle:sleep") << who << kReason << QStringLiteral("block"),
                            QDBus::Block, kCallTimeoutMs);
            // The reply carries a descriptor, not a cookie. On an error reply the member stays
            // invalid, and isHeld() then depends on the cookie alone.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                sleepInhibitor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        }
        if (!isHeld())
            OY_Logger::share().logError(QStringLiteral("Can't disable powersave"));
    }

    void release()
    {
        if (screenSaverCookie && QCoreApplication::instance()) {
            // Past the application's end the bus is going; the screen saver
            // drops the inhibits of a client that leaves the bus.
            DesktopBus::sessionBus().call(
                QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                               QStringLiteral("UnInhibit"))
                    << *screenSaverCookie,
                QDBus::Block, kCallTimeoutMs);
        }
        // Cleared whatever the service answered, so isHeld() is false afterwards and the next
        // take() starts afresh.
        screenSaverCookie.reset();
        sleepInhibitor = QDBusUnixFileDescriptor(); // closes our copy: the inhibit ends
    }
};

HXCommon& HXCommon::share()
{
    static HXCommon instance;
    return instance;
}

HXCommon::HXCommon() : d(std::make_unique<Impl>())
{}

// The shared instance is destroyed at process exit, possibly after the application object;
// release() allows for that by skipping the bus call.
HXCommon::~HXCommon()
{
    if (d->isHeld())
        d->release();
}

// False takes the inhibits and true gives them back. Calls don't nest: after two calls with false,
// a single true releases everything. If taking failed, the next call with false tries again.
void HXCommon::enablePowerSave(bool enable)
{
    if (enable) {
        if (d->isHeld())
            d->release();
    } else if (!d->isHeld()) {
        d->take();
    }
}

void HXCommon::setMenu(QMenu* menu, const QColor& backgroundColor, Qt::Alignment alignment)
{
    styleMenu(menu, backgroundColor, std::nullopt, alignment);
}

void HXCommon::setMenu(QMenu* menu, const QColor& backgroundColor, const QFont& titleFont,
                       Qt::Alignment alignment)
{
    styleMenu(menu, backgroundColor, titleFont, alignment);
}

// Shared by both setMenu() overloads. The colour ends up as the text colour of the items and the
// menu. Without a font the items keep theirs. It covers the actions present now, so call it again
// after adding items; submenus are not entered.
void HXCommon::styleMenu(QMenu* menu, const QColor& color, const std::optional<QFont>& font,
                         Qt::Alignment alignment)
{
    if (!menu)
        return;
    const ParagraphStyle paragraph{alignment, true};
    for (QAction* item : menu->actions()) {
        if (font)
            item->setFont(*font);
        const NSAttributedString title = font
                                             ? attributedStringWithText(item->text(), *font, color, paragraph)
                                             : attributedStringWithText(item->text(), color, paragraph);
        // Stored as a dynamic property beside the plain text, which stays unchanged for code that
        // reads text().
        item->setProperty(attributedTitleProperty, QVariant::fromValue(title));
    }
    QPalette palette = menu->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    menu->setPalette(palette);
}

NSAttributedString HXCommon::attributedStringWithText(const QString& text, const QColor& textColor,
                                                      const std::optional<ParagraphStyle>& paragraphStyle)
{
    TextAttributes attributes;
    // An invalid colour leaves the foreground attribute unset instead of storing a meaningless
    // colour.
    if (textColor.isValid())
        attributes.foregroundColor = textColor;
    if (paragraphStyle) {
        attributes.alignment = paragraphStyle->alignment;
        attributes.truncateTail = paragraphStyle->truncateTail;
    }
    return NSAttributedString(text, attributes);
}

// Builds on the overload without a font and then adds the font, so colour and paragraph are
// handled in one place.
NSAttributedString HXCommon::attributedStringWithText(const QString& text, const QFont& tiltFont,
                                                      const QColor& textColor,
                                                      const std::optional<ParagraphStyle>& paragraphStyle)
{
    NSAttributedString result = attributedStringWithText(text, textColor, paragraphStyle);
    TextAttributes font;
    font.font = tiltFont;
    result.addAttributes(font);
    return result;
}

QColor HXCommon::CGColorCreateDeviceRGBFromNSColor(const QColor& color)
{
    // Converts colours given in another model, such as HSV or CMYK, to RGB; an invalid colour
    // stays invalid.
    return color.toRgb();
}
