/*
 * Chooses and draws the pictures and title of a pull-down button from its state and icon style.
 * drawWithFrame paints background, icon, arrow and title in that order; state() picks a slice
 * name, which is looked up in the named image, and frameForComponents places the parts by the
 * sizes of the current slices. Icon styles with fixed names take precedence over the stored names,
 * so a stored name can be without effect while such a style is on. The title colour is applied
 * only while drawing.
 */
#include "Foundation/MGPullDownButtonCell.h"

#include "TitleText.h"

#include "Brindle/Brindle.h"
#include "Foundation/NSAttributedString+CenteredDrawing.h"
#include "Foundation/PJStyles.h"
#include "Foundation/ThemeManager.h"
#include "Foundation/UIManager.h"

#include <QPainter>

namespace {

const QString mainSlice = QStringLiteral("MainSlice");

// The fixed names of an icon style, or the stored one.
QString byStyle(qint64 style, std::initializer_list<std::pair<qint64, const char*>> fixed, const QString& own)
{
    // A listed style wins over the stored name: for the normal icon, style 2 gives
    // "device-186184_", while style 4 is not in that list and falls back to the stored name.
    for (const auto& [s, name] : fixed) {
        if (s == style)
            return QString::fromLatin1(name);
    }
    return own;
}

} // namespace

MGPullDownButtonCell::MGPullDownButtonCell() : m_font(TitleText::defaultFont())
{}

qint64 MGPullDownButtonCell::drawMode() const
{
    // Styles 4 and 5 force the nine-part background whatever mode was set.
    return m_iconStyle == 4 || m_iconStyle == 5 ? 2 : m_drawMode;
}

QString MGPullDownButtonCell::imageName() const
{
    // Only style 4 brings its own image; style 5 has fixed slice names but looks them up in the
    // stored image.
    return m_iconStyle == 4 ? mainSlice : m_imageName;
}

QString MGPullDownButtonCell::normalIconSliceName() const
{
    return byStyle(m_iconStyle, {{1, "device-186_"}, {2, "device-186184_"}, {3, "device-186185_"}},
                   m_normalIconSliceName);
}

QString MGPullDownButtonCell::hoveredIconSliceName() const
{
    // Style 4 shows the same icon on hover, and that is the stored normal name, since
    // normalIconSliceName has no fixed entry for 4. Other styles use the stored hover name.
    return m_iconStyle == 4 ? normalIconSliceName() : m_hoveredIconSliceName;
}

QString MGPullDownButtonCell::highlightIconSliceName() const
{
    return byStyle(m_iconStyle, {{1, "device-186189_"}, {2, "device-186190_"}, {3, "device-186191_"}},
                   m_highlightIconSliceName);
}

QString MGPullDownButtonCell::normalArrowSliceName() const
{
    // Style 5 uses one arrow for normal, hovered and pressed; style 4 changes it when pressed or
    // disabled.
    return byStyle(m_iconStyle, {{4, "Slice-picture-296_"}, {5, "Screen-Recorder-154_"}},
                   m_normalArrowSliceName);
}

QString MGPullDownButtonCell::hoveredArrowSliceName() const
{
    return byStyle(m_iconStyle, {{4, "Slice-picture-296_"}, {5, "Screen-Recorder-154_"}},
                   m_hoveredArrowSliceName);
}

QString MGPullDownButtonCell::highlightArrowSliceName() const
{
    return byStyle(m_iconStyle, {{4, "Slice-PullDownArrow02"}, {5, "Screen-Recorder-154_"}},
                   m_highlightArrowSliceName);
}

QString MGPullDownButtonCell::disabledArrowSliceName() const
{
    // Style 5 has no fixed name here or for the disabled background, so the stored names apply to
    // it.
    return byStyle(m_iconStyle, {{4, "Slice-PullDownArrow03"}}, m_disabledArrowSliceName);
}

QString MGPullDownButtonCell::normalBGImageSliceName() const
{
    return byStyle(m_iconStyle, {{4, "Slice-picture-613_"}, {5, "Screen-Recorder-152_"}},
                   m_normalBGImageSliceName);
}

QString MGPullDownButtonCell::hoveredBGImageSliceName() const
{
    return byStyle(m_iconStyle, {{4, "Slice-picture-613_"}, {5, "PullDownBtn_Hover"}},
                   m_hoveredBGImageSliceName);
}

QString MGPullDownButtonCell::highlightBGImageSliceName() const
{
    return byStyle(m_iconStyle, {{4, "Slice-picture-615_"}, {5, "PullDownBtn_Hover"}},
                   m_highlightBGImageSliceName);
}

QString MGPullDownButtonCell::disabledBGImageSliceName() const
{
    return byStyle(m_iconStyle, {{4, "Slice-picture-613_"}}, m_disabledBGImageSliceName);
}

void MGPullDownButtonCell::setTitle(const QString& title)
{
    // The font is written into the title as it is built, which is why the button sets the title
    // again after a font change.
    TextAttributes attributes;
    attributes.font = m_font;
    m_attributedTitle = NSAttributedString(title, attributes);
}

void MGPullDownButtonCell::setPJButtonCellStyle(qint64 style)
{
    // An unknown style leaves the whole cell as it was.
    const std::optional<PJPullDownButtonCellStyle> look = pjPullDownButtonCellStyle(style);
    if (!look)
        return;
    // The getters look at the icon style first, so where it is 4 or 5 its fixed names and draw
    // mode win over the values stored below.
    setIconStyle(look->iconStyle);
    setDrawMode(look->drawMode);
    setImageName(look->imageName);
    setNormalBGImageSliceName(look->normalBackground);
    setHighlightBGImageSliceName(look->highlightBackground);
    setHoveredBGImageSliceName(look->hoveredBackground);
    setDisabledBGImageSliceName(look->disabledBackground);
    setHighlightTitleColor(look->highlightTitleColor);
    setTitleColor(look->normalTitleColor);
    setDisabledTitleColor(look->disabledTitleColor);
}

MGPullDownButtonCell::State MGPullDownButtonCell::state() const
{
    // Order matters: disabled hides pressed, and pressed hides hovered, so a button held under the
    // mouse counts as pressed.
    if (!m_enabled)
        return State::Disabled;
    if (m_highlighted)
        return State::Pressed;
    return m_hovered ? State::Hovered : State::Normal;
}

QString MGPullDownButtonCell::currentBackgroundSliceName() const
{
    switch (state()) {
    case State::Disabled:
        return disabledBGImageSliceName();
    case State::Pressed:
        return highlightBGImageSliceName();
    case State::Hovered:
        return hoveredBGImageSliceName();
    case State::Normal:
        break;
    }
    return normalBGImageSliceName();
}

QString MGPullDownButtonCell::currentIconSliceName() const
{
    switch (state()) {
    case State::Disabled:
        return disabledIconSliceName();
    case State::Pressed:
        return highlightIconSliceName();
    case State::Hovered:
        return hoveredIconSliceName();
    case State::Normal:
        break;
    }
    return normalIconSliceName();
}

QString MGPullDownButtonCell::currentArrowSliceName() const
{
    switch (state()) {
    case State::Disabled:
        return disabledArrowSliceName();
    case State::Pressed:
        return highlightArrowSliceName();
    case State::Hovered:
        return hoveredArrowSliceName();
    case State::Normal:
        break;
    }
    return normalArrowSliceName();
}

static QPixmap sliceAt(const QString& sliceName, const QString& imageName, qreal ratio)
{
    // An empty name means no picture: callers get a null pixmap, which they skip or, in sliceSize,
    // count as zero size.
    if (sliceName.isEmpty() || imageName.isEmpty())
        return {};
    UIManager::initialize(); // the application's slice files
    return SlicesManager::defaultManager().sliceNamed(sliceName, imageName, ratio);
}

QPixmap MGPullDownButtonCell::currentIconImage(qreal devicePixelRatio) const
{
    return sliceAt(currentIconSliceName(), imageName(), devicePixelRatio);
}

QPixmap MGPullDownButtonCell::currentArrowImage(qreal devicePixelRatio) const
{
    return sliceAt(currentArrowSliceName(), imageName(), devicePixelRatio);
}

QSizeF MGPullDownButtonCell::sliceSize(const QString& sliceName) const
{
    // Layout is measured at ratio 1 and in device-independent units, so positions do not depend on
    // the screen's pixel density.
    const QPixmap slice = sliceAt(sliceName, imageName(), 1.0);
    return slice.isNull() ? QSizeF(0, 0) : slice.deviceIndependentSize();
}

QColor MGPullDownButtonCell::currentTitleColor() const
{
    // Normal and hovered share one colour. A disabled or pressed state without its own colour
    // falls back to the theme's, not to the normal title colour.
    std::optional<QColor> chosen = m_titleColor;
    if (state() == State::Disabled)
        chosen = m_disabledTitleColor;
    else if (state() == State::Pressed)
        chosen = m_highlightTitleColor;
    return chosen.value_or(ThemeManager::share().defaultTheme()->textFieldColor());
}

QRectF MGPullDownButtonCell::frameForComponents(qint64 component, const QRectF& cellFrame) const
{
    // Places the parts from the left and right edges and gives the title what is left. In a 100 by
    // 24 frame with a 16 by 16 icon and a 10 by 6 arrow, the icon is at 8,4, the arrow at 85,9,
    // and the title starts at 26 with width 85 - 24 - 4 = 57.
    const double w = cellFrame.width();
    const double h = cellFrame.height();
    const QSizeF icon = sliceSize(currentIconSliceName());
    // A missing icon has zero size but still sits at 8, so the title then starts at 10.
    const QRectF iconRect(8, (h - icon.height()) / 2, icon.width(), icon.height());
    if (component == IconComponent)
        return iconRect;
    const QSizeF arrow = sliceSize(currentArrowSliceName());
    QRectF arrowRect(w - 5 - arrow.width(), (h - arrow.height()) / 2, arrow.width(), arrow.height());
    // A hidden arrow is moved to the right edge, which hands its room to the title: 72 instead of
    // 57 in the example above.
    if (!m_showArrow)
        arrowRect.moveLeft(cellFrame.x() + w);
    if (component == ArrowComponent)
        return arrowRect;
    if (component == TitleComponent)
        return QRectF(iconRect.right() + 2, 0, arrowRect.x() - iconRect.right() - 4, h);
    return {};
}

QRectF MGPullDownButtonCell::titleDrawRect(const QRectF& cellFrame) const
{
    QRectF rect = frameForComponents(TitleComponent, cellFrame);
    // Takes 6 more off the right; sizeHint measures through this method, so its result includes
    // them. In a narrow frame the width can become negative.
    rect.setWidth(rect.width() - 6);
    return rect;
}

void MGPullDownButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const
{
    // Saved so that the disabled opacity does not reach whatever is painted next.
    painter.save();
    if (state() == State::Disabled)
        painter.setOpacity(0.5); // background, icon, arrow and title alike
    drawBackgroundWithFrame(painter, frame, view);
    drawIconWithFrame(painter, frame, view);
    if (m_showArrow)
        drawArrowWithFrame(painter, frame, view);
    if (!m_iconOnly && !m_attributedTitle.isEmpty()) {
        const QRectF titleRect = titleDrawRect(frame);
        // With a 16 wide icon and a 10 wide arrow, a frame 40 wide leaves 25 - 24 - 4 - 6 = -9, so
        // no title is drawn.
        if (titleRect.width() > 0) {
            // Works on a copy, so the colour of the current state and the truncation are not left
            // in the stored title.
            NSAttributedString title = m_attributedTitle;
            TextAttributes cut;
            cut.truncateTail = true;
            cut.alignment = Qt::AlignLeft;
            cut.foregroundColor = currentTitleColor();
            title.addAttributes(cut);
            NSAttributedStringCenteredDrawing::drawCenteredVerticallyInRect(title, painter,
                                                                            view.toPainter(titleRect));
        }
    }
    painter.restore();
}

void MGPullDownButtonCell::drawBackgroundWithFrame(QPainter& painter, const QRectF& frame,
                                                   const CellView& view) const
{
    const QString sliceName = currentBackgroundSliceName();
    if (!sliceName.isEmpty())
        drawBackgroundWithSliceName(painter, sliceName, imageName(), frame, view);
}

void MGPullDownButtonCell::drawBackgroundWithSliceName(QPainter& painter, const QString& sliceName,
                                                       const QString& imageName, const QRectF& frame,
                                                       const CellView& view) const
{
    if (sliceName.isEmpty() || imageName.isEmpty())
        return;
    UIManager::initialize();
    // The art is drawn upright whatever the view's flipping.
    const QRectF target = view.toPainter(frame);
    const qint64 mode = drawMode();
    // Mode 1 stretches in three parts, 0 scales the whole slice, and any other value stretches in
    // nine parts.
    if (mode == 1) {
        SliceAssistant::draw3PartImage(&painter, target, sliceName, imageName);
    } else if (mode != 0) {
        SliceAssistant::draw9PartImage(&painter, target, sliceName, imageName);
    } else {
        const QPixmap slice = CellDrawing::sliceNamed(painter, sliceName, imageName);
        // The source rectangle is in the pixmap's own pixels, so a high-density slice is still
        // drawn whole.
        if (!slice.isNull())
            painter.drawPixmap(target, slice, QRectF(slice.rect()));
    }
}

void MGPullDownButtonCell::drawIconWithFrame(QPainter& painter, const QRectF& frame,
                                             const CellView& view) const
{
    // The frame comes from the slice's size at ratio 1, and the picture fetched for this painter
    // is scaled into it.
    const QPixmap icon = CellDrawing::sliceNamed(painter, currentIconSliceName(), imageName());
    if (!icon.isNull())
        painter.drawPixmap(view.toPainter(frameForComponents(IconComponent, frame)), icon,
                           QRectF(icon.rect()));
}

void MGPullDownButtonCell::drawArrowWithFrame(QPainter& painter, const QRectF& frame,
                                              const CellView& view) const
{
    // m_showArrow is not checked here but in drawWithFrame; a direct call would paint a hidden
    // arrow past the right edge.
    const QPixmap arrow = CellDrawing::sliceNamed(painter, currentArrowSliceName(), imageName());
    if (!arrow.isNull())
        painter.drawPixmap(view.toPainter(frameForComponents(ArrowComponent, frame)), arrow,
                           QRectF(arrow.rect()));
}
