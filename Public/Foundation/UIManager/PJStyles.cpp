/*
 * Maps style numbers to fixed sets of slice names and title colours for buttons, check buttons,
 * pull-down buttons, text fields and sliders. The functions keep no state and build a new value
 * for each call, with the slice file name shared between them. Most return an empty optional for a
 * number they do not know, so callers have to test the result before using it. The structs are
 * filled by position, so the order of the values has to match the order of their fields.
 */
#include "Foundation/PJStyles.h"

namespace {
// Shared by the styles below, so changing it redirects them all together.
const QString kStyleSliceFile = QStringLiteral("MainSlice");
}

std::optional<PJHoverButtonStyle> pjHoverButtonStyle(qint64 style)
{
    // Fixes the order normal, hover, down, disabled for the cases below; two names swapped in a
    // call would compile and show the wrong picture.
    const auto make = [](const char* normal, const char* hover, const char* down, const char* disabled,
                         Qt::GlobalColor title) {
        return PJHoverButtonStyle{1,
                                  kStyleSliceFile,
                                  QString::fromLatin1(normal),
                                  QString::fromLatin1(hover),
                                  QString::fromLatin1(down),
                                  QString::fromLatin1(disabled),
                                  QColor(title)};
    };
    switch (style) {
    case 0:
        return make("id2-473_", "id2-474_", "id2-475_", "id2-476_", Qt::black);
    case 1:
        return make("id2-453_", "id2-454_", "id2-455_", "id2-456_", Qt::white);
    case 2:
        return make("id2-460_", "id2-461_", "id2-462_", "id2-463_", Qt::black);
    case 4:
        return make("id2-751_", "id2-752_", "id2-753_", "id2-754_", Qt::black);
    case 5:
        // One slice serves all four states, so this style looks the same under the pointer,
        // pressed or disabled.
        return make("id2-748_", "id2-748_", "id2-748_", "id2-748_", Qt::black);
    case 6:
        return make("id2-479_", "id2-480_", "id2-481_", "id2-482_", Qt::white);
    case 7:
        return make("id2-484_", "id2-485_", "id2-486_", "id2-487_", Qt::white);
    default:
        return std::nullopt; // 3 is a check-button style
    }
}

PJHoverButtonStyle pjPathSeleteButtonStyle()
{
    // Takes no style number and so cannot fail, but its title colour is empty: code using it must
    // cope without one, unlike the numbered styles, which carry a colour.
    return {0,
            kStyleSliceFile,
            QStringLiteral("id2-364_"),
            QStringLiteral("id2-365_"),
            QStringLiteral("id2-366_"),
            QStringLiteral("id2-367_"),
            std::nullopt};
}

PJCheckButtonStyle pjCheckButtonStyle(qint64 style)
{
    // Any number other than 3 gets the second set, so there is no empty result to test for; a
    // mistyped number shows as the wrong look, not as an error. The names alternate between two
    // runs, 425 to 428 and 417 to 420, and have to stay paired in that order.
    if (style == 3)
        return {kStyleSliceFile,
                QStringLiteral("id2-425_"),
                QStringLiteral("id2-417_"),
                QStringLiteral("id2-426_"),
                QStringLiteral("id2-418_"),
                QStringLiteral("id2-427_"),
                QStringLiteral("id2-419_"),
                QStringLiteral("id2-428_"),
                QStringLiteral("id2-420_"),
                QColor(Qt::black)};
    return {kStyleSliceFile,
            QStringLiteral("id2-435_"),
            QStringLiteral("id2-446_"),
            QStringLiteral("id2-436_"),
            QStringLiteral("id2-447_"),
            QStringLiteral("id2-437_"),
            QStringLiteral("id2-448_"),
            QStringLiteral("id2-438_"),
            QStringLiteral("id2-449_"),
            QColor(Qt::black)};
}

std::optional<PJPullDownButtonCellStyle> pjPullDownButtonCellStyle(qint64 style)
{
    // The .0 matters: 49 / 255 in whole numbers is 0, which would make the text black. The result
    // equals QColor(49, 49, 49).
    const QColor title = QColor::fromRgbF(49 / 255.0, 49 / 255.0, 49 / 255.0, 1.0);
    switch (style) {
    case 0:
        return PJPullDownButtonCellStyle{0,
                                         1,
                                         kStyleSliceFile,
                                         QStringLiteral("id2-307_"),
                                         QStringLiteral("id2-309_"),
                                         QStringLiteral("id2-311_"),
                                         QStringLiteral("id2-313_"),
                                         title,
                                         title,
                                         // The disabled face is dark: its text stays legible.
                                         QColor(176, 176, 181)};
    // Differs from style 0 in its slices and in the last colour, which here is the same grey as
    // the other two.
    case 1:
        return PJPullDownButtonCellStyle{0,
                                         1,
                                         kStyleSliceFile,
                                         QStringLiteral("id2-319_"),
                                         QStringLiteral("id2-320_"),
                                         QStringLiteral("id2-321_"),
                                         QStringLiteral("id2-322_"),
                                         title,
                                         title,
                                         title};
    default:
        return std::nullopt;
    }
}

std::optional<PJTextFieldCellStyle> pjTextFieldCellStyle(qint64 style)
{
    // Both known numbers give the same slice, so 0 and 1 look alike; other numbers give nothing.
    if (style != 0 && style != 1)
        return std::nullopt;
    return PJTextFieldCellStyle{kStyleSliceFile, QStringLiteral("id2-337_")};
}

std::optional<PJSliderStyle> pjSliderStyle(qint32 style)
{
    switch (style) {
    case 0:
        return PJSliderStyle{kStyleSliceFile, QStringLiteral("id2-629_"), QStringLiteral("id2-621_"),
                             QStringLiteral("id2-660_"), QStringLiteral("id2-662_")};
    case 1:
        // Shares its first slice with style 0, so replacing that picture changes both sliders.
        return PJSliderStyle{kStyleSliceFile, QStringLiteral("id2-629_"), QStringLiteral("id2-643_"),
                             QStringLiteral("id2-665_"), QStringLiteral("id2-667_")};
    default:
        return std::nullopt;
    }
}
