/*
 * Turns widgets into images and stacks those under captions on a dark sheet. sampleColumn() makes
 * a control per scale, sets it on a panel and renders it; windowColumn() renders one existing
 * window at several scales. Both end in column(), which lays out and paints the rows.
 */
#include "WidgetPictures.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace Gallery {

namespace {

const QColor sheetGround(36, 36, 39);
const QColor captionColour(218, 218, 218);
const QColor panel(46, 46, 50);
constexpr int gap = 12;
constexpr int captionHeight = 18;

QFont captionFont(bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(bold ? 13 : 11);
    font.setBold(bold);
    return font;
}

// The panel becomes the control's parent and deletes it with itself. A margin of 8 on each side
// makes a 220 x 28 control a panel of 236 x 44.
std::unique_ptr<QWidget> onPanel(QWidget* control, const QSize& size, const QColor& colour)
{
    auto ground = std::make_unique<QWidget>();
    ground->resize(size + QSize(16, 16));
    // Needed because rendered() leaves out DrawWindowBackground, so the panel has to fill its own
    // ground.
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    palette.setColor(QPalette::Window, colour);
    ground->setPalette(palette);
    control->setParent(ground.get());
    control->setGeometry(8, 8, size.width(), size.height());
    return ground;
}

} // namespace

QImage rendered(QWidget& widget, int scale)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the widget paints in its own units at full detail: 220 x 28 at scale 2
    // fills 440 x 56 pixels. Left at 2, column() would draw the image at half that size.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.setDevicePixelRatio(1); // shown pixel for pixel
    return image;
}

QImage column(const QString& title, const QList<std::pair<QString, QImage>>& rows)
{
    int width = 600, height = 40;
    for (const auto& row : rows) {
        width = std::max(width, row.second.width() + 2 * gap);
        // Must match how y advances below. A picture 44 high takes 18 + 44 + 12 = 74, after the 40
        // kept for the title.
        height += captionHeight + row.second.height() + gap;
    }
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(sheetGround);
    QPainter painter(&sheet);
    painter.setPen(captionColour);
    painter.setFont(captionFont(true));
    painter.drawText(QRect(gap, 8, width - 2 * gap, 24), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(captionFont());
    int y = 40;
    for (const auto& [caption, picture] : rows) {
        painter.drawText(QRect(gap, y, width - 2 * gap, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         caption);
        y += captionHeight;
        painter.drawImage(QPoint(gap, y), picture);
        y += picture.height() + gap;
    }
    return sheet;
}

QImage sampleColumn(const QString& title, const QList<WidgetSample>& samples)
{
    QList<std::pair<QString, QImage>> rows;
    for (const WidgetSample& sample : samples) {
        for (int scale : {1, 2}) {
            QWidget* control = sample.make();
            auto ground = onPanel(control, sample.size, sample.ground);
            rows.append(
                {QStringLiteral("%1 (%2x)").arg(sample.caption).arg(scale), rendered(*ground, scale)});
        }
    }
    return column(title, rows);
}

QImage windowColumn(const QString& title, QWidget& window, const QList<int>& scales)
{
    // Showing the window and handling pending events lets its layout settle before it is rendered.
    // The caller keeps ownership, and the window ends up hidden.
    window.show();
    QCoreApplication::processEvents();
    QList<std::pair<QString, QImage>> rows;
    for (int scale : scales)
        rows.append({QStringLiteral("%1x").arg(scale), rendered(window, scale)});
    window.hide();
    return column(title, rows);
}

} // namespace Gallery
