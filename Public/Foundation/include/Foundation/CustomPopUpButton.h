#pragma once

// A pop-up button whose cell draws a three-part picture bezel (its own three
// pictures, or the application's "Big_PopUp..." pictures when one is
// missing), a title picture at (5, 0) and the selected title after it;
// with system drawing the platform draws it. Flipped (y down).

#include "Foundation/CellDrawing.h"

#include <QComboBox>
#include <QPixmap>

class CustomPopUpButtonCell
{
public:
    void setLeftImage(const QPixmap& image) { m_leftImage = image; }
    void setMiddleImage(const QPixmap& image) { m_middleImage = image; }
    void setRightImage(const QPixmap& image) { m_rightImage = image; }
    void setTitleImage(const QPixmap& image) { m_titleImage = image; }
    void setUseSystemDraw(bool value) { m_useSystemDraw = value; }
    bool useSystemDraw() const { return m_useSystemDraw; }

    // The bezel, title picture and title (frame and painter in the view's
    // y-down coordinates).
    void drawWithFrame(QPainter& painter, const QRectF& frame, const QString& title, const QFont& font) const;

private:
    QPixmap m_leftImage;
    QPixmap m_middleImage;
    QPixmap m_rightImage;
    QPixmap m_titleImage;
    bool m_useSystemDraw = false;
};

class CustomPopUpButton : public QComboBox
{
    Q_OBJECT

public:
    explicit CustomPopUpButton(QWidget* parent = nullptr);

    CustomPopUpButtonCell& cell() { return m_cell; }
    void setLeftImage(const QPixmap& image);
    void setMiddleImage(const QPixmap& image);
    void setRightImage(const QPixmap& image);
    void setTitleImage(const QPixmap& image);
    void setUseSystemDraw(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CustomPopUpButtonCell m_cell;
};
