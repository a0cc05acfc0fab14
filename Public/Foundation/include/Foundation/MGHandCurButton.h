#pragma once

// A link-style button: its title at the right end, the pointing hand over
// it, and presses taken only on the title's part at the right end (as wide
// as the title plus 8 points); presses elsewhere in the button do nothing.

#include <QPushButton>

class MGHandCurButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MGHandCurButton(QWidget* parent = nullptr);

    // The part at the right end that takes presses (y down).
    QRectF activeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_tracking = false;
};
