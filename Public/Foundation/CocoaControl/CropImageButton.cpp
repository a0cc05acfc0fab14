/*
 * A push button that paints its own background, icon and caption and reports a click on the press.
 * m_editCropBgImage is the icon currently shown: a press puts the alternate image there and a
 * release the normal one, while painting falls back to m_image when it is null. The caption is an
 * attributed string built during painting and kept until the text or the font changes.
 */
#include "Foundation/CropImageButton.h"

#include "TitleText.h"
#include "WholeCharacters.h"

#include "Host/Geometry.h"

#include <QMouseEvent>
#include <QPainter>

CropImageButton::CropImageButton(QWidget* parent, Origin origin)
    : QPushButton(parent)
    , m_origin(origin)
{
}

void CropImageButton::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void CropImageButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void CropImageButton::setEditCropBgImage(const QPixmap& image)
{
    m_editCropBgImage = image;
    update();
}

void CropImageButton::setIsThreePartMode(bool value)
{
    m_isThreePartMode = value;
    update();
}

void CropImageButton::switchBackgroundImage(bool alternate)
{
    m_backgroundImage = alternate ? m_alternateBackgroundImg : m_backgroundImg;
    update();
}

void CropImageButton::makeString()
{
    // Only the text is compared, so an unchanged caption is not rebuilt on every paint; a new font
    // is handled by changeEvent.
    if (m_origin != Origin::InterfaceFile || m_string.string() == text())
        return;
    TextAttributes attributes;
    attributes.font = font();
    attributes.foregroundColor = QColor(Qt::white);
    attributes.alignment = Qt::AlignLeft;
    m_string = NSAttributedString(text(), attributes);
}

void CropImageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_string = {};
}

void CropImageButton::paintEvent(QPaintEvent*)
{
    makeString();
    if (m_editCropBgImage.isNull())
        m_editCropBgImage = m_image;
    const double w = width();
    const double h = height();
    QPainter painter(this);
    // Until switchBackgroundImage has chosen a picture, the normal background is used.
    const QPixmap& background = m_backgroundImage.isNull() ? m_backgroundImg : m_backgroundImage;
    if (!background.isNull()) {
        if (m_isThreePartMode) {
            const QSizeF size = background.deviceIndependentSize();
            const double ratio = background.devicePixelRatio();
            // Takes logical units and copies device pixels: at ratio 2, a cut at 10 that is 20
            // wide copies pixels 20 to 60.
            auto cut = [&](double x, double width) {
                return background.copy(QRectF(x * ratio, 0, width * ratio, size.height() * ratio).toRect());
            };
            m_leftPartImg = cut(0, 8);
            // Leaves out two units beside each 8-unit cap. A background 40 wide gives a middle
            // from 10 to 30, stretched to 84 on a button 100 wide.
            m_middlePartImg = cut(10, size.width() - 20);
            m_rightPartImg = cut(size.width() - 8, 8);
            for (QPixmap* part : {&m_leftPartImg, &m_middlePartImg, &m_rightPartImg})
                part->setDevicePixelRatio(ratio);
            painter.drawPixmap(QRectF(0, 0, 8, h), m_leftPartImg, QRectF(m_leftPartImg.rect()));
            painter.drawPixmap(QRectF(8, 0, w - 16, h), m_middlePartImg, QRectF(m_middlePartImg.rect()));
            painter.drawPixmap(QRectF(w - 8, 0, 8, h), m_rightPartImg, QRectF(m_rightPartImg.rect()));
        } else {
            painter.drawPixmap(QRectF(rect()), background, QRectF(background.rect()));
        }
    }
    // Icon and title in the button's y-up geometry.
    const QSizeF icon = m_editCropBgImage.deviceIndependentSize();
    auto drawIcon = [&](const QRectF& upRect) {
        if (!m_editCropBgImage.isNull())
            painter.drawPixmap(Host::flipRect(upRect, h), m_editCropBgImage, QRectF(m_editCropBgImage.rect()));
    };
    const QSizeF title = TitleText::size(m_string, font());
    if (m_alignment & Qt::AlignRight) {
        // Centres icon, gap of 10 and title as one group: for widths 100, 20 and 30, the icon
        // starts at 20 and the title at 50.
        const double x = (w - icon.width() - title.width() - 10) / 2;
        drawIcon(QRectF(x, (h - icon.height()) / 2, icon.width(), icon.height()));
        const QRectF titleRect(x + icon.width() + 10, (h - title.height()) / 2, title.width(), title.height());
        TitleText::draw(painter, m_string, Host::flipRect(titleRect, h), font(), Qt::white, false);
    } else {
        drawIcon(QRectF(0, 0, icon.width() + 1, icon.height()));
        TitleText::draw(painter, m_string, Host::flipRect(captionRect(), h), font(), Qt::white, true);
    }
}

QRectF CropImageButton::captionRect() const
{
    // The same fallback as in painting, so the result also holds before the first paint.
    const QPixmap& iconImage = m_editCropBgImage.isNull() ? m_image : m_editCropBgImage;
    const QSizeF icon = iconImage.deviceIndependentSize();
    // Whole characters, so that the caption is placed by what a reader counts.
    const double characters = double(WholeCharacters::count(m_string.string()));
    // Allows 5 units a character: an icon 60 wide with 6 characters gives (60 - 30) / 2 - 0.5 =
    // 14.5. A long caption can start left of zero.
    return QRectF((icon.width() - 5 * characters) / 2 - 0.5, 5, icon.width(), icon.height() * 0.3);
}

void CropImageButton::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so its own click on release does not follow the one emitted
    // here.
    if (event->button() != Qt::LeftButton)
        return;
    m_editCropBgImage = m_alternateImage;
    update();
    if (isEnabled())
        emit clicked(false); // on the press: no tracking
}

void CropImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Restores the icon wherever the pointer is by now; the click was already sent.
    m_editCropBgImage = m_image;
    update();
}
