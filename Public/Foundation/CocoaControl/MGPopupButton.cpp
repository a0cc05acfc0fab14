/*
 * Paints a button from a three-part background, an icon and a title, picking pictures by a
 * highlight and a pressed flag. Mouse presses and releases are handled here without the base
 * class, so this code also decides when clicked is emitted. A release in the strip at the right
 * edge can call a popup action instead. Layout is computed with y pointing up and flipped just
 * before drawing.
 */
#include "Foundation/MGPopupButton.h"

#include "TitleText.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/UIManager.h"
#include "Host/Geometry.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Width of the strip at the right edge where a release may run the popup action.
constexpr double kArrowZone = 30;

} // namespace

MGPopupButton::MGPopupButton(QWidget* parent)
    : QPushButton(parent)
{
    initDefaultImages(true, true);
}

void MGPopupButton::initDefaultImages(bool showArrow, bool showIcon)
{
    m_isHighlight = false;
    m_isPressed = false;
    m_bgImages.clear();
    m_iconImageName = QStringLiteral("MainSlice");
    m_normalIconName = showIcon ? QStringLiteral("Slice-picture-72_") : QString();
    m_highlightIconName = m_normalIconName;
    m_downIconName = showIcon ? QStringLiteral("Slice-picture-74_") : QString();
    // currentBgImage reads the list in threes, so this order fixes which pictures belong to
    // normal, highlighted and pressed.
    for (const char* slice : {"Slice-picture-296_", "Slice-picture-298_", "Slice-picture-300_"}) {
        const QImage picture = UIManager::sliceNamedInMain(QLatin1String(slice)).toImage();
        m_bgImages += UIManager::cropThreePartImages(picture, 2, 1, showArrow ? 0 : 4);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    // Clearing the title makes syncTitle rebuild it with the new font; a colour set earlier goes
    // with it.
    m_title = {};
    update();
}

void MGPopupButton::changeShowArrow(bool showArrow, bool showIcon)
{
    m_bgImages.clear();
    initDefaultImages(showArrow, showIcon);
}

void MGPopupButton::syncTitle()
{
    // Rebuilds only when the text differs, so a colour from changeTextColor survives repaints.
    if (m_title.string() != text()) {
        TextAttributes attributes;
        attributes.font = font();
        m_title = NSAttributedString(text(), attributes);
    }
}

void MGPopupButton::changeTextColor(const QColor& color)
{
    // Brings the title up to date first, or the colour would land on the old text and be lost at
    // the next rebuild.
    syncTitle();
    if (!color.isValid() || m_title.isEmpty())
        return;
    TextAttributes attributes;
    attributes.foregroundColor = color;
    m_title.addAttributes(attributes);
    update();
}

QPixmap MGPopupButton::currentIconImage() const
{
    // Highlight is tested first, but the mouse handlers never leave both flags set.
    const QString& name = m_isHighlight ? m_highlightIconName : m_isPressed ? m_downIconName : m_normalIconName;
    if (name.isEmpty() || m_iconImageName.isEmpty())
        return {};
    return UIManager::sliceNamed(name, m_iconImageName);
}

QList<QImage> MGPopupButton::currentBgImage() const
{
    if (m_bgImages.size() < 3)
        return {};
    qsizetype first = 0;
    if (isEnabled() && m_isHighlight)
        first = 3;
    else if (isEnabled() && m_isPressed)
        first = 6;
    // A state without its own three pieces uses the normal ones: with six images, pressed needs
    // nine and falls back to index 0.
    if (m_bgImages.size() < first + 3)
        first = 0;
    return m_bgImages.mid(first, 3);
}

void MGPopupButton::paintEvent(QPaintEvent*)
{
    const QList<QImage> pieces = currentBgImage();
    // Without a full background nothing is painted, neither icon nor title.
    if (pieces.size() < 3)
        return;
    syncTitle();
    const double w = width();
    const double h = height();
    QPainter painter(this);
    auto sizeOf = [](const QImage& image) { return image.deviceIndependentSize(); };
    auto draw = [&](const QImage& image, const QRectF& upRect) {
        painter.drawImage(Host::flipRect(upRect, h), image, QRectF(image.rect()));
    };
    const QSizeF left = sizeOf(pieces[0]);
    const QSizeF middle = sizeOf(pieces[1]);
    const QSizeF right = sizeOf(pieces[2]);
    draw(pieces[0], QRectF(QPointF(0, 0), left));
    // The end pieces keep their size and the middle stretches: at width 100 with ends of 5 and 25
    // it covers 70 from x 5. With y up, all three sit on the bottom edge.
    draw(pieces[1], QRectF(left.width(), 0, w - left.width() - right.width(), middle.height()));
    draw(pieces[2], QRectF(QPointF(w - right.width(), 0), right));
    const QPixmap icon = currentIconImage();
    double titleX = 10;
    if (!icon.isNull()) {
        const QSizeF size = icon.deviceIndependentSize();
        const QRectF iconRect(10, (h - size.height()) / 2, size.width(), size.height());
        painter.drawPixmap(Host::flipRect(iconRect, h), icon, QRectF(icon.rect()));
        // Leaves 10 before and 10 after the icon, so a 16 wide icon puts the title at 36; without
        // an icon it starts at 10.
        titleX = 20 + size.width();
    }
    const QSizeF title = TitleText::size(m_title, font());
    const QRectF titleRect(titleX, (h - title.height()) / 2, title.width(), title.height());
    TitleText::draw(painter, m_title, Host::flipRect(titleRect, h), font(), CellDrawing::controlTextColor(),
                    false);
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void MGPopupButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (!isEnabled())
        return;
    m_isHighlight = true;
    m_isPressed = false;
    update();
}

void MGPopupButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (!isEnabled())
        return;
    m_isHighlight = false;
    m_isPressed = false;
    update();
}

// The base handler is not called, so QPushButton never goes down from the mouse and sends no click
// of its own; mouseReleaseEvent emits it.
void MGPopupButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    m_isPressed = true;
    m_isHighlight = false;
    update();
}

// Left empty so that moving with the button held changes neither the flags nor the base class's
// down state.
void MGPopupButton::mouseMoveEvent(QMouseEvent*)
{
}

void MGPopupButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    m_isPressed = false;
    m_isHighlight = false;
    const QPointF point = Host::flipPoint(event->position(), height()); // y up
    // Releasing outside the button cancels the click.
    if (!QRectF(0, 0, width(), height()).contains(point))
        return;
    // Worked out at each release because it depends on the current size: a 120 wide button gives x
    // from 90 to 120.
    m_popupRect = QRectF(width() - kArrowZone, 0, kArrowZone, height());
    // Having a target is having a receiver of clicked.
    const bool hasTarget = isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked));
    // The popup action needs a release in the strip, a receiver of clicked and an action; if one
    // is lacking, the release is an ordinary click.
    if (m_popupRect.contains(point) && hasTarget && m_popupAction) {
        // Without a pop target the release is still used up here and clicked is not emitted.
        if (m_popTarget)
            m_popupAction(this);
        return;
    }
    emit clicked(false);
    update();
}
