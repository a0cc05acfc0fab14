/*
 * Builds the dictionary that describes one slide, loads its picture within size and memory limits,
 * and adds up the running time of a slide list. A new slide gets default timing, caption and
 * placement values plus the decoded picture. The length calculation later reads the same duration
 * and transition keys, so both sides must agree on them.
 */
#include "BrennowCode/SlideRecord.h"

#include "Quillon/OY_Logger.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>

namespace {

// Decoding budget for one picture (megabytes): a hostile or huge file is
// refused rather than exhausting memory.
constexpr int kSlidePictureAllocationLimitMB = 256;

QFont newSlideCaptionFont()
{
    // The platform font needs the GUI application; without one (a tool or a
    // plain core test) the default family serves.
    QFont font = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                     : QFont();
    font.setPointSize(20);
    return font;
}

} // namespace

QImage SlideRecord::loadLimitedImage(const QString& path, int maxSide)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAllocationLimit(kSlidePictureAllocationLimitMB);
    reader.setAutoTransform(true);
    // The size is read before decoding, so a large picture can be decoded small. It may be invalid
    // for some formats, and the check after reading then does the scaling. A limit of 0 or less
    // turns both steps off.
    const QSize size = reader.size();
    // A very thin picture could scale down to nothing: 8000 x 1 limited to 4096 gives a height of
    // 0, which expandedTo raises to 1.
    if (size.isValid() && maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (picture.isNull()) {
        OY_Logger::share().logError(QStringLiteral("Picture cannot be read: %@ (%@)"), path,
                                    reader.errorString());
        return {};
    }
    // Readers without scaled decoding hand back the full picture.
    if (maxSide > 0 && (picture.width() > maxSide || picture.height() > maxSide))
        picture = picture.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

Host::Dictionary SlideRecord::newSlide(const QString& path)
{
    Host::Dictionary slide = Host::Dictionary::make();
    slide.setValue(QStringLiteral("Rotation"), qint32(0));
    slide.setValue(QStringLiteral("Duration"), qint32(4));
    slide.setValue(QStringLiteral("Transitions"), qint32(0));
    slide.setValue(QStringLiteral("TransitionsDuration"), qint32(3));
    slide.setValue(QStringLiteral("Random"), false);
    slide.setValue(QStringLiteral("Text"), QString(""));
    slide.setValue(QStringLiteral("Location"), qint32(1));
    slide.setValue(QStringLiteral("LocationChooseCurrent"), qint32(1));
    slide.setValue(QStringLiteral("Font"), newSlideCaptionFont());
    slide.setValue(QStringLiteral("FontColor"), QColor(Qt::white));
    slide.setValue(QStringLiteral("ImgPath"), path);
    const QImage picture = loadLimitedImage(path);
    // An unreadable picture still yields a complete record with its path, so readers must expect
    // the "Image" key to be absent.
    if (!picture.isNull())
        slide.setValue(QStringLiteral("Image"), picture);
    return slide;
}

qint32 SlideRecord::lengthSeconds(const Host::Array& slides)
{
    // A transition's duration counts only when a transition is chosen. New slides store a duration
    // of 3 with transition 0, which adds nothing.
    const auto transitionOf = [](const Host::Dictionary& slide) -> qint64 {
        return slide.integer(QStringLiteral("Transitions")) != 0
                   ? slide.integer(QStringLiteral("TransitionsDuration"))
                   : 0;
    };
    qint64 total = 0;
    const int count = slides.count();
    for (int i = 0; i < count; ++i) {
        const Host::Dictionary slide = slides.dictionaryAt(i);
        total += slide.integer(QStringLiteral("Duration")) + transitionOf(slide);
    }
    // The last slide has no following slide to change to, so its transition is taken off again.
    // Two slides of 4 with transitions of 3 give 7 + 7 - 3 = 11; an empty list gives 0.
    if (count > 0)
        total -= transitionOf(slides.dictionaryAt(count - 1));
    return static_cast<qint32>(total);
}
