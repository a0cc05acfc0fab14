#pragma once

// A pop-up button whose cell draws a three-part picture bezel (its own three
// pictures, or the application's "Big_PopUp..." pictures when one is
// missing), the picture before the title and the selected title in the
// cell's title attributes; with system drawing the platform draws it all.
// Flipped (y down). Main thread.

#include "Foundation/PopUpPictureCell.h"

#include <QComboBox>

class CustomPopUpButtonCell : public PopUpPictureCell
{
public:
    CustomPopUpButtonCell();

    // Added over the whole title when the cell draws.
    const TextAttributes& titleAttribute() const { return m_titleAttribute; }
    void setTitleAttribute(const TextAttributes& attributes) { m_titleAttribute = attributes; }
    QPixmap titleImage() const { return m_titleImage; }
    void setTitleImage(const QPixmap& image) { m_titleImage = image; }
    bool useSystemDraw() const { return m_useSystemDraw; }
    void setUseSystemDraw(bool value) { m_useSystemDraw = value; }
    // Stored only.
    float titleoffset() const { return m_titleoffset; }
    void setTitleoffset(float value) { m_titleoffset = value; }

    // The platform's rectangle one point lower; with a title picture it
    // starts 7 points after the picture and is 10 points narrower.
    QRectF titleRectForBounds(const QRectF& bounds) const;
    // The title picture at its own size at (5, 0); else the entry's picture
    // at (10, 3) in a frame taller than 24 points, (10, 2) otherwise.
    void drawImageWithFrame(QPainter& painter, const QRectF& frame, const QPixmap& entryImage) const;
    // The bezel, the picture before the title and the title; no arrows.
    void drawWithFrame(QPainter& painter, const QRectF& frame, const QString& title,
                       const QPixmap& entryImage, const QFont& font) const;

private:
    TextAttributes m_titleAttribute;
    QPixmap m_titleImage;
    bool m_useSystemDraw = false;
    float m_titleoffset = 0;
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
