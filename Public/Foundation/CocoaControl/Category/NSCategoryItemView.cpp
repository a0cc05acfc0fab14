/*
 * Draws one category row: a ground when selected, an icon, a label, a turning indicator and a
 * count badge, in that order. Two animations feed paintEvent through m_rotationAngle and
 * m_badgeFontSize, and m_selected picks the pictures and colours. The frame helpers work in y-up
 * numbers, and their users mirror the result. The indicator and the badge respond only when
 * m_hasLayers is set, as the constructor with a label does.
 */
#include "Foundation/NSCategoryItemView.h"

#include "Foundation/ImageFunctions.h"

#include "Foundation/CellDrawing.h"

#include "Host/Geometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Shared by measuring and drawing, so the text wraps the same way in both.
constexpr int labelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QSizeF sizeOf(const QPixmap& picture)
{
    return picture.isNull() ? QSizeF() : picture.deviceIndependentSize();
}

} // namespace

NSCategoryItemView::NSCategoryItemView(QWidget* parent) : QWidget(parent) {}

NSCategoryItemView::NSCategoryItemView(const QString& label, QWidget* parent) : QWidget(parent), m_hasLayers(true)
{
    setLabel(label);
    // One turn a second, endlessly, while the indicator shows.
    m_rotation = new QVariantAnimation(this);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(1000);
    m_rotation->setLoopCount(-1);
    // Each step repaints only the area around the indicator, not the whole row.
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_rotationAngle = value.toDouble();
        // The turned square reaches past its frame by up to a fifth.
        update(Host::flipRect(rotationFrame(), height()).toAlignedRect().adjusted(-4, -4, 4, 4));
    });
}

NSCategoryItemView::~NSCategoryItemView() = default;

void NSCategoryItemView::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void NSCategoryItemView::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QString NSCategoryItemView::recordNumberBgImage() const
{
    // Selection wins over the colour, so a yellow record background matters only while the row is
    // not selected.
    if (m_selected)
        return QStringLiteral("RecordCountBgs");
    return m_recordBackgorundColor == QColor(Qt::yellow) ? QStringLiteral("RecordCountBgDisable")
                                                          : QStringLiteral("RecordCountBg");
}

QString NSCategoryItemView::rotationImage() const
{
    return m_selected ? QStringLiteral("refresh") : QStringLiteral("rotation");
}

QColor NSCategoryItemView::badgeTextColor() const
{
    return m_selected ? QColor::fromRgbF(0.2196f, 0.4471f, 0.749f) : QColor(Qt::white);
}

// Zero hides the badge. 999 is shown as digits, 1000 and above as three dots. Each non-zero call
// starts the pulse again, even with the same count.
void NSCategoryItemView::setNumber(unsigned count)
{
    if (!m_hasLayers)
        return;
    if (count == 0) {
        m_badgeVisible = false;
        update();
        return;
    }
    m_badgeVisible = true;
    m_badgeText = count > 999 ? QStringLiteral("...") : QString::number(count);
    // Ends a pulse still under way, so that two do not write the font size at once.
    if (m_fontSize)
        m_fontSize->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(500); // 0.25 s each way
    animation->setStartValue(12.0);
    // The size rises from 12 to 15 and falls back evenly, passing 13.5 at 125 ms.
    animation->setKeyValueAt(0.5, 15.0);
    animation->setEndValue(12.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_badgeFontSize = value.toDouble();
        update();
    });
    // The animation deletes itself once stopped, so a pulse cut short also brings the size back to
    // 12.
    connect(animation, &QObject::destroyed, this, [this] {
        m_badgeFontSize = 12;
        update();
    });
    m_fontSize = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void NSCategoryItemView::showRotationAnimation(bool show)
{
    // m_rotation is created only in the constructor with a label, so this test must come before
    // its use.
    if (!m_hasLayers)
        return;
    m_rotationVisible = show;
    // Calling this again while the indicator turns does not restart it, because start() does
    // nothing on a running animation.
    if (show)
        m_rotation->start();
    else
        m_rotation->stop();
    update();
}

QRectF NSCategoryItemView::rotationFrame() const
{
    const QSizeF size = sizeOf(imageNamed(rotationImage()));
    // The left edge stays 65 from the right side whatever the picture's width: x 135 in a row 200
    // wide.
    return {width() - 65.0, (height() - size.height()) / 2, size.width(), size.height()};
}

QRectF NSCategoryItemView::badgeFrame() const
{
    const QSizeF size = sizeOf(imageNamed(recordNumberBgImage()));
    // Here the right edge is fixed, 15 in from the side: a badge 30 wide in a 200-wide row starts
    // at x 155.
    return {width() - 15.0 - size.width(), (height() - size.height()) / 2, size.width(), size.height()};
}

QRectF NSCategoryItemView::badgeTextFrame() const
{
    const QRectF badge = badgeFrame();
    // Taking 4 off the top in y-up numbers lowers the centred text by 2: in a badge 20 high its
    // middle is 8 above the bottom, not 10.
    return {badge.x(), badge.y(), badge.width(), std::max(0.0, badge.height() - 4)};
}

QPixmap NSCategoryItemView::currentIcon() const
{
    return m_selected ? m_icon4Selected : m_icon4Normal;
}

double NSCategoryItemView::labelWidth() const
{
    // A 200-wide row with a 20-wide icon leaves 150 for the label.
    return width() - sizeOf(currentIcon()).width() - 30;
}

QRectF NSCategoryItemView::labelRect(double textHeight) const
{
    // The text starts at x 50 whatever the icon's width, and its block is centred vertically.
    return {50, (height() - textHeight) / 2, labelWidth(), textHeight};
}

QFont NSCategoryItemView::labelFont() const
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(m_selected);
    return font;
}

void NSCategoryItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double h = height();

    if (m_selected) {
        const QPixmap ground = imageNamed(QStringLiteral("menu_over"));
        if (!ground.isNull())
            painter.drawPixmap(rect(), ground);
    }
    const QPixmap icon = currentIcon();
    if (!icon.isNull()) {
        const QSizeF size = sizeOf(icon);
        painter.drawPixmap(Host::flipRect(QRectF(QPointF(15, (h - size.height()) / 2), size), h).topLeft(), icon);
    }
    if (!m_label.isEmpty()) {
        const QFont font = labelFont();
        const QFontMetricsF metrics(font);
        // The wrapped text is measured first so the block can be centred, and capped at the row's
        // height: text 14 high in a row of 40 starts at y 13. A row too narrow for text measures
        // with width 0, not a negative one.
        const double textHeight = std::min(
            h, metrics.boundingRect(QRectF(0, 0, std::max(0.0, labelWidth()), h), labelFlags, m_label).height());
        painter.setFont(font);
        // The list's ground is light whatever the theme: dark text.
        painter.setPen(m_selected ? QColor(216, 0, 27) : QColor(Qt::black));
        painter.drawText(Host::flipRect(labelRect(textHeight), h), labelFlags, m_label);
    }

    if (m_rotationVisible) {
        const QPixmap picture = imageNamed(rotationImage());
        const QRectF place = Host::flipRect(rotationFrame(), h);
        // Saved and restored so that the turn does not carry over to the badge and the focus ring.
        painter.save();
        // Moving the origin to the centre before rotating makes the picture turn about its own
        // middle; it is then drawn around that origin.
        painter.translate(place.center());
        painter.rotate(m_rotationAngle);
        painter.drawPixmap(QRectF(-place.width() / 2, -place.height() / 2, place.width(), place.height()), picture,
                           QRectF(picture.rect()));
        painter.restore();
    }
    if (m_badgeVisible) {
        const QPixmap badge = imageNamed(recordNumberBgImage());
        painter.drawPixmap(Host::flipRect(badgeFrame(), h), badge, QRectF(badge.rect()));
        QFont font(QStringLiteral("DejaVu Sans"));
        // Pixel sizes are whole numbers, so the pulse moves in steps: 13.4 is drawn as 13.
        font.setPixelSize(int(std::lround(m_badgeFontSize)));
        painter.setFont(font);
        painter.setPen(badgeTextColor());
        painter.drawText(Host::flipRect(badgeTextFrame(), h), Qt::AlignCenter, m_badgeText);
    }
    // The parent is asked about the focus, not the row, and only a selected row draws the ring.
    if (m_selected && parentWidget() && CellDrawing::showsFocusRing(*parentWidget()))
        CellDrawing::drawFocusRing(painter, rect());
}
