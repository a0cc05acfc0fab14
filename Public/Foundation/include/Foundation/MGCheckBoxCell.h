#pragma once

// The painter of the skinned check box and radio button (MGCheckButton): one
// of twelve pictures chosen by the enabled state, the hovered and pressed
// marks and the state (on, off, mixed), then the title, cut at its end.
// Not a QObject: its widget keeps the marks and paints through it. Geometry
// is in y-up coordinates (origin bottom left); drawWithFrame flips once for
// the painter. Main thread only.

#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

class MGCheckBoxCell
{
public:
    enum State { NSMixedState = -1, NSOffState = 0, NSOnState = 1 };
    enum ImagePosition {
        NSNoImage = 0,
        NSImageOnly = 1,
        NSImageLeft = 2,
        NSImageRight = 3,
        NSImageBelow = 4,
        NSImageAbove = 5,
        NSImageOverlaps = 6
    };

    // Where the picture and the title go in a frame; empty rectangles for none.
    struct Layout
    {
        QRectF imageRect;
        QRectF titleRect;
    };

    // Loads the default check-box pictures from "MainSlice", marks cleared.
    MGCheckBoxCell();

    void initDefaultImages();

    // The picture for the current look and state; none for an unknown state or
    // a slice that did not resolve.
    QPixmap currentImage() const;
    // The same choice as a pure function of the marks.
    static int imageRow(bool enabled, bool mouseOver,
                        bool mouseDown); // 0 normal 1 hover 2 pressed 3 disabled

    // Picture and title rectangles for a frame and a picture size (y-up).
    static Layout layoutForFrame(const QRectF& frame, const QSizeF& imageSize, int imagePosition);
    // Where a title of the given bounding size goes in a frame (y-up), before
    // rounding outwards.
    static QRectF titleRectForFrame(const QRectF& frame, const QSizeF& boundingSize);
    // The frame in which the title is measured: 2 points in on each side when
    // wider than 4 points.
    static QRectF titleMeasureFrame(const QRectF& frame);

    // Paints the cell into frame (y-up) of a view viewHeight high.
    void drawWithFrame(const QRectF& frame, QPainter& painter, qreal viewHeight) const;
    // Draws the title into frame (y-up) and returns the rectangle computed for
    // it before rounding.
    QRectF drawTitle(const NSAttributedString& title, const QRectF& frame, QPainter& painter,
                     qreal viewHeight) const;

    void mouseEntered() {}
    void mouseExited() {}

    // The button cell's own state.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    int imagePosition() const { return m_imagePosition; }
    void setImagePosition(int position) { m_imagePosition = position; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    // The title in the cell's font, or the styled title set last.
    NSAttributedString attributedTitle() const;
    void setAttributedTitle(const NSAttributedString& title);

    QPixmap normalImageOnState() const { return m_normalImageOnState; }
    void setNormalImageOnState(const QPixmap& image) { m_normalImageOnState = image; }
    QPixmap normalImageOffState() const { return m_normalImageOffState; }
    void setNormalImageOffState(const QPixmap& image) { m_normalImageOffState = image; }
    QPixmap normalImageMixState() const { return m_normalImageMixState; }
    void setNormalImageMixState(const QPixmap& image) { m_normalImageMixState = image; }
    QPixmap alterImageOnState() const { return m_alterImageOnState; }
    void setAlterImageOnState(const QPixmap& image) { m_alterImageOnState = image; }
    QPixmap alterImageOffState() const { return m_alterImageOffState; }
    void setAlterImageOffState(const QPixmap& image) { m_alterImageOffState = image; }
    QPixmap alterImageMixState() const { return m_alterImageMixState; }
    void setAlterImageMixState(const QPixmap& image) { m_alterImageMixState = image; }
    QPixmap hoverImageOnState() const { return m_hoverImageOnState; }
    void setHoverImageOnState(const QPixmap& image) { m_hoverImageOnState = image; }
    QPixmap hoverImageOffState() const { return m_hoverImageOffState; }
    void setHoverImageOffState(const QPixmap& image) { m_hoverImageOffState = image; }
    QPixmap hoverImageMixState() const { return m_hoverImageMixState; }
    void setHoverImageMixState(const QPixmap& image) { m_hoverImageMixState = image; }
    QPixmap disableImageOnState() const { return m_disableImageOnState; }
    void setDisableImageOnState(const QPixmap& image) { m_disableImageOnState = image; }
    QPixmap disableImageOffState() const { return m_disableImageOffState; }
    void setDisableImageOffState(const QPixmap& image) { m_disableImageOffState = image; }
    QPixmap disableImageMixState() const { return m_disableImageMixState; }
    void setDisableImageMixState(const QPixmap& image) { m_disableImageMixState = image; }

    // None draws no fill / keeps the title's own colours.
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor>& color) { m_backgroundColor = color; }
    std::optional<QColor> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<QColor>& color) { m_textColor = color; }

    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over) { m_mouseOver = over; }
    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool down) { m_mouseDown = down; }

private:
    void drawSystemCell(const QRectF& frame, QPainter& painter, qreal viewHeight) const;

    QPixmap m_normalImageOnState;
    QPixmap m_normalImageOffState;
    QPixmap m_normalImageMixState;
    QPixmap m_alterImageOnState;
    QPixmap m_alterImageOffState;
    QPixmap m_alterImageMixState;
    QPixmap m_hoverImageOnState;
    QPixmap m_hoverImageOffState;
    QPixmap m_hoverImageMixState;
    QPixmap m_disableImageOnState;
    QPixmap m_disableImageOffState;
    QPixmap m_disableImageMixState;
    std::optional<QColor> m_backgroundColor;
    bool m_mouseOver = false;
    bool m_mouseDown = false;
    std::optional<QColor> m_textColor;

    bool m_enabled = true;
    int m_state = NSOffState;
    int m_imagePosition = NSImageLeft;
    QString m_title;
    QFont m_font;
    std::optional<NSAttributedString> m_attributedTitle;
};
