#pragma once

// A link label: its text underlined in a link colour, the pointing hand over
// the text, and a single click on the text sends an optional target-action
// and opens the label's address. Only http, https and mailto addresses are
// opened; anything else is logged and refused. It can change colour while the
// pointer is over the text. The owner calls a reset operation after changing
// the text or the size, which recomputes the clickable text frame.
// Geometry (textFrame) is y-up in the label's bounds. Main thread only.

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QRectF>

#include <optional>

class HXUrlLabel : public QLabel
{
    Q_OBJECT

public:
    // Link colour (216, 0, 27), no mouse-over colour, clicks enabled.
    explicit HXUrlLabel(QWidget* parent = nullptr);
    ~HXUrlLabel() override;

    void setNormalForegroundColor(const QColor& color);
    QColor normalForegroundColor() const { return m_normalForegroundColor; }
    // None: no hover effect.
    void setMoveOverForegroundColor(const std::optional<QColor>& color) { m_moveOverForegroundColor = color; }
    std::optional<QColor> moveOverForegroundColor() const { return m_moveOverForegroundColor; }

    void setUrl(const QString& url) { m_url = url; }
    QString url() const { return m_url; }
    void setEnableClick(bool enable);
    bool enableClick() const { return m_enableClick; }
    void setTextFrame(const QRectF& frame) { m_textFrame = frame; }
    QRectF textFrame() const { return m_textFrame; }

    // The target is not owned; member names an invokable method taking the
    // label (QObject*) or nothing. A target without it is skipped.
    void setClickURLAction(QObject* target, const char* member);

    // A null string sets the empty text.
    void setStringValue(const QString& text);
    QString stringValue() const { return text(); }

    // Underline and the normal colour; the text frame from the alignment.
    void resetAttributedString();
    // Underline only; the text frame is the whole text area.
    void resetAttributedStringEx();
    // Underline and the mouse-over colour; the text frame hugs the left edge.
    void resetMoveOverAttributedString();
    // Starts tracking the pointer over the current text frame.
    void resetTrackingArea();

    // The clickable area for a text width in bounds (y-up), by alignment:
    // left hugs the left edge, right the right edge, any other the bounds.
    static QRectF textFrameFor(const QRectF& bounds, qreal textWidth, Qt::Alignment alignment);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void activate(); // the click's target-action and address
    qreal textWidth() const;
    void applyLook(const std::optional<QColor>& color);
    bool isOverText(const QPointF& widgetPoint) const;
    void mouseEntered();
    void mouseExited();
    void updateCursor(bool overText);

    QColor m_normalForegroundColor;
    std::optional<QColor> m_moveOverForegroundColor;
    QRectF m_textFrame;
    QString m_url;
    QPointer<QObject> m_clickTager;
    QByteArray m_clickSelector;
    bool m_enableClick = true;
    bool m_isTracking = false;
    bool m_isInside = false;
};
