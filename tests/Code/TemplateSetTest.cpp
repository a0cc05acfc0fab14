/*
 * Checks the template set in the share folder as data: the catalogue against the folders on disk,
 * then each announced template in both ratios, then the fonts. checkPage does most of the work,
 * following a page's paths and areas to the files and comparing their real sizes with the stated
 * ones. A Forms object travels through those checks and gathers which template variants occurred,
 * so that the test can finally demand each one. The template fonts have to be registered through
 * shippedFamilies before text is measured.
 */
#include "support/OutsideReaders.h"

#include "Host/PropertyList.h"
#include "Host/Value.h"
#include "Lumivane/TextAttributes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The three paths build on each other and rely on being initialised in the order they are declared
// here.
const QString kShare = QStringLiteral(BRENNOW_TEST_SHARE_DIR);
const QString kTemplates = kShare + QStringLiteral("/Template");
const QString kFolder = kTemplates + QStringLiteral("/5.x");
// Serves as the dictionary keys of the two parts. The order matters too: the first entry is the
// one that gets the 768 wide canvas.
const QStringList kRatios{QStringLiteral("4:3"), QStringLiteral("16:9")};

// An unreadable file gives a default dictionary, which callers detect by testing it as a bool.
Host::Dictionary readDictionary(const QString& path)
{
    const auto value = Host::PropertyList::readFile(path);
    return value ? Host::toDictionary(*value) : Host::Dictionary();
}

struct Announcement
{
    QString name, category;
};

// Keeps the order of the property list. An unreadable file gives an empty list, so a test that
// only loops over the result has to check for emptiness itself.
QList<Announcement> catalogue()
{
    QList<Announcement> list;
    const auto value = Host::PropertyList::readFile(kTemplates + QStringLiteral("/MenuCategory.plist"));
    if (!value)
        return list;
    const Host::Array array = Host::toArray(*value);
    for (int i = 0; array && i < array.count(); ++i) {
        const Host::Dictionary entry = array.dictionaryAt(i);
        list.append({entry.string(QStringLiteral("name")), entry.string(QStringLiteral("category"))});
    }
    return list;
}

QSizeF mediaSize(const Host::Dictionary& page)
{
    return Host::sizeFromString(page.string(QStringLiteral("mediasize")));
}

// Tells whether a rectangle lies within an area of the given size whose corner is at 0, 0.
// Touching the edges is allowed, so {{0, 0}, {200, 120}} fits 200 x 120, but a rectangle without
// width or height fails wherever it lies.
bool inside(const QRectF& inner, const QSizeF& outer)
{
    return inner.width() > 0 && inner.height() > 0 && inner.left() >= 0 && inner.top() >= 0 &&
           inner.right() <= outer.width() && inner.bottom() <= outer.height();
}

// A relative path of the template files, resolved against the 5.x folder.
QString resolved(const Host::Dictionary& d, const QString& key)
{
    const QString relative = d.string(key);
    EXPECT_FALSE(relative.isEmpty()) << qPrintable(key);
    // Two dots are refused anywhere in the path, even inside a file name. The check isn't fatal,
    // so the joined path is returned regardless and a later read can fail as well.
    EXPECT_FALSE(QDir::isAbsolutePath(relative) || relative.contains(QLatin1String("..")))
        << qPrintable(relative);
    return QDir(kFolder).filePath(relative);
}

// A file that can't be read records a failure and comes back as a null image, whose size then
// fails the callers' size comparisons too.
QImage picture(const Host::Dictionary& d, const QString& key)
{
    const QString path = resolved(d, key);
    const QImage image(path);
    EXPECT_FALSE(image.isNull()) << qPrintable(path);
    return image;
}

// A movie of the page: H.264 at the page's media size, its length when given.
void expectMovie(const QString& path, const QSizeF& size, double length)
{
    SCOPED_TRACE(path.toStdString());
    const QJsonObject probe = OutsideReaders::ffprobe(path);
    const QJsonObject video = OutsideReaders::firstStream(probe, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(QSizeF(OutsideReaders::number(video, QStringLiteral("width")),
                     OutsideReaders::number(video, QStringLiteral("height"))),
              size);
    const double duration =
        OutsideReaders::number(probe.value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
    // Applies to backgrounds and intros alike: a movie must last more than one second and less
    // than ten.
    EXPECT_GT(duration, 1.0);
    EXPECT_LT(duration, 10.0);
    // A length of 0 means that none is stated, as for backgrounds; an intro has to match its
    // stated length to within 0.1 s.
    if (length > 0) {
        EXPECT_NEAR(duration, length, 0.1);
    }
}

// The families of the template fonts, added to the font database as the
// catalogue installs them (before the engine's first font look-up).
const QSet<QString>& shippedFamilies()
{
    // The lambda runs once per process, on the first call, and later calls reuse the set. The
    // fonts stay registered after that, since nothing here removes them.
    static const QSet<QString> families = [] {
        QSet<QString> found;
        QDirIterator walk(kFolder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            // A file that Qt can't load gets the id -1, which has no families, so it adds nothing
            // to the set.
            const int id = QFontDatabase::addApplicationFont(walk.next());
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                found.insert(family);
        }
        return found;
    }();
    return families;
}

// A text the engine can set: its font is a shipped one (or the system's
// DejaVu), and its line, drawn at page width / 640 of its editor size, fits
// the area the engine clips it to.
void expectText(const Host::Dictionary& text, const QSizeF& size)
{
    const QString fontName = text.string(QStringLiteral("fontname"));
    const QRectF area = Host::rectFromString(text.string(QStringLiteral("area")));
    SCOPED_TRACE(fontName.toStdString());
    EXPECT_TRUE(inside(area, size)) << qPrintable(text.string(QStringLiteral("area")));
    const QString family = Lumivane::TextAttributes::resolvedFont(fontName).family;
    // A font that quietly resolved to another family is caught here, because the resolved name is
    // compared and not the requested one. Only names starting with DejaVu are excused from being
    // shipped.
    EXPECT_TRUE(shippedFamilies().contains(family) || fontName.startsWith(QLatin1String("DejaVu")))
        << qPrintable(family);
    const auto attributes = Lumivane::TextAttributes::fromTemplateText(
        fontName, text.doubleValue(QStringLiteral("fontsize")), text.integer(QStringLiteral("fontcolor")));
    EXPECT_GT(attributes.pointSize(), 8);
    // Scales the line height from the 640 wide editor to the page: the factor is 1.2 at 768 and
    // 1.6 at 1024. A line spacing of 30 therefore needs an area 36 or 48 high. The width of the
    // text isn't measured.
    EXPECT_LE(attributes.fontMetrics().lineSpacing() * size.width() / 640, area.height());
}

// Finds the most transparent pixel. An image without an alpha channel converts to opaque pixels
// and gives 255, and so does a null image, for which the loops don't run.
int lowestAlpha(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int lowest = 255;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            lowest = std::min(lowest, qAlpha(argb.pixel(x, y)));
    return lowest;
}

// Collects which variants occurred across the whole template set. The strings given to note must
// match those in the list at the end of the template test letter for letter.
struct Forms
{
    QSet<QString> seen;
    void note(bool present, const char* form)
    {
        if (present)
            seen.insert(QLatin1String(form));
    }
};

// The page's files and geometry; returns the number of title slots.
int checkPage(const Host::Dictionary& page, int menutype, bool main, Forms& forms)
{
    const QSizeF size = mediaSize(page);
    const QString media = resolved(page, QStringLiteral("pagebgmedia"));
    if (media.endsWith(QLatin1String(".mp4"))) {
        forms.note(true, "motion background");
        expectMovie(media, size, 0);
    } else {
        forms.note(true, "picture background");
        // A still background must have exactly the pixel size that mediasize states.
        EXPECT_EQ(QSizeF(picture(page, QStringLiteral("pagebgmedia")).size()), size);
    }
    EXPECT_FALSE(picture(page, QStringLiteral("editorbgimage")).isNull());
    if (page.contains(QStringLiteral("pagepremedia"))) {
        forms.note(true, "intro");
        expectMovie(resolved(page, QStringLiteral("pagepremedia")), size,
                    page.doubleValue(QStringLiteral("pagepremedialength")));
    }
    // The three texts are compulsory on a main page and optional on a title page, where their
    // presence counts as a variant of its own.
    for (const char* key : {"playtext", "scenestext", "disctext"}) {
        if (page.contains(QLatin1String(key))) {
            forms.note(!main, "title-page texts");
            expectText(page.dictionary(QLatin1String(key)), size);
        } else {
            EXPECT_FALSE(main) << key;
        }
    }

    // Shared by the main page's single frame and the title page's slots. The frame's area is
    // measured on the page, its hot area within the frame.
    const auto checkFrame = [&](const Host::Dictionary& frame) {
        const QRectF area = Host::rectFromString(frame.string(QStringLiteral("area")));
        EXPECT_TRUE(inside(area, size));
        const QRectF hot = Host::rectFromString(frame.string(QStringLiteral("hotarea")));
        EXPECT_TRUE(inside(hot, area.size()));
        EXPECT_EQ(QSizeF(picture(frame, QStringLiteral("frameimage")).size()), area.size());
        const QImage mask = picture(frame, QStringLiteral("framemask"));
        // Masks made alpha are opaque greys; the others carry their own alpha.
        EXPECT_EQ(lowestAlpha(mask) == 0, menutype > 6);
        // With a maskarea, only that part of the mask has to match the hot area in size, and it
        // must lie within the picture. Without one the whole mask has to match.
        if (frame.contains(QStringLiteral("maskarea"))) {
            forms.note(true, "maskarea");
            const QRectF part = Host::rectFromString(frame.string(QStringLiteral("maskarea")));
            EXPECT_TRUE(inside(part, mask.size()));
            EXPECT_EQ(part.size(), hot.size());
        } else {
            EXPECT_EQ(QSizeF(mask.size()), hot.size());
        }
    };
    // The return comes before the checks for buttons and slots, which therefore apply to title
    // pages alone.
    if (main) {
        checkFrame(page.dictionary(QStringLiteral("frame")));
        return 0;
    }

    for (const char* key : {"playbutton", "prevbutton", "nextbutton", "homebutton"}) {
        const Host::Dictionary button = page.dictionary(QLatin1String(key));
        if (!button) {
            // Reached only for an absent button, so the comparison fails for each key but the home
            // button, the one a page may lack.
            EXPECT_EQ(QLatin1String(key), QLatin1String("homebutton"));
            continue;
        }
        forms.note(QLatin1String(key) == QLatin1String("homebutton"), "home button");
        const QRectF area = Host::rectFromString(button.string(QStringLiteral("area")));
        EXPECT_TRUE(inside(area, size));
        EXPECT_EQ(QSizeF(picture(button, QStringLiteral("image")).size()), area.size());
    }
    // Type 2 lists its slots as texts; the other types keep them as frames inside framesetting. A
    // missing list counts as 0 slots, which the caller rejects.
    if (menutype == 2) {
        const Host::Array texts = page.array(QStringLiteral("texts"));
        for (int i = 0; texts && i < texts.count(); ++i)
            expectText(texts.dictionaryAt(i), size);
        return texts ? int(texts.count()) : 0;
    }
    const Host::Dictionary setting = page.dictionary(QStringLiteral("framesetting"));
    EXPECT_NE(setting.integer(QStringLiteral("type")), 0) << "no grid templates";
    const Host::Array frames = setting.array(QStringLiteral("frames"));
    for (int i = 0; frames && i < frames.count(); ++i)
        checkFrame(frames.dictionaryAt(i));
    return frames ? int(frames.count()) : 0;
}

TEST(TemplateSet, CatalogueAnnouncesExactlyTheTemplateFolders)
{
    const QList<Announcement> announced = catalogue();
    QMap<QString, int> perCategory;
    QSet<QString> names;
    for (const Announcement& a : announced) {
        // The name is used as a folder name directly below 5.x, so a slash would point elsewhere.
        EXPECT_FALSE(a.name.contains(QLatin1Char('/'))) << qPrintable(a.name);
        EXPECT_FALSE(names.contains(a.name)) << qPrintable(a.name);
        names.insert(a.name);
        ++perCategory[a.category];
        const Host::Dictionary info =
            readDictionary(kFolder + QLatin1Char('/') + a.name + QStringLiteral("/menuinfo.plist"));
        ASSERT_TRUE(info) << qPrintable(a.name);
        EXPECT_EQ(info.string(QStringLiteral("name")), a.name);
    }
    EXPECT_TRUE(perCategory.contains(QStringLiteral("Premium")));
    // Demands four categories or more, each with at least three templates.
    EXPECT_GE(perCategory.size(), 4);
    for (auto it = perCategory.cbegin(); it != perCategory.cend(); ++it)
        EXPECT_GE(it.value(), 3) << qPrintable(it.key());

    // Names come from inside the property lists, at whatever depth they lie. Comparing the sets
    // catches both an installed template that isn't announced and an announced one that isn't
    // installed.
    QSet<QString> onDisk;
    QDirIterator walk(kFolder, {QStringLiteral("menuinfo.plist")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        onDisk.insert(readDictionary(walk.next()).string(QStringLiteral("name")));
    EXPECT_EQ(onDisk, names);

    EXPECT_FALSE(QImage(kShare + QStringLiteral("/NoMenu.png")).isNull());
    EXPECT_FALSE(QImage(kShare + QStringLiteral("/NoMenuThumbnail.png")).isNull());
}

TEST(TemplateSet, EveryTemplateHasBothRatiosAndEveryFileItNamesReads)
{
    // Besides checking the set, this call registers the fonts before expectText resolves its first
    // font name; later calls would come too late for that.
    ASSERT_FALSE(shippedFamilies().isEmpty());
    Forms forms;
    const QList<Announcement> announced = catalogue();
    ASSERT_FALSE(announced.isEmpty());
    for (const Announcement& a : announced) {
        const Host::Dictionary info =
            readDictionary(kFolder + QLatin1Char('/') + a.name + QStringLiteral("/menuinfo.plist"));
        ASSERT_TRUE(info);
        const int menutype = int(info.integer(QStringLiteral("menutype")));
        // Sorts the type into exactly one of three groups: 2 is a text list, 3 falls under masks
        // made alpha, and 7 under masks as they are.
        forms.note(menutype == 2, "text list");
        forms.note(menutype != 2 && menutype <= 6, "masks made alpha");
        forms.note(menutype > 6, "masks as they are");
        for (const QString& ratio : kRatios) {
            SCOPED_TRACE((a.name + QLatin1Char(' ') + ratio).toStdString());
            const Host::Dictionary part = info.dictionary(ratio);
            ASSERT_TRUE(part);
            EXPECT_FALSE(picture(part, QStringLiteral("thumbnailpath")).isNull());
            // Both canvases are 576 high; 768 and 1024 give the ratios 4:3 and 16:9 in square
            // pixels.
            const QSizeF canvas = ratio == kRatios.first() ? QSizeF(768, 576) : QSizeF(1024, 576);
            const Host::Dictionary main = part.dictionary(QStringLiteral("mainpage"));
            forms.note(bool(main), "main page");
            forms.note(!main, "no main page");
            // The main page is optional, and its slot count of 0 is ignored; the title page below
            // is compulsory.
            if (main) {
                EXPECT_EQ(mediaSize(main), canvas);
                checkPage(main, menutype, true, forms);
            }
            const Host::Dictionary title = part.dictionary(QStringLiteral("titlepage"));
            ASSERT_TRUE(title);
            EXPECT_EQ(mediaSize(title), canvas);
            EXPECT_GT(checkPage(title, menutype, false, forms), 0) << "a page needs a slot";
        }
    }
    // A variant that no template uses would leave its checks above unexercised, so each has to
    // occur at least once in the set.
    const QStringList all{"text list", "masks made alpha", "masks as they are",  "maskarea",
                          "main page", "no main page",     "picture background", "motion background",
                          "intro",     "home button",      "title-page texts"};
    for (const QString& form : all)
        EXPECT_TRUE(forms.seen.contains(form)) << qPrintable(form);
}

TEST(TemplateSet, FontsShipWithTheirCopyright)
{
    int fonts = 0;
    QDirIterator walk(kFolder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        // The notice is looked for in the font's own folder, so fonts that share a folder can
        // share one file.
        const QFileInfo font(walk.next());
        ++fonts;
        EXPECT_TRUE(QFileInfo::exists(font.absolutePath() + QStringLiteral("/copyright")))
            << qPrintable(font.filePath());
    }
    // Without fonts the loop above would pass without checking anything.
    EXPECT_GT(fonts, 0);
    EXPECT_TRUE(shippedFamilies().contains(QStringLiteral("Cantarell")));
    EXPECT_TRUE(shippedFamilies().contains(QStringLiteral("Comfortaa")));
}

} // namespace
