#pragma once

// A system-drawn button that shows a hover picture while the mouse is over it
// (and not pressed) and a disabled picture while disabled, optionally with
// its title drawn over the picture. One made in code is drawn at 80 %
// opacity and tracks no hovering; one standing for an interface file's
// button is opaque and tracks it.

#include <QPixmap>
#include <QPushButton>

class HXHoverButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Origin { Code, InterfaceFile };

    explicit HXHoverButton(QWidget* parent = nullptr, Origin origin = Origin::Code);

    QPixmap hoverImage() const { return m_hoverImage; }
    void setHoverImage(const QPixmap& image) { m_hoverImage = image; }
    QPixmap disabledImage() const { return m_disabledImage; }
    void setDisabledImage(const QPixmap& image) { m_disabledImage = image; }
    bool needDrawTitle() const { return m_needDrawTitle; }
    void setNeedDrawTitle(bool value) { m_needDrawTitle = value; }
    // The opacity of everything the button draws.
    double alphaValue() const { return m_alphaValue; }
    void setAlphaValue(double value);

    bool showsHoverImage() const { return m_shouldDrawHoverImage; }
    bool isMouseDown() const { return m_isMouseDown; }

    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_hoverImage;
    QPixmap m_disabledImage;
    bool m_tracking = false;
    bool m_isMouseDown = false;
    bool m_shouldDrawHoverImage = false;
    bool m_needDrawTitle = false;
    double m_alphaValue = 1.0;
};
