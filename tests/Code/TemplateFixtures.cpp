/*
 * Builds template descriptions as nested property-list dictionaries and puts them on disk below a
 * scratch folder. menuInfo assembles a description in memory from text, button, page and ratio;
 * writeFilesOf walks that description with collectPaths and creates a file for each path it names.
 * installShipped joins both steps for a list of templates and announces them in
 * MenuCategory.plist. makeTree has to come first, because its folders decide where the rest lands.
 * Two further helpers rename a font's family inside its bytes and compare how a family draws with
 * the fallback.
 */
#include "TemplateFixtures.h"

#include "Host/Bundle.h"
#include "Host/PropertyList.h"
#include "Lumivane/TextAttributes.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace TemplateFixtures {

namespace {

QVariant text(const QString& area, qint64 size = 24)
{
    // Size and colour are both held as 64-bit integers, while the area stays a string in the "{{x,
    // y}, {w, h}}" form.
    return QVariantMap{{QStringLiteral("fontname"), QStringLiteral("DejaVu Sans")},
                       {QStringLiteral("fontsize"), size},
                       {QStringLiteral("fontcolor"), qint64(0xFFCC00)},
                       {QStringLiteral("area"), area}};
}

QVariant button(const QString& name, const QString& image, const QString& area)
{
    return QVariantMap{{QStringLiteral("image"), name + QLatin1Char('/') + image},
                       {QStringLiteral("area"), area}};
}

QVariantMap page(const QString& name, const Design& design, bool mainPage, double width)
{
    // The width passes through arg as a double and prints without a fraction, so 768 gives "{768,
    // 576}".
    QVariantMap page{{QStringLiteral("pagebgmedia"),
                      name + (mainPage ? QStringLiteral("/main.mp4") : QStringLiteral("/title.png"))},
                     {QStringLiteral("mediasize"), QStringLiteral("{%1, 576}").arg(width)},
                     {QStringLiteral("editorbgimage"), name + QStringLiteral("/editor.png")}};
    // The length is only stated here: writeFilesOf puts no real movie behind the path, so 4.5
    // can't be read back from the file.
    if (design.intro) {
        page.insert(QStringLiteral("pagepremedia"), name + QStringLiteral("/intro.mp4"));
        page.insert(QStringLiteral("pagepremedialength"), 4.5);
    }
    // A main page gets the three texts whatever titleTexts says; the flag decides for title pages
    // alone.
    if (mainPage || design.titleTexts) {
        page.insert(QStringLiteral("playtext"), text(QStringLiteral("{{60, 60}, {160, 40}}")));
        page.insert(QStringLiteral("scenestext"), text(QStringLiteral("{{260, 60}, {160, 40}}")));
        page.insert(QStringLiteral("disctext"), text(QStringLiteral("{{60, 480}, {400, 60}}"), 36));
    }
    return page;
}

QVariantMap ratio(const QString& name, const Design& design, double width, const QString& tag)
{
    // Only the thumbnail carries the tag, giving thumb43.png and thumb169.png. The other file
    // names are the same in both ratios, so the two parts share those files on disk.
    QVariantMap ratio{
        {QStringLiteral("thumbnailpath"), name + QStringLiteral("/thumb") + tag + QStringLiteral(".png")}};
    if (design.mainPage) {
        QVariantMap main = page(name, design, true, width);
        // The hot area counts from the frame's own corner: 10 + 220 and 10 + 160 leave a margin of
        // 10 inside 240 x 180.
        main.insert(QStringLiteral("frame"),
                    QVariantMap{{QStringLiteral("area"), QStringLiteral("{{300, 200}, {240, 180}}")},
                                {QStringLiteral("frameimage"), name + QStringLiteral("/mainframe.png")},
                                {QStringLiteral("framemask"), name + QStringLiteral("/mainmask.png")},
                                {QStringLiteral("hotarea"), QStringLiteral("{{10, 10}, {220, 160}}")}});
        ratio.insert(QStringLiteral("mainpage"), main);
    }
    QVariantMap title = page(name, design, false, width);
    title.remove(QStringLiteral("pagebgmedia"));
    title.insert(QStringLiteral("pagebgmedia"), name + QStringLiteral("/title.png"));
    QVariantList slotCount;
    // Three slots make a row, 220 apart, and rows are 160 apart. Slot 4 is in column 1 of row 1,
    // hence x 260 and y 140. Six slots fill the rows at 300 and 140; a seventh would land at y
    // -20.
    for (int k = 0; k < design.slotCount; ++k) {
        const QString area =
            QStringLiteral("{{%1, %2}, {200, 120}}").arg(40 + 220 * (k % 3)).arg(300 - 160 * (k / 3));
        if (design.textList) {
            slotCount.append(text(area));
        } else {
            slotCount.append(
                QVariantMap{{QStringLiteral("area"), area},
                            {QStringLiteral("frameimage"), name + QStringLiteral("/frame.png")},
                            {QStringLiteral("framemask"), name + QStringLiteral("/mask.png")},
                            {QStringLiteral("hotarea"), QStringLiteral("{{8, 8}, {184, 104}}")},
                            {QStringLiteral("maskarea"), QStringLiteral("{{0, 0}, {200, 120}}")}});
        }
    }
    // The list goes under a different key by kind: texts sit directly on the page, frames sit
    // inside framesetting beside a nonzero type.
    if (design.textList)
        title.insert(QStringLiteral("texts"), slotCount);
    else
        title.insert(QStringLiteral("framesetting"),
                     QVariantMap{{QStringLiteral("type"), 1}, {QStringLiteral("frames"), slotCount}});
    if (design.homeButton)
        title.insert(QStringLiteral("homebutton"),
                     button(name, QStringLiteral("home.png"), QStringLiteral("{{20, 20}, {40, 40}}")));
    title.insert(QStringLiteral("playbutton"),
                 button(name, QStringLiteral("play.png"), QStringLiteral("{{300, 20}, {48, 40}}")));
    title.insert(QStringLiteral("prevbutton"),
                 button(name, QStringLiteral("prev.png"), QStringLiteral("{{240, 20}, {40, 40}}")));
    title.insert(QStringLiteral("nextbutton"),
                 button(name, QStringLiteral("next.png"), QStringLiteral("{{360, 20}, {40, 40}}")));
    ratio.insert(QStringLiteral("titlepage"), title);
    return ratio;
}

// Descends through dictionaries and arrays and appends the strings found under keys that name
// files. Duplicates stay in the list: a default menuInfo yields its frame.png twelve times, for
// six slots in each of two ratios.
void collectPaths(const QVariant& value, QStringList* paths)
{
    if (Host::Dictionary dict = Host::toDictionary(value)) {
        dict.forEach([&](const QString& key, const QVariant& inner) {
            static const QStringList keys{"thumbnailpath", "pagebgmedia", "pagepremedia", "editorbgimage",
                                          "frameimage",    "framemask",   "image",        "thumbnail"};
            // A listed key whose value isn't a string is searched like any other, so a container
            // under such a key still gives up its paths.
            if (keys.contains(key) && inner.typeId() == QMetaType::QString)
                paths->append(inner.toString());
            else
                collectPaths(inner, paths);
        });
    } else if (Host::Array array = Host::toArray(value)) {
        for (int i = 0; i < array.count(); ++i)
            collectPaths(array.at(i), paths);
    }
}

} // namespace

Tree makeTree(const QString& name)
{
    Tree tree;
    tree.root = TestEnvironment::makeScratchDir(name);
    tree.folders.bundleTemplateFolder = tree.root + QStringLiteral("/bundle/Template");
    tree.folders.productRoot = tree.root + QStringLiteral("/product/Brennow");
    tree.folders.noMenuThumbnail = tree.root + QStringLiteral("/bundle/NoMenuThumbnail.png");
    // Only the path is set for this picture; unlike the thumbnail, it gets no file here.
    tree.folders.noMenuEditorBackground = tree.root + QStringLiteral("/bundle/NoMenu.png");
    tree.folders.applicationVersion = QStringLiteral("5.10");
    // bundle5x is derived from bundleTemplateFolder, so that folder has to be assigned before this
    // call.
    QDir().mkpath(tree.bundle5x());
    writePicture(tree.folders.noMenuThumbnail);
    return tree;
}

void writePlist(const QString& path, const QVariant& root)
{
    QDir().mkpath(QFileInfo(path).path());
    // A fatal assertion leaves only this function: the caller runs on after a failed write, though
    // the test is marked as failed. The same holds for writeBytes and writePicture.
    ASSERT_TRUE(Host::PropertyList::writeFile(path, root, Host::PropertyList::Format::Xml))
        << path.toStdString();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(TestEnvironment::writeFile(path, bytes)) << path.toStdString();
}

void writePicture(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The format is given outright, so the suffix of the path plays no part in the encoding.
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

Host::Dictionary announcement(const QString& name, const QString& category)
{
    return Host::Dictionary::fromVariantMap(
        {{QStringLiteral("name"), name}, {QStringLiteral("category"), category}});
}

Host::Dictionary menuInfo(const QString& name, const Design& design)
{
    // textList forces menutype 2 over design.menutype, which keeps the type in step with the
    // "texts" key that ratio writes.
    QVariantMap info{{QStringLiteral("name"), name},
                     {QStringLiteral("menutype"), design.textList ? 2 : design.menutype},
                     {QStringLiteral("4:3"), ratio(name, design, 768, QStringLiteral("43"))}};
    if (design.wide)
        info.insert(QStringLiteral("16:9"), ratio(name, design, 1024, QStringLiteral("169")));
    return Host::Dictionary::fromVariantMap(info);
}

void writeFilesOf(const Host::Dictionary& menuInfo, const QString& folder)
{
    QStringList paths;
    collectPaths(QVariant::fromValue(menuInfo), &paths);
    for (const QString& path : paths) {
        const QString full = folder + QLatin1Char('/') + path;
        // A path with another ending gets the five bytes "movie", enough for a check that the file
        // exists but not for decoding.
        if (path.endsWith(QLatin1String(".png")))
            writePicture(full);
        else
            writeBytes(full, "movie");
    }
}

void installShipped(const Tree& tree, const QList<Host::Dictionary>& templates, const QString& category)
{
    QVariantList announcements;
    for (Host::Dictionary info : templates) {
        const QString name = info.string(QStringLiteral("name"));
        announcements.append(QVariant::fromValue(announcement(name, category)));
        writePlist(tree.bundle5x() + QLatin1Char('/') + name + QStringLiteral("/menuinfo.plist"),
                   QVariant::fromValue(info));
        // The paths already start with the template's name, so they resolve against 5.x and not
        // against the template's own folder.
        writeFilesOf(info, tree.bundle5x());
    }
    // Holds the announcements of this call alone, all in one category, so templates meant to share
    // a catalogue belong in one list.
    writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), announcements);
}

QStringList namesOf(const Host::Array& catalogue)
{
    QStringList names;
    for (int i = 0; i < catalogue.count(); ++i)
        names.append(catalogue.dictionaryAt(i).string(QStringLiteral("name")));
    return names;
}

} // namespace TemplateFixtures

namespace TemplateFixtures {

QByteArray renamedFont(const QString& family)
{
    const QString source = Host::Bundle::mainBundle().resourcePath() +
                           QStringLiteral("/Template/5.x/fonts/comfortaa/Comfortaa-Regular.ttf");
    QByteArray bytes = TestEnvironment::readFile(source);
    EXPECT_FALSE(bytes.isEmpty()) << source.toStdString();
    // The new name must be as long as "Comfortaa", because the bytes are replaced in place:
    // another length would shift the tables behind it and break the offsets stored in the font.
    EXPECT_EQ(family.size(), 9);
    // The name table holds the family in Latin-1 (Mac) and UTF-16BE (Windows);
    // FreeType does not check table sums.
    const QByteArray latin = family.toLatin1();
    QByteArray wide;
    // Puts a zero byte before each character, which is big-endian UTF-16 for Latin-1 text: 'A'
    // becomes 00 41.
    for (const char c : latin)
        wide.append('\0').append(c);
    bytes.replace(QByteArray("Comfortaa"), latin);
    // The length of 18 is needed because the literal starts with a zero byte; without it the
    // constructor would stop there and search for nothing.
    bytes.replace(QByteArray("\0C\0o\0m\0f\0o\0r\0t\0a\0a", 18), wide);
    return bytes;
}

bool drawsUnlikeDejaVu(const QString& family)
{
    // Both names are drawn on the same canvas with the same text, size and colour, so a difference
    // between the images can come only from the font. A name that ends up at the fallback gives
    // equal images and the result false.
    const auto draw = [](const QString& name) {
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without the fill two drawings in the same font
        // could differ.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(Lumivane::TextAttributes(name, 40, Qt::black).font());
        painter.drawText(QRect(0, 0, 120, 60), Qt::AlignCenter, QStringLiteral("Aa"));
        return image;
    };
    return draw(family) != draw(Lumivane::TextAttributes::kFallbackFamily);
}

} // namespace TemplateFixtures
