#pragma once

// A stand-in "MainSlice" holding the check box, radio button and message box
// slices, each a flat 16 x 16 square of its own colour, so that a drawn
// picture tells which slice it is. Registered once per test process, before
// any control asks for a slice.

#include "support/TestEnvironment.h"

#include "Brindle/Brindle.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace CheckBoxSliceFixture {

inline const QStringList& sliceNames()
{
    static const QStringList names = {"Slice-picture-113_",
                                      "Slice-picture-111_",
                                      "CheckBox_Checked_Disabled",
                                      "Slice-picture-109_",
                                      "Slice-picture-115_",
                                      "Slice-picture-117_",
                                      "mainform-287",
                                      "mainform-288",
                                      "mainform-289",
                                      "mainform-290",
                                      "Radio_Checked_Normal",
                                      "Radio_Unchecked_Normal",
                                      "Radio_Checked_Disabled",
                                      "Radio_Unchecked_Hover",
                                      "Radio_Unchecked_Disabled",
                                      "id2-800_",
                                      "id2-804_",
                                      "id2-806_",
                                      "MessageBox_Info",
                                      "MessageBox_Qustion",
                                      "MessageBox_Warning",
                                      "id2-425_",
                                      "id2-417_",
                                      "id2-435_",
                                      "id2-446_"};
    return names;
}

inline QColor colorOf(const QString& sliceName)
{
    const int i = int(sliceNames().indexOf(sliceName));
    return QColor(20 + 9 * i, 230 - 8 * i, (40 + 53 * i) % 256); // distinct for up to 26 slices
}

// Registers the atlas; false when another "MainSlice" came first.
inline bool registerMainSlice()
{
    if (SlicesManager::defaultManager().hasImage(QStringLiteral("MainSlice")))
        return false;
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("CheckBoxSlices"));
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<sliceImage name=\"MainSlice\" file=\"Main.png\" file2x=\"Main@2x.png\">\n");
    for (int scale : {1, 2}) {
        QImage atlas(16 * scale * int(sliceNames().size()), 16 * scale, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&atlas);
        for (int i = 0; i < sliceNames().size(); ++i)
            painter.fillRect(i * 16 * scale, 0, 16 * scale, 16 * scale, colorOf(sliceNames().at(i)));
        painter.end();
        atlas.save(folder + (scale == 1 ? "/Main.png" : "/Main@2x.png"));
    }
    for (int i = 0; i < sliceNames().size(); ++i)
        xml += QStringLiteral("  <slice name=\"%1\" x=\"%2\" y=\"0\" width=\"16\" height=\"16\"/>\n")
                   .arg(sliceNames().at(i))
                   .arg(i * 16);
    xml += QStringLiteral("</sliceImage>\n");
    TestEnvironment::writeFile(folder + "/Main.xml", xml.toUtf8());
    return SlicesManager::defaultManager().addConfigFile(folder + "/Main.xml");
}

// The colour at the picture's centre; invalid for none.
inline QColor centreOf(const QPixmap& picture)
{
    if (picture.isNull())
        return {};
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace CheckBoxSliceFixture
