// make-effects SHARE_DIR: writes the effect list (EffectPlug/VideoEffect.xml)
// and its thumbnails (NewEffectImage/*.png, 80 x 60 and @2x, as the artwork
// tool draws None.png) from Tessarine's effect table, each thumbnail one
// picture drawn here put through that effect's own filters. The same bytes
// on every run.

#include "Tessarine/EffectTable.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

// A landscape with clear shapes, edges and colours, so that every effect
// shows in a thumbnail; drawn on a 120 x 90 grid.
QImage samplePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the shapes keep grid coordinates at either size: 80 x 60 scales by 2/3 and 160 x 120 by
    // 4/3, so both samples show the same scene.
    p.scale(width / 120.0, height / 90.0);
    QLinearGradient sky(0, 0, 0, 60);
    sky.setColorAt(0, QColor(60, 120, 210));
    sky.setColorAt(1, QColor(170, 210, 245));
    // A new QImage has undefined pixels; this fill covers the whole grid, so every pixel has a
    // value before the shapes go on top. Below y = 60 the gradient continues in its last colour.
    p.fillRect(QRectF(0, 0, 120, 90), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 205, 70));
    p.drawEllipse(QPointF(88, 22), 12, 12);
    QPainterPath hills;
    hills.moveTo(0, 62);
    hills.cubicTo(30, 40, 55, 70, 80, 52);
    hills.cubicTo(95, 44, 110, 50, 120, 56);
    hills.lineTo(120, 90);
    hills.lineTo(0, 90);
    hills.closeSubpath();
    p.setBrush(QColor(70, 150, 60));
    p.drawPath(hills);
    p.setBrush(QColor(200, 70, 50));
    p.drawRect(QRectF(22, 56, 22, 16));
    QPolygonF roof;
    // The roof's base at 57 lies one unit below the wall's top at 56, so no sky shows between
    // them.
    roof << QPointF(19, 57) << QPointF(33, 45) << QPointF(47, 57);
    p.setBrush(QColor(120, 60, 40));
    p.drawPolygon(roof);
    p.setBrush(QColor(250, 240, 200));
    p.drawRect(QRectF(29, 62, 7, 10));
    // Painting must be finished before the image is handed on.
    p.end();
    return image;
}

// Prints its own message on failure, so the caller just returns. The target path is replaced at
// commit(), which keeps a half-written PNG from appearing there.
bool writePng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "make-effects: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-effects SHARE_DIR\n");
        return 2;
    }
    const QDir share(QString::fromLocal8Bit(argv[1]));
    const QString imageFolder = share.filePath(QStringLiteral("NewEffectImage"));
    const QString listFolder = share.filePath(QStringLiteral("EffectPlug"));
    if (!QDir().mkpath(imageFolder) || !QDir().mkpath(listFolder)) {
        std::fprintf(stderr, "make-effects: cannot make the folders in %s\n", argv[1]);
        return 1;
    }

    // None.png comes from the artwork tool.
    const QImage samples[] = {samplePicture(80, 60), samplePicture(160, 120)};

    // The list is collected in memory and saved after the last thumbnail, so a failing effect ends
    // the run with an earlier list file untouched.
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("VideoEffect"));
    for (const Tessarine::EffectEntry& effect : Tessarine::EffectTable::effects()) {
        for (int scale = 1; scale <= 2; ++scale) {
            // Scale 1 takes the 80 x 60 sample and scale 2 the 160 x 120 one. The filters run on
            // each size separately; the large thumbnail is not an enlarged small one.
            auto thumbnail = Tessarine::EffectTable::applyToImage(samples[scale - 1], effect.filters);
            if (!thumbnail) {
                std::fprintf(stderr, "make-effects: %s: %s\n", qPrintable(effect.caption),
                             qPrintable(thumbnail.error().message));
                return 1;
            }
            QString name = effect.thumbFileName;
            if (scale == 2)
                name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
            if (!writePng(thumbnail.value(), QDir(imageFolder).filePath(name)))
                return 1;
        }
        writer.writeStartElement(QStringLiteral("PlugInfo"));
        writer.writeTextElement(QStringLiteral("Caption"), effect.caption);
        writer.writeTextElement(QStringLiteral("GUID"), effect.guid);
        // The list names the 1x file alone; the @2x file is found by its suffix.
        writer.writeTextElement(QStringLiteral("ThumbFileName"), effect.thumbFileName);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();

    QSaveFile list(QDir(listFolder).filePath(QStringLiteral("VideoEffect.xml")));
    // A short write counts as a failure too, and without commit() the old list remains.
    if (!list.open(QIODevice::WriteOnly) || list.write(xml) != xml.size() || !list.commit()) {
        std::fprintf(stderr, "make-effects: cannot write the effect list\n");
        return 1;
    }
    return 0;
}
