/*
 * Builds the slice image that the button tests draw from and gives them small helpers for pixels
 * and hover events. The first call of testImageName() paints the atlas at both scales, writes its
 * XML and registers it with the shared SlicesManager; later calls only return the name. The colour
 * functions serve both the painting and the tests' expectations, so the two can't drift apart.
 */
#include "ButtonsSupport.h"

#include "support/TestEnvironment.h"

#include "Brindle/Brindle.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace ButtonsSupport {

QColor normalColor() { return QColor(0, 0, 255); }
QColor hoverColor() { return QColor(0, 255, 0); }
QColor downColor() { return QColor(255, 255, 0); }
QColor disabledColor() { return QColor(255, 0, 255); }
QColor iconColor() { return QColor(0, 255, 255); }

QString testImageName()
{
    // The initialiser of a function's static variable runs once, even with several threads, which
    // keeps the image from being registered twice.
    static const QString name = [] {
        const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("slices"));
        const QColor colors[] = {normalColor(), hoverColor(), downColor(), disabledColor()};
        // Must stay in the order of the colours above: index i links colour, name and position.
        const char* names[] = {"normal", "hover", "down", "disabled"};
        for (int scale : {1, 2}) {
            QImage atlas(100 * scale, 10 * scale, QImage::Format_ARGB32);
            atlas.fill(Qt::transparent);
            QPainter painter(&atlas);
            // Slice 2, "down", covers columns 40 to 59 at 1x and 80 to 119 at 2x.
            for (int i = 0; i < 4; ++i)
                painter.fillRect(QRect(20 * i * scale, 0, 20 * scale, 10 * scale), colors[i]);
            painter.fillRect(QRect(80 * scale, 0, 8 * scale, 8 * scale), iconColor());
            painter.fillRect(QRect(90 * scale, 0, 8 * scale, 8 * scale), Qt::white);
            painter.end();
            atlas.save(dir + (scale == 1 ? "/Test.png" : "/Test@2x.png"));
        }
        QString xml = QStringLiteral(
            "<sliceImage name=\"TestSlice\" file=\"Test.png\" file2x=\"Test@2x.png\">\n");
        // Positions are given in 1x units only, so the larger atlas has to keep the same layout
        // doubled.
        for (int i = 0; i < 4; ++i)
            xml += QStringLiteral("<slice name=\"%1\" x=\"%2\" y=\"0\" width=\"20\" height=\"10\" "
                                  "left=\"2\" top=\"2\" right=\"2\" bottom=\"2\"/>\n")
                       .arg(QLatin1String(names[i]))
                       .arg(20 * i);
        xml += QStringLiteral("<slice name=\"icon\" x=\"80\" y=\"0\" width=\"8\" height=\"8\"/>\n"
                              "<slice name=\"icon2\" x=\"90\" y=\"0\" width=\"8\" height=\"8\"/>\n"
                              "</sliceImage>\n");
        // Both pictures and the XML are on disk before the manager is told about them.
        TestEnvironment::writeFile(dir + "/Test.xml", xml.toUtf8());
        SlicesManager::defaultManager().addConfigFile(dir + "/Test.xml");
        return QStringLiteral("TestSlice");
    }();
    return name;
}

QImage canvas(int width, int height, const QColor& ground)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    // The bound is inclusive and alpha counts too: with a tolerance of 3, 252 matches 255 and 251
    // doesn't.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

void sendEnter(QWidget& widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers directly, so the widget has handled the event when this returns.
    QApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

} // namespace ButtonsSupport
