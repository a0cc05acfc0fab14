/*
 * Draws sheets of check boxes and radio buttons, link labels and message boxes, one sample to a
 * row with its label, its 1x picture and its 2x picture. A sample is a label with a function that
 * builds and sets up a widget; sampleSheet calls it, renders the widget twice, deletes it and lays
 * out the rows once their sizes are known. States are set directly on the widgets, without sending
 * events.
 */
#include "CheckBoxSheets.h"

#include "Foundation/HXUrlLabel.h"
#include "Foundation/KVClickTextField.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGMessageBox.h"

#include "Brindle/Brindle.h"

#include <QPainter>

#include <functional>

namespace Gallery {

namespace {

const QColor sheetGround(36, 36, 39);
const QColor stage(247, 247, 247); // the dialogs' ground
const QColor labelColour(218, 218, 218);
constexpr int gap = 12;

// Sized in pixels, so the lettering doesn't change with the resolution of the image it is painted
// on.
QFont font(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The widget drawn at a scale on the dialogs' ground.
QImage render(QWidget& widget, int scale)
{
    // The ratio makes the painter work in widget points on the larger image: a widget of 200 by 20
    // at scale 2 gets 400 by 40 pixels and draws its detail at that resolution, not as an enlarged
    // 1x picture.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(stage);
    // Leaving out DrawWindowBackground keeps the widget from filling in its own window background,
    // so the stage colour filled above stays visible behind it.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct Sample
{
    QString label;
    // The function must set the pointer to a new widget without a parent. Ownership passes to
    // sampleSheet, which deletes it after drawing.
    std::function<void(QWidget*& owner)> make; // builds the widget into owner
};

// Rows of samples: the label, the 1x picture and the 2x picture.
QImage sampleSheet(const QString& title, const QList<Sample>& samples)
{
    struct Drawn
    {
        QString label;
        QImage one, two;
    };
    QList<Drawn> drawn;
    int rowsHeight = 0, widest = 0;
    for (const Sample& sample : samples) {
        // Rendering dereferences this pointer without a test, so a sample that leaves it null
        // would crash.
        QWidget* widget = nullptr;
        sample.make(widget);
        Drawn d{sample.label, render(*widget, 1), render(*widget, 2)};
        // Both pictures are finished by now and hold no reference to the widget.
        delete widget;
        // Image sizes count pixels whatever the ratio, so a widget 20 points high adds 40 + 12 =
        // 52. The 1x picture stands beside the 2x one and needs no height of its own.
        rowsHeight += d.two.height() / 2 * 2 + gap;
        widest = std::max(widest, d.one.width() + d.two.width() / 2 * 2);
        drawn.append(d);
    }
    const int labelWidth = 220;
    // The four gaps are the left margin, the space between the pictures and a double margin on the
    // right. For a widget 200 wide, the pictures start at 232 and 444, the second ends at 844 and
    // the sheet is 220 + 600 + 48 = 868 wide.
    QImage sheet(labelWidth + widest + 4 * gap, 40 + rowsHeight + gap, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(sheetGround);
    QPainter p(&sheet);
    p.setPen(labelColour);
    p.setFont(font(13, true));
    p.drawText(QRect(gap, 8, sheet.width(), 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 (%2)").arg(title).arg(drawn.size()));
    p.setFont(font(11));
    int y = 40;
    for (const Drawn& d : drawn) {
        const int rowHeight = d.two.height();
        // Half the 2x height is the height of the 1x picture, so the label is centred on that
        // picture at the top of the row.
        p.drawText(QRect(gap, y, labelWidth, rowHeight / 2), Qt::AlignLeft | Qt::AlignVCenter, d.label);
        QImage one = d.one, two = d.two;
        one.setDevicePixelRatio(1);
        two.setDevicePixelRatio(1); // shown pixel for pixel
        p.drawImage(QPoint(gap + labelWidth, y), one);
        // Follows the width of this row's own 1x picture, so the 2x pictures line up only between
        // samples of equal width.
        p.drawImage(QPoint(2 * gap + labelWidth + one.width(), y), two);
        y += rowHeight + gap;
    }
    return sheet;
}

enum class Look { Normal, Hover, Pressed, Disabled };

QString lookName(Look look)
{
    switch (look) {
    case Look::Normal:
        return QStringLiteral("normal");
    case Look::Hover:
        return QStringLiteral("hover");
    case Look::Pressed:
        return QStringLiteral("pressed");
    case Look::Disabled:
        return QStringLiteral("disabled");
    }
    // Reached only for a value outside the four enumerators; the switch has no default.
    return {};
}

// Any value other than on and off is named mixed.
QString stateName(int state)
{
    return state == MGCheckBoxCell::NSOnState    ? QStringLiteral("on")
           : state == MGCheckBoxCell::NSOffState ? QStringLiteral("off")
                                                 : QStringLiteral("mixed");
}

// Check boxes give 3 states by 4 looks = 12 samples and radio buttons 2 by 4 = 8. With the long
// title at the end, the sheet has 21.
QImage checkBoxSheet()
{
    QList<Sample> samples;
    for (int style : {int(MGCheckButton::CheckBox), int(MGCheckButton::Radio)}) {
        const QString kind =
            style == MGCheckButton::Radio ? QStringLiteral("radio") : QStringLiteral("check box");
        for (int state :
             {MGCheckBoxCell::NSOffState, MGCheckBoxCell::NSOnState, MGCheckBoxCell::NSMixedState}) {
            // Radio buttons are shown on and off, without a mixed state.
            if (style == MGCheckButton::Radio && state == MGCheckBoxCell::NSMixedState)
                continue;
            for (Look look : {Look::Normal, Look::Hover, Look::Pressed, Look::Disabled}) {
                // The lambda copies style, state and look, because it runs in sampleSheet after
                // these loops have ended.
                samples.append({QStringLiteral("%1, %2, %3").arg(kind, stateName(state), lookName(look)),
                                [=](QWidget*& owner) {
                                    auto* button = new MGCheckButton;
                                    owner = button;
                                    button->setCheckBoxStyle(style);
                                    button->setText(QStringLiteral("Do not ask me again"));
                                    button->setTextColor(QColor(49, 49, 49));
                                    button->resize(200, 20);
                                    button->setState(state);
                                    button->setEnabled(look != Look::Disabled);
                                    // The flags are written straight to the cell, so no pointer
                                    // has to be simulated. At most one of them is set, and the
                                    // disabled look has neither.
                                    button->cell().setMouseOver(look == Look::Hover);
                                    button->cell().setMouseDown(look == Look::Pressed);
                                }});
            }
        }
    }
    // The title is meant to be too long for the 200 points the other samples use, so the row shows
    // how it is cut.
    samples.append({QStringLiteral("check box, long title cut"), [](QWidget*& owner) {
                        auto* button = new MGCheckButton;
                        owner = button;
                        button->setText(QStringLiteral("Shut the computer down when the disc is finished"));
                        button->resize(200, 20);
                    }});
    return sampleSheet(QStringLiteral("Check boxes and radio buttons"), samples);
}

QImage linkSheet()
{
    // The optional colour chooses between the plain and the pointer-over link. It arrives by
    // reference, but the inner lambda stores a copy, which matters because the argument is a
    // temporary that is gone when the sample is built.
    auto link = [](Qt::Alignment alignment, const std::optional<QColor>& over) {
        return [=](QWidget*& owner) {
            auto* label = new HXUrlLabel;
            owner = label;
            label->setText(QStringLiteral("Learn more about disc types"));
            label->setAlignment(alignment | Qt::AlignVCenter);
            label->resize(300, 20);
            // Set before the text is rebuilt below, so that the pointer-over version is made with
            // the new colour already in place.
            label->setMoveOverForegroundColor(over);
            if (over)
                label->resetMoveOverAttributedString();
            else
                label->resetAttributedString();
        };
    };
    QList<Sample> samples = {
        {QStringLiteral("link, left"), link(Qt::AlignLeft, std::nullopt)},
        {QStringLiteral("link, right"), link(Qt::AlignRight, std::nullopt)},
        {QStringLiteral("link, pointer over"), link(Qt::AlignLeft, QColor(51, 213, 87))},
        {QStringLiteral("clickable text field"),
         [](QWidget*& owner) {
             auto* field = new KVClickTextField;
             owner = field;
             field->setText(QStringLiteral("Show details"));
             field->resize(300, 20);
         }},
    };
    return sampleSheet(QStringLiteral("Link labels"), samples);
}

QPixmap mainSlice(const char* name)
{
    return SlicesManager::defaultManager().sliceNamed(QLatin1String(name), QStringLiteral("MainSlice"));
}

QImage messageBoxSheet()
{
    // Wraps a function that only fills in a box, so that creating it and handing it to the owner
    // is written once. Nothing here shows or runs the box; it is only rendered.
    auto box = [](std::function<void(MGMessageBox*)> fill) {
        return [fill](QWidget*& owner) {
            auto* box = new MGMessageBox;
            owner = box;
            fill(box);
        };
    };
    QList<Sample> samples = {
        {QStringLiteral("one button, note"), box([](MGMessageBox* b) {
             b->setTitle(QStringLiteral("Warning!"));
             b->setMessage(QStringLiteral("The disc could not be finished."));
             b->setNote(QStringLiteral("The burner stopped answering. Check the drive and try again."));
             b->setDefaultButton(QStringLiteral("OK"));
             b->setHiddenOtherButton();
             b->setImage(mainSlice("id2-804_"));
         })},
        {QStringLiteral("two buttons, no note"), box([](MGMessageBox* b) {
             b->setMessage(QStringLiteral("Do you want to burn the disc now?"));
             b->setDefaultButton(QStringLiteral("Burn"));
             b->setOtherButton(QStringLiteral("Later"));
             b->setNote(QString());
             b->setImage(mainSlice("id2-806_"));
         })},
        {QStringLiteral("three buttons"), box([](MGMessageBox* b) {
             b->setMessage(QStringLiteral("Save the changes to the project?"));
             b->setNote(QStringLiteral("Your changes are lost if you do not save them."));
             b->setDefaultButton(QStringLiteral("Save"));
             b->setOtherButton(QStringLiteral("Don't Save"));
             b->setThreeButton(QStringLiteral("Cancel"));
             b->setImage(mainSlice("MessageBox_Qustion"));
         })},
        {QStringLiteral("check box"), box([](MGMessageBox* b) {
             b->setMessage(QStringLiteral("Remove the chapter from the menu?"));
             b->setCheckButtonTitle(QStringLiteral("Do not ask me again"));
             // Ticked in advance, so the sheet shows the box's check button in its on state.
             b->noteCheckButton()->setState(MGCheckBoxCell::NSOnState);
             b->setDefaultButton(QStringLiteral("Remove"));
             b->setOtherButton(QStringLiteral("Keep"));
             b->setImage(mainSlice("MessageBox_Qustion"));
         })},
        {QStringLiteral("link"), box([](MGMessageBox* b) {
             // The one sample that asks for its own frame size. At 600 points wide its two
             // pictures take 600 + 1200 = 1800 pixels, and the sheet must be at least 2068 wide to
             // hold them.
             b->setFrameSize(QSize(600, 220));
             b->setMessage(QStringLiteral("A newer version is ready."));
             b->setTip(QStringLiteral("What is new"));
             b->setTipUrl(QStringLiteral("https://example.org/new"));
             b->setDefaultButton(QStringLiteral("Update"));
             b->setOtherButton(QStringLiteral("Later"));
             b->setImage(mainSlice("MessageBox_Qustion"));
         })},
        {QStringLiteral("sheet"), box([](MGMessageBox* b) {
             // Called before the texts and buttons are set, the one sample here that uses sheet
             // mode.
             b->setBeginSheetMode();
             b->setMessage(QStringLiteral("Stop burning? The disc may be unusable."));
             b->setDefaultButton(QStringLiteral("Stop"));
             b->setOtherButton(QStringLiteral("Go on"));
             b->setImage(mainSlice("MessageBox_Warning"));
         })},
    };
    return sampleSheet(QStringLiteral("Message boxes"), samples);
}

} // namespace

// Pairs names with functions that are not called yet, so listing the sheets builds no widgets.
QList<Sheet> checkBoxSheets()
{
    return {{QStringLiteral("checkboxes"), checkBoxSheet},
            {QStringLiteral("links"), linkSheet},
            {QStringLiteral("messagebox"), messageBoxSheet}};
}

} // namespace Gallery
