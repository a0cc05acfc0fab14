#pragma once

// A button drawn from a background picture (whole, or cut into a left,
// middle and right part), an icon that shows the alternate image while
// pressed, and a white title: beside the icon when the alignment is right,
// else as a caption on the icon. It fires on the press. Not flipped.
//
// One standing for an interface file's button takes its white title from its
// own title and starts on backgroundImg; one made in code has no title and
// no background until they are given.

#include "Foundation/NSAttributedString.h"

#include <QPixmap>
#include <QPushButton>

class CropImageButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Origin { Code, InterfaceFile };

    explicit CropImageButton(QWidget* parent = nullptr, Origin origin = Origin::Code);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QPixmap& image) { m_alternateImage = image; }
    // Qt::AlignRight puts icon and title side by side, centred together.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    QPixmap editCropBgImage() const { return m_editCropBgImage; }
    void setEditCropBgImage(const QPixmap& image);
    QPixmap backgroundImg() const { return m_backgroundImg; }
    void setBackgroundImg(const QPixmap& image) { m_backgroundImg = image; }
    QPixmap alternateBackgroundImg() const { return m_alternateBackgroundImg; }
    void setAlternateBackgroundImg(const QPixmap& image) { m_alternateBackgroundImg = image; }
    bool isThreePartMode() const { return m_isThreePartMode; }
    void setIsThreePartMode(bool value);
    // The alternate background for true, backgroundImg for false.
    void switchBackgroundImage(bool alternate);
    // Cut from the current background on every draw in three-part mode.
    QPixmap leftPartImg() const { return m_leftPartImg; }
    QPixmap middlePartImg() const { return m_middlePartImg; }
    QPixmap rightPartImg() const { return m_rightPartImg; }

    // The box of the title's caption on the icon (y up): centred by 5 points
    // a character, counted in whole characters.
    QRectF captionRect() const;

    // The white title, or none.
    const NSAttributedString& string() const { return m_string; }

    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makeString();

    const Origin m_origin;
    QPixmap m_image;
    QPixmap m_alternateImage;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QPixmap m_editCropBgImage;
    NSAttributedString m_string;
    QPixmap m_backgroundImage; // the background drawn now
    QPixmap m_backgroundImg;
    QPixmap m_alternateBackgroundImg;
    bool m_isThreePartMode = false;
    QPixmap m_leftPartImg;
    QPixmap m_middlePartImg;
    QPixmap m_rightPartImg;
};
