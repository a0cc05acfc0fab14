#pragma once

// One item of an HXToolBar: an image and a label in one of six arrangements,
// with per-state images, slices, fonts and colours and an optional red dot.
// A plain value owned by the bar (shared with whoever made it); the bar sets
// the selected, hovered and pressed marks. GUI thread only.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

class HXToolBarItem
{
public:
    // Called with the item after a selecting click (or every click of a bar
    // without selection), on the GUI thread.
    using Action = std::function<void(HXToolBarItem*)>;

    explicit HXToolBarItem(const QString& itemIdentifier);

    const QString& itemIdentifier() const { return m_identifier; }
    const QString& label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    // Shown to assistive tools when the label is empty.
    const QString& toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip) { m_toolTip = toolTip; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // The target and its action in one: an item without one sends nothing.
    bool hasAction() const { return static_cast<bool>(m_action); }
    void setAction(Action action) { m_action = std::move(action); }
    void sendAction()
    {
        if (m_action)
            m_action(this);
    }

    // Pictures are drawn at their device-independent size.
    const QPixmap& image() const { return m_image; }
    void setImage(const QPixmap& image) { m_image = image; }
    const QPixmap& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const QPixmap& image) { m_selectedImage = image; }
    const QPixmap& alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QPixmap& image) { m_alternateImage = image; }
    const QPixmap& disabledImage() const { return m_disabledImage; }
    void setDisabledImage(const QPixmap& image) { m_disabledImage = image; }

    const QColor& labelColor() const { return m_labelColor; }
    void setLabelColor(const QColor& color) { m_labelColor = color; }
    const QFont& labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont& font) { m_labelFont = font; }
    const QColor& selectedLabelColor() const { return m_selectedLabelColor; }
    void setSelectedLabelColor(const QColor& color) { m_selectedLabelColor = color; }
    const QFont& selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const QFont& font) { m_selectedFont = font; }
    int imageHorMargin() const { return m_imageHorMargin; }
    void setImageHorMargin(int margin) { m_imageHorMargin = margin; }
    // 0 label only, 1 image only, 2 image left of the label, 3 image above the
    // label, 4 centred image with the label on it, 5 slice background with
    // the image above the label; other values take no room.
    int64_t imagePosition() const { return m_imagePosition; }
    void setImagePosition(int64_t position) { m_imagePosition = position; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isMouseDown() const { return m_mouseDown; }
    void setMouseDown(bool down) { m_mouseDown = down; }
    bool isMouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over) { m_mouseOver = over; }
    // A hidden item takes no room and cannot be hit.
    bool isVisabled() const { return m_visabled; }
    void setVisabled(bool visabled) { m_visabled = visabled; }
    const QVariant& itemData() const { return m_itemData; }
    void setItemData(const QVariant& data) { m_itemData = data; }

    // Slices of the registered slice image imageName, per state.
    const QString& imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    const QString& normalSliceName() const { return m_normalSliceName; }
    void setNormalSliceName(const QString& name) { m_normalSliceName = name; }
    const QString& hoverSliceName() const { return m_hoverSliceName; }
    void setHoverSliceName(const QString& name) { m_hoverSliceName = name; }
    const QString& downSliceName() const { return m_downSliceName; }
    void setDownSliceName(const QString& name) { m_downSliceName = name; }
    const QString& disabledSliceName() const { return m_disabledSliceName; }
    void setDisabledSliceName(const QString& name) { m_disabledSliceName = name; }
    // 1 three-part, 2 nine-part, any other value one slice.
    int64_t drawMode() const { return m_drawMode; }
    void setDrawMode(int64_t mode) { m_drawMode = mode; }

    bool isNewOrHot() const { return m_newOrHot; }
    void setNewOrHot(bool newOrHot) { m_newOrHot = newOrHot; }
    // A selecting click clears the dot when set.
    bool isClickHideNewOrHot() const { return m_clickHideNewOrHot; }
    void setClickHideNewOrHot(bool hide) { m_clickHideNewOrHot = hide; }
    // The item's rectangle (bar coordinates, y up) from its last drawing in
    // arrangement 5 with an image.
    const QRectF& icoFrame() const { return m_icoFrame; }
    void setIcoFrame(const QRectF& frame) { m_icoFrame = frame; }

    // The picture and slice of the item's state: disabled, else selected,
    // else hovered, else plain; a missing state picture or slice falls back
    // to the plain one.
    const QPixmap& currentImage() const;
    const QString& currentSliceName() const;

private:
    QString m_identifier;
    QString m_label;
    QString m_toolTip;
    int64_t m_tag = 0;
    bool m_enabled = true;
    Action m_action;
    QPixmap m_image;
    QPixmap m_selectedImage;
    QPixmap m_alternateImage;
    QPixmap m_disabledImage;
    QColor m_labelColor;
    QFont m_labelFont;
    QColor m_selectedLabelColor;
    QFont m_selectedFont;
    int m_imageHorMargin = 0;
    int64_t m_imagePosition = 2;
    bool m_selected = false;
    bool m_mouseDown = false;
    bool m_mouseOver = false;
    bool m_visabled = true;
    QVariant m_itemData;
    QString m_imageName;
    QString m_normalSliceName;
    QString m_hoverSliceName;
    QString m_downSliceName;
    QString m_disabledSliceName;
    int64_t m_drawMode = 0;
    bool m_newOrHot = false;
    bool m_clickHideNewOrHot = true;
    QRectF m_icoFrame;
};
