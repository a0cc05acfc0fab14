#pragma once

// The second picture-drawn pop-up cell ("select_..." default pictures) and
// the pop-up button that draws with it. Its title attributes go into every
// menu entry; while the menu is open the entries are black, once it closes
// white. Flipped (y down). Main thread.

#include "Foundation/PopUpPictureCell.h"

#include <QComboBox>

class MTPopUpButtonCell : public PopUpPictureCell
{
public:
    // The control whose entries the cell styles; it outlives the cell.
    explicit MTPopUpButtonCell(QComboBox& controlView);

    QPixmap titleImage() const { return m_titleImage; }
    void setTitleImage(const QPixmap& image) { m_titleImage = image; }

    // Gives every entry the title attributes, then redraws the control.
    void setTitleAttribute(const TextAttributes& attributes);
    // The menu opens: black 12-point entries.
    void attachPopUp();
    // The menu closed: white 12-point entries.
    void dismissPopUp();

    // The platform's rectangle; with a title picture it starts 7 points
    // after the picture and is 10 points narrower.
    QRectF titleRectForBounds(const QRectF& bounds) const;
    // The entry's attributed title (its font and colour roles).
    NSAttributedString attributedTitle(int index) const;
    // The bezel, then the interior within the left picture's height.
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;

private:
    QComboBox& m_controlView;
    QPixmap m_titleImage;
};

class MTPopUpButton : public QComboBox
{
    Q_OBJECT

public:
    explicit MTPopUpButton(QWidget* parent = nullptr);

    MTPopUpButtonCell& cell() { return m_cell; }
    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MTPopUpButtonCell m_cell;
};
