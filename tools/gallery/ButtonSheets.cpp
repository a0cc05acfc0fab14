/*
 * Draws three sheets of button widgets: hover buttons, pop-ups and buttons made from pictures. A
 * sheet function describes its controls as rows of small makers, and gridSheet runs them, renders
 * the widget at 1x and 2x on the row's ground, measures the results and then paints the whole
 * sheet. States such as hover and pressed come mostly from synthetic events sent to a fresh
 * widget, so one state can't leak into the next. Rows may also name a function that gives the
 * widget's zones, which is asked after the pictures have been taken.
 */
#include "ButtonSheets.h"

#include "WidgetPictures.h"

#include "Foundation/BackgroundButton.h"
#include "Foundation/CropImageButton.h"
#include "Foundation/CustomPopUpButton.h"
#include "Foundation/HXHoverButton.h"
#include "Foundation/HXToolButton.h"
#include "Foundation/ImageFunctions.h"
#include "Foundation/ImagePopUpButton.h"
#include "Foundation/ImagePopupButton.h"
#include "Foundation/MGHandCurButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGPopupButton.h"
#include "Foundation/TGImageCell.h"

#include "Brindle/Brindle.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <optional>
#include <type_traits>

namespace Gallery {

namespace {

const QColor sheetGround(36, 36, 39);
const QColor stage(247, 247, 247); // the dialogs' ground
const QColor labelColour(218, 218, 218);
const QColor darkPanel(46, 46, 50);
const QColor zoneColour(230, 40, 160);
// The label column includes the space to its right: pictures start at gap + labelWidth = 202,
// while label text is laid out from 12 to 190.
constexpr int gap = 12;
constexpr int labelWidth = 190;

// The size is in pixels, not points, so the text keeps its size whatever resolution the picture
// reports.
QFont font(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

using Make = std::function<std::unique_ptr<QWidget>()>;
using Zones = std::function<QList<QRectF>(QWidget&)>; // y down, in the widget

// One control in the sheet's columns of states; an empty maker leaves its
// column blank. Zones, when given, are outlined on the first state's picture
// in a last column.
struct Row
{
    QString label;
    // Matched to the column titles by position. A list shorter than the titles leaves the
    // remaining columns blank, so trailing states can simply be left off.
    QList<Make> states;
    // Asked once per row, on the widget of the first state, so a row with zones needs a real maker
    // in first place.
    Zones zones = {};
    QColor ground = stage;
};

// The marks are set as a user sets them: by the events the widget receives.
void enter(QWidget& widget)
{
    // The event is sent synchronously, so the widget has handled it by the time this returns. No
    // leave event follows, and the pointer still counts as inside when the picture is taken.
    const QPointF middle(widget.width() / 2.0, widget.height() / 2.0);
    QEnterEvent event(middle, middle, widget.mapToGlobal(middle));
    QCoreApplication::sendEvent(&widget, &event);
}

// The last button argument is the set of buttons held after the event: left for a press, none for
// a release. Any type other than a press is sent as if nothing were held, so this doesn't suit a
// drag.
void mouse(QWidget& widget, QEvent::Type type, const QPointF& at)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// Sends no release, which keeps the widget down while it is drawn. Without a point it presses a
// third of the way across at half height, for a 100 by 28 button at about (33.3, 14).
void press(QWidget& widget, std::optional<QPointF> at = std::nullopt)
{
    mouse(widget, QEvent::MouseButtonPress,
          at.value_or(QPointF(widget.width() / 3.0, widget.height() / 2.0)));
}

// Press and release land on the same point, so the widget sees a completed click and not a press
// that was dragged away.
void click(QWidget& widget, const QPointF& at)
{
    mouse(widget, QEvent::MouseButtonPress, at);
    mouse(widget, QEvent::MouseButtonRelease, at);
}

// The picture is taken by value, so painting on it detaches a copy and the first column keeps its
// picture without outlines.
QImage withZones(QImage picture, const QList<QRectF>& zones, int scale)
{
    QPainter p(&picture);
    p.setPen(QPen(zoneColour, 1, Qt::DashLine));
    // Zones come in widget points and are scaled to pixels; the half-pixel inset puts the
    // one-pixel pen on pixel centres, inside the zone. A zone at (150, 0) of 30 by 28 becomes
    // (300, 0) of 60 by 56 at 2x, and its outline runs from 300.5 to 359.5 across.
    for (const QRectF& zone : zones)
        p.drawRect(QRectF(zone.topLeft() * scale, zone.size() * scale).adjusted(0.5, 0.5, -0.5, -0.5));
    return picture;
}

// The widget at a scale over the ground it stands on in a window.
QImage onGround(QWidget& widget, int scale, const QColor& ground)
{
    QImage picture = rendered(widget, scale);
    // A new image has a device pixel ratio of 1, so everything painted on it later, the zone
    // outlines included, is placed in pixels.
    QImage grounded(picture.size(), QImage::Format_ARGB32_Premultiplied);
    grounded.fill(ground);
    // The temporary painter ends with this statement, so the image is finished before it is
    // returned.
    QPainter(&grounded).drawImage(0, 0, picture);
    return grounded;
}

// Columns of states, each control at 1x above its 2x picture.
QImage gridSheet(const QString& title, QStringList columns, const QList<Row>& rows)
{
    // What the first pass keeps of a row. The sheet's size depends on the largest pictures, so all
    // rows are rendered and measured before the sheet is created and painted.
    struct Drawn
    {
        QString label;
        QList<QImage> one, two; // one per column, then the zones
        int oneHeight = 0, twoHeight = 0;
    };
    QList<Drawn> drawn;
    bool anyZones = false;
    // One entry more than the titles, for the zones. The minimum of 60 leaves room for a column's
    // title even where its pictures are narrow or absent.
    QList<int> columnWidth(columns.size() + 1, 60);
    for (const Row& row : rows) {
        // The lists start out filled with null images. These measure 0 by 0 and draw nothing, so a
        // blank state needs no special case further down.
        Drawn d{row.label, QList<QImage>(columns.size() + 1), QList<QImage>(columns.size() + 1)};
        for (qsizetype i = 0; i < columns.size() && i < row.states.size(); ++i) {
            if (!row.states[i])
                continue;
            // The widget lives for one turn of the loop. Both scales are taken from this same
            // widget, so they show the same state, and it is destroyed before the next state is
            // built.
            const std::unique_ptr<QWidget> widget = row.states[i]();
            d.one[i] = onGround(*widget, 1, row.ground);
            d.two[i] = onGround(*widget, 2, row.ground);
            // This has to follow both renderings, since a zones function may send events of its
            // own: the split pop-up's clicks the arrow, which could change how the button looks.
            if (i == 0 && row.zones) {
                const QList<QRectF> zones = row.zones(*widget);
                d.one.last() = withZones(d.one[0], zones, 1);
                d.two.last() = withZones(d.two[0], zones, 2);
                anyZones = true;
            }
        }
        for (qsizetype i = 0; i < d.two.size(); ++i) {
            // Widths are taken from the 2x pictures, the wider of the two, while the heights are
            // kept apart because the two pictures are stacked.
            columnWidth[i] = std::max(columnWidth[i], d.two[i].width());
            d.oneHeight = std::max(d.oneHeight, d.one[i].height());
            d.twoHeight = std::max(d.twoHeight, d.two[i].height());
        }
        drawn.append(d);
    }
    // Adding the title is what makes the last column exist. The loops below run over the titles,
    // so without zones the spare width entry and the null images in last place are left out.
    if (anyZones)
        columns << QStringLiteral("zones");
    // The height starts with 40 for the title, 20 for the column titles and a closing gap. A row
    // whose pictures are 28 and 56 high then adds 28 + 4 + 56 + 12 = 100. Five columns 200 wide
    // make a sheet 202 + 5 * 212 = 1262 wide.
    int width = labelWidth + gap, height = 40 + 20 + gap;
    for (qsizetype i = 0; i < columns.size(); ++i)
        width += columnWidth[i] + gap;
    for (const Drawn& d : drawn)
        height += d.oneHeight + 4 + d.twoHeight + gap;
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(sheetGround);
    QPainter p(&sheet);
    p.setPen(labelColour);
    p.setFont(font(13, true));
    p.drawText(QRect(gap, 8, width - 2 * gap, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 (%2)").arg(title).arg(drawn.size()));
    p.setFont(font(11));
    // Left edges of the columns, kept so that the rows line up under the titles.
    QList<int> columnX;
    int x = gap + labelWidth;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        columnX.append(x);
        p.drawText(QRect(x, 40, columnWidth[i] + gap, 16), Qt::AlignLeft | Qt::AlignVCenter, columns[i]);
        x += columnWidth[i] + gap;
    }
    // Has to start at the same 40 + 20 that the height was computed with, or the last row would
    // run off the sheet.
    int y = 40 + 20;
    for (const Drawn& d : drawn) {
        // The label is centred on the 1x picture, with at least 16 pixels so that a line of text
        // fits beside a very low control.
        p.drawText(QRect(gap, y, labelWidth - gap, std::max(d.oneHeight, 16)),
                   Qt::AlignLeft | Qt::AlignVCenter, d.label);
        for (qsizetype i = 0; i < columnX.size(); ++i) {
            p.drawImage(QPoint(columnX[i], y), d.one[i]);
            // Placed below the tallest 1x picture of the row, not below its own, so the 2x
            // pictures of a row share one top edge.
            p.drawImage(QPoint(columnX[i], y + d.oneHeight + 4), d.two[i]);
        }
        y += d.oneHeight + 4 + d.twoHeight + gap;
    }
    return sheet;
}

QPixmap slice(const char* name, const char* image = "MainSlice")
{
    // The 2x art, drawn at its own size: sharp at both scales.
    return SlicesManager::defaultManager().sliceNamed(QLatin1String(name), QLatin1String(image), 2.0);
}

// The split pop-up's three-part bezel with its arrow, as one picture of a
// size (the icon pop-up stretches a single picture over its frame).
QPixmap popUpBezel(const QSize& size)
{
    // Twice the pixels with a ratio of 2: a bezel of 120 by 22 holds 240 by 44 pixels but is still
    // painted in points. The ratio must be set before the painter starts, and the fill is needed
    // because a new pixmap's contents are undefined.
    QPixmap bezel(size * 2);
    bezel.setDevicePixelRatio(2);
    bezel.fill(Qt::transparent);
    QPainter p(&bezel);
    SliceAssistant::draw3PartImage(&p, QRectF(QPointF(), size), QStringLiteral("Slice-picture-296_"),
                                   QStringLiteral("MainSlice"));
    return bezel;
}

// A maker for each of the five looks of a hover button.
enum class Look { Normal, Hover, Pressed, Disabled, Latched };
// The order must follow Look, since looks() returns its makers in that order and gridSheet pairs
// them with these titles by position alone.
const QStringList hoverColumns = {QStringLiteral("normal"), QStringLiteral("hover"),
                                  QStringLiteral("pressed"), QStringLiteral("disabled"),
                                  QStringLiteral("latched (type 1)")};

// Turns one maker of a plain widget into five, one per look, by building a new widget and then
// putting it into the state. With latches false the fifth maker is empty; callers with four
// columns cut it off with mid(0, 4).
template <typename Widget>
QList<Make> looks(std::function<std::unique_ptr<Widget>()> make, bool latches = true)
{
    QList<Make> list;
    for (Look look : {Look::Normal, Look::Hover, Look::Pressed, Look::Disabled, Look::Latched}) {
        if (look == Look::Latched && !latches) {
            list.append(Make());
            continue;
        }
        // Captures by value because the maker runs later, from gridSheet, when this function has
        // long returned.
        list.append([make, look]() -> std::unique_ptr<QWidget> {
            std::unique_ptr<Widget> widget = make();
            switch (look) {
            case Look::Normal:
                break;
            case Look::Hover:
                enter(*widget);
                break;
            // The pointer enters before it presses, as it would on screen, so a widget that tracks
            // hover sees the events in their natural order.
            case Look::Pressed:
                enter(*widget);
                press(*widget);
                break;
            case Look::Disabled:
                widget->setEnabled(false);
                break;
            case Look::Latched:
                // The type can be set only on hover buttons, so the call is compiled just for them
                // and the template still builds for the other widgets. It comes before the click,
                // so the click is handled by a button already of type 1.
                if constexpr (std::is_base_of_v<MGHoverButton, Widget>)
                    widget->setButtonType(1);
                enter(*widget);
                click(*widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
                break;
            }
            // Converts to a pointer to QWidget; the virtual destructor of QWidget lets the caller
            // delete the button through it.
            return widget;
        });
    }
    return list;
}

// The common start of most rows of the hover sheet: 100 by 28 points, with the style applied.
// Callers change the returned button further before it is put into a look.
std::unique_ptr<MGHoverButton> hoverButton(qint64 style, const QString& title = QStringLiteral("Burn"))
{
    auto button = std::make_unique<MGHoverButton>();
    button->setTitle(title);
    button->setPJButtonStyle(style);
    button->resize(100, 28);
    return button;
}

QImage hoverButtonSheet()
{
    QList<Row> rows;
    // Seven styles are listed, and style 3 gets no row. With the four special rows below, the
    // sheet has 11 rows, the number shown after its title.
    for (qint64 style : {0, 1, 2, 4, 5, 6, 7})
        rows.append({QStringLiteral("style %1").arg(style),
                     looks<MGHoverButton>([style] { return hoverButton(style); })});
    rows.append({QStringLiteral("path button"), looks<MGHoverButton>([] {
                     auto button = std::make_unique<MGHoverButton>();
                     button->setPJPathSeleteButton();
                     button->resize(24, 22);
                     return button;
                 })});
    rows.append({QStringLiteral("style 0, red dot"), looks<MGHoverButton>([] {
                     auto button = hoverButton(0, QStringLiteral("Update"));
                     button->setDrawRedOval(true);
                     return button;
                 })});
    rows.append({QStringLiteral("style 0, icon"), looks<MGHoverButton>([] {
                     auto button = hoverButton(0, QStringLiteral("Drive"));
                     button->setIconImageName(QStringLiteral("MainSlice"));
                     button->setIconSliceName(QStringLiteral("device-186_"));
                     button->setHoverIconSliceName(QStringLiteral("device-186189_"));
                     button->setIconOffset(QPointF(8, 6));
                     // The text starts at 28 to clear the icon, which is offset by 8, and ends at
                     // 28 + 64 = 92, leaving the same 8 points free on the right of the 100-point
                     // button.
                     button->cell().setTextDrawRect(QRectF(28, 0, 64, 28));
                     return button;
                 })});
    // The same 100 points as the other rows with a much longer title, to show what the button does
    // when text is short of room.
    rows.append({QStringLiteral("style 1, long title"),
                 looks<MGHoverButton>([] { return hoverButton(1, QStringLiteral("Burn the disc now")); })});
    return gridSheet(QStringLiteral("Hover buttons"), hoverColumns, rows);
}

QImage popupButtonSheet()
{
    const QStringList columns = hoverColumns.mid(0, 4); // nothing latches
    QList<Row> rows;
    // A maker of makers: the outer call fixes the options, and the inner lambda copies them, since
    // it runs after the outer call has returned.
    auto split = [](bool arrow, bool icon) {
        return [=] {
            auto button = std::make_unique<MGPopupButton>();
            button->setText(QStringLiteral("Add files"));
            button->initDefaultImages(arrow, icon);
            button->resize(140, 22);
            return button;
        };
    };
    // The arrow zone as the button reports it after a click there (y up).
    const Zones splitZones = [](QWidget& widget) {
        // The cast holds because these zones are paired only with rows that build an
        // MGPopupButton. A row of another class would need its own function.
        auto& button = static_cast<MGPopupButton&>(widget);
        // Four points in from the right edge: x = 136 on a button 140 wide. The click comes first
        // because the rectangle is read as the button reports it afterwards.
        click(button, QPointF(button.width() - 4, button.height() / 2.0));
        const QRectF up = button.popupRect();
        // Flips the rectangle to y down. Its bottom() is the larger y, which is the upper edge
        // when y runs up: a zone from 4 to 14 in a button 22 high gets its top at 22 - 14 = 8 and
        // ends at 18.
        return QList<QRectF>{QRectF(up.x(), button.height() - up.bottom(), up.width(), up.height())};
    };
    rows.append({QStringLiteral("split, arrow and icon"),
                 looks<MGPopupButton>(split(true, true), false).mid(0, 4), splitZones});
    rows.append({QStringLiteral("split, arrow only"),
                 looks<MGPopupButton>(split(true, false), false).mid(0, 4), splitZones});
    rows.append({QStringLiteral("split, no arrow"),
                 looks<MGPopupButton>(split(false, false), false).mid(0, 4), splitZones});

    // Built directly instead of through looks(), with the enabled flag as the one state. The rows
    // put empty makers in the hover and pressed places so that the disabled picture lands in the
    // fourth column.
    auto picture = [](const QString& title, bool enabled) -> Make {
        return [=] {
            auto button = std::make_unique<ImagePopupButton>();
            button->setBackgroundImage(QStringLiteral("select_m"));
            button->addItem(title);
            button->resize(180, 28);
            button->setEnabled(enabled);
            return std::unique_ptr<QWidget>(std::move(button));
        };
    };
    const Zones pictureZones = [](QWidget& widget) {
        // Presses left of the right 30 points go to the delegate.
        return QList<QRectF>{QRectF(0, 0, widget.width() - 30, widget.height()),
                             QRectF(widget.width() - 30, 0, 30, widget.height())};
    };
    rows.append({QStringLiteral("picture pop-up"),
                 {picture(QStringLiteral("DVD-5 (4.7 GB)"), true), Make(), Make(),
                  picture(QStringLiteral("DVD-5 (4.7 GB)"), false)},
                 pictureZones});
    // One state is enough here; the other three columns stay blank.
    rows.append({QStringLiteral("picture pop-up, long title"),
                 {picture(QStringLiteral("My holiday disc with every chapter"), true)},
                 pictureZones});

    auto icon = [](bool enabled) -> Make {
        return [=] {
            auto button = std::make_unique<ImagePopUpButton>();
            button->setIconImage(slice("device-186_"));
            // The bezel is made at the size the button is given below, 120 by 22, and the arrow is
            // a square of that height. Change these together, or the stretched bezel is distorted.
            button->setArrowAndBgImage(popUpBezel(QSize(120, 22)));
            button->setArrowSize(QSizeF(22, 22));
            button->addItem(QStringLiteral("Drive"));
            button->addItem(QStringLiteral("Folder"));
            button->resize(120, 22);
            button->setEnabled(enabled);
            return std::unique_ptr<QWidget>(std::move(button));
        };
    };
    // The cell works out both rectangles from the frame, so no event is sent and the widget is
    // left as it was.
    const Zones iconZones = [](QWidget& widget) {
        auto& button = static_cast<ImagePopUpButton&>(widget);
        const QRectF frame(button.rect());
        return QList<QRectF>{button.cell().titleRect(frame), button.cell().arrowRect(frame)};
    };
    rows.append({QStringLiteral("icon pop-up"), {icon(true), Make(), Make(), icon(false)}, iconZones});

    // Covers three cases: own pictures, the button's defaults and system drawing. The rows never
    // combine own pictures with system drawing.
    auto custom = [](bool own, bool system, bool enabled) -> Make {
        return [=] {
            auto button = std::make_unique<CustomPopUpButton>();
            if (own) {
                button->setLeftImage(imageNamed(QStringLiteral("select_l")));
                button->setMiddleImage(imageNamed(QStringLiteral("select_m")));
                button->setRightImage(imageNamed(QStringLiteral("select_r")));
            }
            button->setTitleImage(slice("device-186185_"));
            button->setUseSystemDraw(system);
            button->addItem(QStringLiteral("Output folder"));
            // The row with its own pictures is 22 points high, the other two are 28.
            button->resize(180, own ? 22 : 28);
            button->setEnabled(enabled);
            return std::unique_ptr<QWidget>(std::move(button));
        };
    };
    rows.append({QStringLiteral("custom pop-up, own pictures"),
                 {custom(true, false, true), Make(), Make(), custom(true, false, false)}});
    rows.append({QStringLiteral("custom pop-up, default pictures"),
                 {custom(false, false, true), Make(), Make(), custom(false, false, false)}});
    rows.append({QStringLiteral("custom pop-up, system drawn"),
                 {custom(false, true, true), Make(), Make(), custom(false, true, false)}});
    return gridSheet(QStringLiteral("Pop-up buttons"), columns, rows);
}

QImage pictureButtonSheet()
{
    const QStringList columns = hoverColumns.mid(0, 4); // nothing latches
    QList<Row> rows;
    auto background = [] {
        auto button = std::make_unique<BackgroundButton>();
        button->setImage(slice("id1-1x-25_", "Slice1"));
        button->setAlternateImage(slice("id1-1x-29_", "Slice1"));
        button->setBackgroundImg(slice("device-186_"));
        button->resize(120, 32);
        return button;
    };
    rows.append({QStringLiteral("background button"), looks<BackgroundButton>(background, false).mid(0, 4)});

    // Alignment and three-part mode are chosen by the row, so the two rows differ in both at once.
    // The null parent leaves the unique_ptr as the sole owner.
    auto crop = [](Qt::Alignment alignment, bool threePart) {
        return [=] {
            auto button = std::make_unique<CropImageButton>(nullptr, CropImageButton::Origin::InterfaceFile);
            button->setText(QStringLiteral("Crop"));
            button->setImage(slice("id2-800_"));
            button->setAlternateImage(slice("id2-806_"));
            button->setBackgroundImg(slice("id2-453_"));
            button->setIsThreePartMode(threePart);
            button->setAlignment(alignment);
            button->resize(140, 56);
            return button;
        };
    };
    rows.append({QStringLiteral("crop button, caption"),
                 looks<CropImageButton>(crop(Qt::AlignHCenter, false), false).mid(0, 4)});
    rows.append({QStringLiteral("crop button, beside, three-part"),
                 looks<CropImageButton>(crop(Qt::AlignRight, true), false).mid(0, 4)});

    // The three rows below vary the origin and the title flag one at a time from the first, so a
    // difference between two pictures can be traced to a single setting.
    auto hover = [](HXHoverButton::Origin origin, bool title) {
        return [=] {
            auto button = std::make_unique<HXHoverButton>(nullptr, origin);
            button->setText(QStringLiteral("Preview"));
            button->setHoverImage(slice("id2-474_"));
            button->setDisabledImage(slice("id2-476_"));
            button->setNeedDrawTitle(title);
            button->resize(100, 28);
            return button;
        };
    };
    rows.append({QStringLiteral("picture hover, interface file"),
                 looks<HXHoverButton>(hover(HXHoverButton::Origin::InterfaceFile, false), false).mid(0, 4)});
    rows.append({QStringLiteral("picture hover, title drawn"),
                 looks<HXHoverButton>(hover(HXHoverButton::Origin::InterfaceFile, true), false).mid(0, 4)});
    rows.append({QStringLiteral("picture hover, code (80 %)"),
                 looks<HXHoverButton>(hover(HXHoverButton::Origin::Code, false), false).mid(0, 4)});

    // Down is set through the button's status, not by a press. The hover place is empty and the
    // list stops after the third, so the disabled column is blank too.
    auto tool = [](bool down) -> Make {
        return [=] {
            auto button = std::make_unique<HXToolButton>();
            button->setUpIcon(slice("device-186_"));
            button->setDownIcon(slice("device-186189_"));
            button->setIconPoint(QPointF(8, 6));
            button->setButtonStatus(down);
            button->resize(40, 28);
            return std::unique_ptr<QWidget>(std::move(button));
        };
    };
    rows.append({QStringLiteral("tool button (up, down icon)"), {tool(false), Make(), tool(true)}});

    auto hand = [] {
        auto button = std::make_unique<MGHandCurButton>();
        button->setText(QStringLiteral("Learn more"));
        button->resize(200, 20);
        return button;
    };
    // The ground is the last field of Row, so a row that sets it must also give its zones.
    rows.append(
        {QStringLiteral("hand-cursor button"), looks<MGHandCurButton>(hand, false).mid(0, 4),
         [](QWidget& widget) { return QList<QRectF>{static_cast<MGHandCurButton&>(widget).activeRect()}; },
         darkPanel}); // its title takes the control text colour, light on the dark panels

    // The image is set to 48 by 48 in a view of 64 by 56, so the zone outlined in the last column
    // can be told apart from the view's own edge.
    auto image = [] {
        auto view = std::make_unique<TGImageCellView>();
        view->cell().setImage(slice("id2-806_"));
        view->cell().setImageSize(QSizeF(48, 48));
        view->resize(64, 56);
        return view;
    };
    rows.append(
        {QStringLiteral("image cell"), looks<TGImageCellView>(image, false).mid(0, 4), [](QWidget& widget) {
             auto& view = static_cast<TGImageCellView&>(widget);
             return QList<QRectF>{view.cell().imageRectForBounds(QRectF(view.rect()))};
         }});
    return gridSheet(QStringLiteral("Picture buttons"), columns, rows);
}

} // namespace

// The functions are listed, not called, so no widget is built until a sheet is asked for. They do
// need a running QApplication by then, because they create widgets.
QList<Sheet> buttonSheets()
{
    return {{QStringLiteral("hoverbuttons"), hoverButtonSheet},
            {QStringLiteral("popupbuttons"), popupButtonSheet},
            {QStringLiteral("picturebuttons"), pictureButtonSheet}};
}

} // namespace Gallery
