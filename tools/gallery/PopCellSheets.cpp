/*
 * Sets up the picture-drawn pop-ups, buttons and fields in chosen states and lines them up in one
 * column. Small factory functions make a new widget per call, with flags for its pictures and
 * state, and popCellsSheet() lists them as captioned lambdas with a size. Faces for the arrow view
 * and the three-part button are painted on the spot by faceParts(), so these need no picture
 * files. Pressed and hovered looks come from events sent or flags set in code, without a real
 * pointer.
 */
#include "PopCellSheets.h"

#include "WidgetPictures.h"

#include "Brindle/Brindle.h"
#include "Foundation/CustomPopUpButton.h"
#include "Foundation/ImageFunctions.h"
#include "Foundation/MGComboBoxCell.h"
#include "Foundation/MGTokenTextFieldCell.h"
#include "Foundation/MTArrowPopView.h"
#include "Foundation/MTPopUpButtonCell.h"
#include "Foundation/MTThreePartButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>
#include <memory>

namespace Gallery {

namespace {

QPixmap slice(const char* name)
{
    return SlicesManager::defaultManager().sliceNamed(QLatin1String(name), QStringLiteral("MainSlice"), 2.0);
}

// Head, body and tail of a light rounded face, 2x. Vertical parts run top to
// bottom and the head carries an arrow tip pointing up.
std::array<QPixmap, 3> faceParts(const QColor& face, bool vertical, int thickness)
{
    // Sizes are in logical units: a 10 x 26 part becomes a 20 x 52 pixmap. The ratio is set before
    // the painter opens so that the draw functions work in logical units too, and the fill is
    // needed because a new pixmap's content is undefined.
    auto make = [&](QSize size, const std::function<void(QPainter&, const QRectF&)>& draw) {
        QPixmap part(size * 2);
        part.setDevicePixelRatio(2);
        part.fill(Qt::transparent);
        QPainter p(&part);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(face.darker(130), 1));
        p.setBrush(face);
        draw(p, QRectF(QPointF(), QSizeF(size)));
        return part;
    };
    // How far the rounded shapes run past a part's inner edge, so that their corners on that side
    // are cut off. The horizontal head is 10 wide but its rectangle ends at 18; with radius 4 the
    // corners begin at 14, so straight edges are left for the body to continue.
    const double r = 8;
    if (!vertical) {
        const QSize end(10, thickness);
        return {make(end, [&](QPainter& p,
                              const QRectF& b) { p.drawRoundedRect(b.adjusted(0.5, 0.5, r, -0.5), 4, 4); }),
                make(QSize(2, thickness),
                     [&](QPainter& p, const QRectF& b) {
                         // The body has no edge lines at its ends, so it can fill the space
                         // between head and tail without a seam. The 0.5 offsets centre the 1 wide
                         // pen inside the part.
                         p.fillRect(b.adjusted(0, 1, 0, -1), face);
                         p.drawLine(QPointF(0, 0.5), QPointF(2, 0.5));
                         p.drawLine(QPointF(0, b.height() - 0.5), QPointF(2, b.height() - 0.5));
                     }),
                make(end, [&](QPainter& p, const QRectF& b) {
                    p.drawRoundedRect(b.adjusted(-r, 0.5, -0.5, -0.5), 4, 4);
                })};
    }
    return {make(QSize(thickness, 18),
                 [&](QPainter& p, const QRectF& b) {
                     QPainterPath path;
                     // The face starts at 8.5, below the room for the tip, and ends at 18 + 8 =
                     // 26; with radius 8 the lower corners begin at 18, just outside the part.
                     path.addRoundedRect(b.adjusted(0.5, 8.5, -0.5, r), 8, 8);
                     QPainterPath tip;
                     // The tip's base at 9 reaches 0.5 into the face, so the union has one outline
                     // with no line between tip and face.
                     tip.moveTo(20, 9);
                     tip.lineTo(28, 0.5);
                     tip.lineTo(36, 9);
                     p.drawPath(path.united(tip));
                 }),
            make(QSize(thickness, 2),
                 [&](QPainter& p, const QRectF& b) {
                     p.fillRect(b.adjusted(1, 0, -1, 0), face);
                     p.drawLine(QPointF(0.5, 0), QPointF(0.5, 2));
                     p.drawLine(QPointF(b.width() - 0.5, 0), QPointF(b.width() - 0.5, 2));
                 }),
            make(QSize(thickness, 10), [&](QPainter& p, const QRectF& b) {
                p.drawRoundedRect(b.adjusted(0.5, -r, -0.5, -0.5), 8, 8);
            })};
}

// A false flag leaves the matter to the widget's defaults, except for system and enabled, which
// are set either way. The button has no parent, so the caller owns it.
CustomPopUpButton* custom(bool own, bool titlePicture, bool colouredTitle, bool system, bool enabled)
{
    auto* button = new CustomPopUpButton;
    if (own) {
        button->setLeftImage(imageNamed(QStringLiteral("select_l")));
        button->setMiddleImage(imageNamed(QStringLiteral("select_m")));
        button->setRightImage(imageNamed(QStringLiteral("select_r")));
    }
    if (titlePicture)
        button->setTitleImage(slice("device-186185_"));
    if (colouredTitle) {
        TextAttributes coral;
        coral.foregroundColor = QColor(249, 116, 95);
        button->cell().setTitleAttribute(coral);
    }
    button->setUseSystemDraw(system);
    button->addItem(QStringLiteral("Output folder"));
    button->setEnabled(enabled);
    return button;
}

MTPopUpButton* second(bool enabled)
{
    auto* button = new MTPopUpButton;
    button->addItems({QStringLiteral("NTSC"), QStringLiteral("PAL")});
    button->cell().dismissPopUp(); // the entries' look while the menu is closed
    button->setEnabled(enabled);
    return button;
}

MTArrowPopView* arrowPop(bool pictures, bool vertical, std::optional<double> pointerUpY)
{
    auto* view = new MTArrowPopView(QString(), QString(), QString(), vertical);
    if (pictures) {
        // Thickness is the size across the parts: the width of 180 when they stack vertically, the
        // height of 100 when they lie side by side, as in the 180 x 100 given for these samples.
        const auto [head, body, tail] = faceParts(QColor(226, 226, 230), vertical, vertical ? 180 : 100);
        view->setHeadImg(head);
        view->setBodyImg(body);
        view->setTailImg(tail);
    }
    for (const char* text : {"Menu 1", "Menu 2", "Chapter menu"})
        view->addOneRowString(QString::fromLatin1(text));
    if (pointerUpY) {
        // Sized before the press, since the press is aimed at a position within 180 x 100.
        // pointerUpY counts from the bottom: 45 becomes y 55 and 20 becomes 80. No release
        // follows, so the row stays pressed.
        view->resize(180, 100);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100 - *pointerUpY), QPointF(),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
    }
    return view;
}

MTThreePartButton* threePart(bool pressed, bool enabled)
{
    auto* button = new MTThreePartButton;
    button->resize(110, 26);
    const auto normal = faceParts(QColor(90, 90, 98), false, 26);
    const auto alternate = faceParts(QColor(58, 58, 63), false, 26);
    button->setHeadImg(normal[0], normal[1], normal[2]);
    button->setAlterHead(alternate[0], alternate[1], alternate[2]);
    button->setTitle(QStringLiteral("Apply"));
    button->setDown(pressed);
    button->setEnabled(enabled);
    return button;
}

MGComboBox* combo(bool enabled, bool hovered)
{
    auto* box = new MGComboBox;
    box->addItems({QStringLiteral("720 x 480"), QStringLiteral("720 x 576")});
    // The hover is a synthetic enter event, delivered at once by sendEvent; no leave event follows
    // it here, so the box stays hovered.
    if (hovered) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(box, &enter);
    }
    box->setEnabled(enabled);
    return box;
}

MGTokenTextField* tokenField(bool skinned, const QString& text)
{
    auto* field = new MGTokenTextField;
    if (skinned) {
        field->cell().setImageName(QStringLiteral("MainSlice"));
        field->cell().setNormalBGImageSliceName(QStringLiteral("id2-337_"));
    }
    field->setPlaceholderText(QStringLiteral("Keywords"));
    field->setText(text);
    return field;
}

QImage popCellsSheet()
{
    const QSize big(180, 28), small(180, 22), list(180, 100), button(110, 26), field(180, 24);
    // The widgets are made when the lambdas are called, not with the list. An empty {} as the
    // arrow view's last argument means no press.
    const QList<WidgetSample> samples = {
        {QStringLiteral("custom pop-up, default pictures"),
         [] { return custom(false, false, false, false, true); }, big},
        {QStringLiteral("custom pop-up, title picture, coral title"),
         [] { return custom(false, true, true, false, true); }, big},
        {QStringLiteral("custom pop-up, own pictures"),
         [] { return custom(true, false, false, false, true); }, small},
        {QStringLiteral("custom pop-up, disabled"), [] { return custom(false, true, false, false, false); },
         big},
        {QStringLiteral("custom pop-up, system drawn"),
         [] { return custom(false, false, false, true, true); }, big},
        {QStringLiteral("second pop-up"), [] { return second(true); }, small},
        {QStringLiteral("second pop-up, disabled"), [] { return second(false); }, small},
        {QStringLiteral("arrow pop view, no pictures"), [] { return arrowPop(false, false, {}); }, list},
        {QStringLiteral("arrow pop view, vertical parts, middle row pressed"),
         [] { return arrowPop(true, true, 45); }, list},
        {QStringLiteral("arrow pop view, horizontal parts, lowest row pressed"),
         [] { return arrowPop(true, false, 20); }, list},
        {QStringLiteral("three-part button"), [] { return threePart(false, true); }, button},
        {QStringLiteral("three-part button, pressed"), [] { return threePart(true, true); }, button},
        {QStringLiteral("three-part button, disabled"), [] { return threePart(false, false); }, button},
        {QStringLiteral("combo box"), [] { return combo(true, false); }, QSize(160, 24)},
        {QStringLiteral("combo box, hovered"), [] { return combo(true, true); }, QSize(160, 24)},
        {QStringLiteral("combo box, disabled"), [] { return combo(false, false); }, QSize(160, 24)},
        {QStringLiteral("token field, path-field slice"),
         [] { return tokenField(true, QStringLiteral("holiday, beach")); }, field},
        {QStringLiteral("token field, placeholder"), [] { return tokenField(true, QString()); }, field},
        {QStringLiteral("token field, no slice"), [] { return tokenField(false, QStringLiteral("holiday")); },
         field},
    };
    return sampleColumn(QStringLiteral("Picture pop-ups"), samples);
}

} // namespace

QList<Sheet> popCellSheets()
{
    return {{QStringLiteral("popcells"), popCellsSheet}};
}

} // namespace Gallery
