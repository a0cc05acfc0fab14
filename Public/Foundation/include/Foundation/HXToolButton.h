#pragma once

// A system-drawn button with an icon drawn over it at a set point: the down
// icon while its status flag is set, else the up icon. The text rectangle and
// the two attribute sets are kept for the caller; nothing draws them.

#include "Foundation/NSAttributedString.h"

#include <QPixmap>
#include <QPointF>
#include <QPushButton>
#include <QRectF>

class HXToolButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HXToolButton(QWidget* parent = nullptr);

    void setUpIcon(const QPixmap& icon);
    void setDownIcon(const QPixmap& icon);
    // Top left of the icon in the button (y down).
    void setIconPoint(const QPointF& point);
    QPointF getIconPoint() const { return m_ptIcon; }
    void setTextRect(const QRectF& rect) { m_txtRect = rect; }
    QRectF getTextRect() const { return m_txtRect; }
    void setAttributesUp(const TextAttributes& attributes) { m_atUp = attributes; }
    TextAttributes attributesUp() const { return m_atUp; }
    void setAttributesDown(const TextAttributes& attributes) { m_atDown = attributes; }
    TextAttributes attributesDown() const { return m_atDown; }
    // Shows the down icon.
    void setButtonStatus(bool down);
    bool buttonStatus() const { return m_isDown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_iconUp;
    QPixmap m_iconDown;
    QPointF m_ptIcon;
    QRectF m_txtRect;
    TextAttributes m_atUp;
    TextAttributes m_atDown;
    bool m_isDown = false;
};
