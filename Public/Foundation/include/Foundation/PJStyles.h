#pragma once

// The numbered looks of the skinned controls as data: the slice names and
// colours a style number gives a hover button, check button, pull-down cell,
// text field cell or slider cell. Each control applies its style in the
// order of the fields. A style number a table does not list gives none: the
// control keeps its look. All slices are in the image "MainSlice".

#include <QColor>
#include <QString>

#include <optional>

struct PJHoverButtonStyle
{
    qint64 drawMode = 1;
    QString imageName;
    QString normal;
    QString hover;
    QString down;
    QString disabled;
    std::optional<QColor> titleColor; // through the button's setTextColor; none leaves it
};

// Styles 0, 1, 2, 4, 5, 6 and 7 (three-part).
std::optional<PJHoverButtonStyle> pjHoverButtonStyle(qint64 style);
// The browse look of the small buttons beside a path field (one slice).
PJHoverButtonStyle pjPathSeleteButtonStyle();

// Pictures handed in this order to setNormalImageOnState, setNormalImageOffState,
// setHoverImageOnState, setHoverImageOffState, setAlterImageOnState,
// setAlterImageOffState, setDisableImageOnState, setDisableImageOffState;
// then the title colour. The mixed-state pictures are left alone.
struct PJCheckButtonStyle
{
    QString imageName;
    QString normalOn;
    QString normalOff;
    QString hoverOn;
    QString hoverOff;
    QString alterOn;
    QString alterOff;
    QString disableOn;
    QString disableOff;
    QColor titleColor;
};

// Style 3, and one look for every other number.
PJCheckButtonStyle pjCheckButtonStyle(qint64 style);

struct PJPullDownButtonCellStyle
{
    qint64 iconStyle = 0;
    qint64 drawMode = 1;
    QString imageName;
    QString normalBackground;
    QString highlightBackground;
    QString hoveredBackground;
    QString disabledBackground;
    QColor highlightTitleColor;
    QColor normalTitleColor;
    QColor disabledTitleColor;
};

// Styles 0 and 1.
std::optional<PJPullDownButtonCellStyle> pjPullDownButtonCellStyle(qint64 style);

struct PJTextFieldCellStyle
{
    QString imageName;
    QString backgroundSlice;
};

// Styles 0 and 1.
std::optional<PJTextFieldCellStyle> pjTextFieldCellStyle(qint64 style);

// Pictures handed in this order to setSliderTrackImage, setSliderTrackPosImage,
// setKnobNormalImage and setKnobFocusImage.
struct PJSliderStyle
{
    QString imageName;
    QString track;
    QString filledTrack;
    QString knob;
    QString focusedKnob;
};

// Styles 0 and 1.
std::optional<PJSliderStyle> pjSliderStyle(qint32 style);
