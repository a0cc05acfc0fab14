// Runs as make-templates SHARE_DIR: writes the shipped menu templates into
// SHARE_DIR/Template (the catalogue, 5.x/<template>/ with its menuinfo.plist,
// pictures and movies, 5.x/fonts/) and the "No Menu" pictures into SHARE_DIR.
// The same sources give the same files on every run.

#include "Design.h"
#include "Paint.h"

#include "Host/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace MakeTemplates;

namespace {

// The lengths of the movies in seconds. kIntroSeconds sets the length of the intro movie and is
// also written as pagepremedialength, so the plist and the file agree.
constexpr double kMotionSeconds = 3.0;
constexpr double kIntroSeconds = 2.0;
// The thumbnails are stretched to these sizes without keeping the aspect ratio, so the sizes must
// have it themselves: 240/180 is 4:3 and 240/135 is 16:9.
const QSize kThumbnailWidth4x3(240, 180);
const QSize kThumbnailWidth16x9(240, 135);

struct FontPackage
{
    QString folder;    // below 5.x/fonts
    QString copyright; // the package's copyright file, shipped beside its fonts
    QStringList files;
};

const QList<FontPackage>& fontPackages()
{
    static const QList<FontPackage> packages{
        {QStringLiteral("cantarell"),
         QStringLiteral("/usr/share/doc/fonts-cantarell/copyright"),
         {QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"),
          QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf"),
          QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-ExtraBold.otf")}},
        {QStringLiteral("comfortaa"),
         QStringLiteral("/usr/share/doc/fonts-comfortaa/copyright"),
         {QStringLiteral("/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"),
          QStringLiteral("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")}},
    };
    return packages;
}

// Ends the whole run with status 1, so callers need no way to go on. Files already written stay
// where they are.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "make-templates: %s\n", qPrintable(message));
    std::exit(1);
}

// Picks the format from the ending of the path: a lower-case .jpg gives a JPEG, anything else a
// PNG. The missing folders above the path are made here, and later the movies rely on that, as
// ffmpeg does not create folders.
void save(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool jpeg = path.endsWith(QLatin1String(".jpg"));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half picture under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1").arg(path));
    QImageWriter writer(&file, jpeg ? "jpg" : "png");
    if (jpeg)
        writer.setQuality(92);
    // JPEG has no alpha, so it gets a format without it. The PNGs keep theirs, which the overlays,
    // transparent masks and motion layers need.
    const QImage out = image.convertToFormat(jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // The commit is reached only after a good write, because || stops at the first failure.
    if (!writer.write(out) || !file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
}

QImage scaled(const QImage& image, const QSize& size)
{
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Rectangles go into the files with their origin at the bottom left.
QString rectString(const QRectF& topDown, double containerHeight)
{
    // Flips y within the container: a rectangle at y 100 with height 50 in a container 480 high
    // gets y 480 - 100 - 50 = 330. The height must be that of whatever holds the rectangle, be it
    // page, frame or mask sheet, or the result is shifted.
    return Host::stringFromRect(QRectF(topDown.x(), containerHeight - topDown.y() - topDown.height(),
                                       topDown.width(), topDown.height()));
}

// Ffmpeg runs for the movies, two at a time.
class Encoder
{
public:
    // Just queues the arguments. The input pictures named in them have to exist by the time run()
    // is called, not yet here.
    void add(const QStringList& arguments) { m_jobs.append(arguments); }
    // Blocks until the queue is done and stops the program on the first failure. The list is not
    // emptied, so a second call would encode everything again. With no jobs it returns at once.
    void run()
    {
        QList<QProcess*> running;
        qsizetype next = 0;
        // Goes on while something is still running even if no job is left to start, so the last
        // movies are waited for too.
        while (next < m_jobs.size() || !running.isEmpty()) {
            while (running.size() < 2 && next < m_jobs.size()) {
                auto* process = new QProcess;
                // Messages of ffmpeg go straight to this program's own output, so no pipe has to
                // be read while waiting.
                process->setProcessChannelMode(QProcess::ForwardedChannels);
                process->start(QStringLiteral("/usr/bin/ffmpeg"), m_jobs.at(next++));
                running.append(process);
            }
            // Waits for the oldest process first. If the second one ends sooner, its place stays
            // unused until the first is done, which costs some time but keeps the order simple.
            QProcess* first = running.takeFirst();
            // waitForFinished also gives false when ffmpeg could not be started. The limit is 120
            // seconds counted from the start of this wait, not from the start of the process.
            if (!first->waitForFinished(120000) || first->exitStatus() != QProcess::NormalExit ||
                first->exitCode() != 0)
                fail(QStringLiteral("ffmpeg failed: %1").arg(first->arguments().join(QLatin1Char(' '))));
            delete first;
        }
    }

private:
    QList<QStringList> m_jobs;
};

QStringList encodeArguments(const QString& output)
{
    // One thread, no metadata and the bitexact flags keep run-dependent data out of the movies, so
    // equal input gives equal files. yuv420p halves the colour planes in both directions, so width
    // and height must be even. The output path comes last because ffmpeg applies options to the
    // file that follows them.
    return {QStringLiteral("-c:v"),       QStringLiteral("libx264"),
            QStringLiteral("-preset"),    QStringLiteral("veryfast"),
            QStringLiteral("-crf"),       QStringLiteral("22"),
            QStringLiteral("-pix_fmt"),   QStringLiteral("yuv420p"),
            QStringLiteral("-threads"),   QStringLiteral("1"),
            QStringLiteral("-an"),        QStringLiteral("-map_metadata"),
            QStringLiteral("-1"),         QStringLiteral("-fflags"),
            QStringLiteral("+bitexact"),  QStringLiteral("-flags:v"),
            QStringLiteral("+bitexact"),  QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), output};
}

QString hex(const QColor& c)
{
    // QColor::name() gives "#1a2b3c"; without the # and with the prefix it becomes 0x1a2b3c, which
    // ffmpeg reads as a colour. Alpha is dropped.
    return QStringLiteral("0x%1").arg(c.name().mid(1));
}

// Moving colour under the template's own still layer.
QStringList motionArguments(const Template& t, Ratio ratio, const QString& layer, const QString& output)
{
    const QSize s = canvasSize(ratio).toSize();
    const Look& look = *t.look;
    // A third gradient colour of 70% groundBottom and 30% accent. With red at 0.2 and 1.0 it
    // becomes 0.14 + 0.3 = 0.44.
    const QColor third =
        QColor::fromRgbF(float(look.groundBottom.redF() * 0.7 + look.accent.redF() * 0.3),
                         float(look.groundBottom.greenF() * 0.7 + look.accent.greenF() * 0.3),
                         float(look.groundBottom.blueF() * 0.7 + look.accent.blueF() * 0.3));
    // The gradient runs from corner to corner, and %1 and %2 are used twice, each filled by one
    // arg call. The fixed seed makes the movement the same on each run. At 25 frames a second, 3
    // seconds give 75 frames.
    const QString source =
        QStringLiteral(
            "gradients=s=%1x%2:r=25:d=%3:n=3:c0=%4:c1=%5:c2=%6:seed=7:speed=0.02:x0=0:y0=0:x1=%1:y1=%2")
            .arg(s.width())
            .arg(s.height())
            .arg(kMotionSeconds)
            .arg(hex(look.groundTop), hex(look.groundBottom), hex(third));
    // The layer is a single picture, but overlay repeats the last frame of its second input, so it
    // stays visible for the whole movie, whose length comes from the gradient. With -y ffmpeg
    // overwrites the output instead of asking.
    return QStringList{QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-y"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       source,
                       QStringLiteral("-i"),
                       layer,
                       QStringLiteral("-filter_complex"),
                       QStringLiteral("[0:v][1:v]overlay=0:0")} +
           encodeArguments(output);
}

// The page fading in from black.
QStringList introArguments(const QString& still, const QString& output)
{
    // The options before -i belong to the input: the still is looped at 25 frames a second and cut
    // at 2 seconds, giving 50 frames. Without -t the loop would not end. The fade takes 1.2
    // seconds, so the full picture stands for the last 0.8.
    return QStringList{QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-y"),
                       QStringLiteral("-loop"),
                       QStringLiteral("1"),
                       QStringLiteral("-framerate"),
                       QStringLiteral("25"),
                       QStringLiteral("-t"),
                       QString::number(kIntroSeconds),
                       QStringLiteral("-i"),
                       still,
                       QStringLiteral("-vf"),
                       QStringLiteral("fade=t=in:st=0:d=1.2")} +
           encodeArguments(output);
}

// Writes the templates one after another. Pictures are saved at once, while movies are only queued
// in encoder, so the caller has to run it after the last template. root and temp must be set
// before the first call.
struct Writer
{
    QString root; // .../Template/5.x
    QString temp; // intermediate pictures of the movies
    Encoder encoder;

    // The path relative to root, as it goes into the plist. Disk access uses the same path put
    // through abs(), so the two cannot drift apart.
    QString rel(const Template& t, const QString& file) const { return t.name + QLatin1Char('/') + file; }
    QString abs(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    QVariantMap textDescription(const Template& t, Ratio ratio, const TextSlot& slot, bool familyOnly) const
    {
        const QSizeF canvas = canvasSize(ratio);
        // Font sizes are stored in editor pixels while areas stay in canvas pixels. If the editor
        // picture were half as wide as the canvas, 40 pixels would be written as 20.
        const double editorScale = editorSize(ratio).width() / canvas.width();
        // The colour is masked because rgb() puts the alpha in the top byte: 0xFFE0E0E0 becomes
        // 0xE0E0E0. The qint64 casts make the numbers integers in the plist.
        return {{QStringLiteral("fontname"), familyOnly ? t.look->fontFamily : t.look->fontName},
                {QStringLiteral("fontsize"), qint64(std::lround(slot.pixelSize * editorScale))},
                {QStringLiteral("fontcolor"), qint64(t.look->text.rgb() & 0xFFFFFF)},
                {QStringLiteral("area"), rectString(slot.area, canvas.height())}};
    }

    QVariantMap frameDescription(const FrameSlot& slot, double height, const QString& overlay,
                                 const QString& mask, double maskHeight) const
    {
        // The rectangles have different containers: area lies in the page, hotarea within the
        // slot's own area, and maskarea below in the mask sheet. Each is flipped against its own
        // height.
        QVariantMap frame{{QStringLiteral("area"), rectString(slot.area, height)},
                          {QStringLiteral("hotarea"), rectString(slot.hot, slot.area.height())},
                          {QStringLiteral("frameimage"), overlay},
                          {QStringLiteral("framemask"), mask}};
        // A slot without a maskArea gets no such key. The main page passes 0 as maskHeight, which
        // suits just slots of that kind.
        if (!slot.maskArea.isEmpty())
            frame.insert(QStringLiteral("maskarea"), rectString(slot.maskArea, maskHeight));
        return frame;
    }

    QVariantMap buttonDescription(const QString& image, const QRectF& area, double height) const
    {
        return {{QStringLiteral("image"), image}, {QStringLiteral("area"), rectString(area, height)}};
    }

    // The main page's Play text names a family alone, so the engine sets it
    // in the regular face; its Scenes text follows in the same face.
    QVariantMap texts(const Template& t, Ratio ratio, const PageLayout& layout, bool main) const
    {
        QVariantMap scenes = textDescription(t, ratio, layout.scenes, false);
        // insert replaces the fontname that textDescription has set.
        if (main)
            scenes.insert(QStringLiteral("fontname"), t.look->fontRegular);
        return {{QStringLiteral("disctext"), textDescription(t, ratio, layout.disc, false)},
                {QStringLiteral("playtext"), textDescription(t, ratio, layout.play, main)},
                {QStringLiteral("scenestext"), scenes}};
    }

    // Builds the plist part of one aspect ratio and, on the way, saves its pictures and queues its
    // movies. The tag in the file names keeps the two ratios of a template apart.
    QVariantMap ratioPart(const Template& t, Ratio ratio)
    {
        const QString tag = ratioTag(ratio);
        const QSizeF canvas = canvasSize(ratio);
        const double H = canvas.height();
        // Menu types from 7 up get masks on transparency, those up to 6 white on black. The choice
        // holds for the main page and the title page alike.
        const bool alphaMasks = t.menutype > 6;
        QVariantMap part;

        const QString thumbnail = rel(t, QStringLiteral("thumbnail_%1.png").arg(tag));
        save(scaled(preview(t, ratio), ratio == Ratio::Standard ? kThumbnailWidth4x3 : kThumbnailWidth16x9),
             abs(thumbnail));
        part.insert(QStringLiteral("thumbnailpath"), thumbnail);

        // Backgrounds: one movie for both pages, or a picture per page.
        QString motion;
        // motion stays empty for templates without a movie, and pageCommon takes that as the sign
        // to save a picture per page.
        if (t.motion) {
            motion = rel(t, QStringLiteral("motion_%1.mp4").arg(tag));
            const QString layer = temp + QStringLiteral("/%1_layer_%2.png").arg(t.name, tag);
            // Both pages share this one movie, so its layer is painted once, from the main page if
            // there is one. It lies in temp because it is read only when the encoder runs.
            save(background(t, ratio, t.mainPage ? Page::Main : Page::Title, true), layer);
            encoder.add(motionArguments(t, ratio, layer, abs(motion)));
        }
        // What main and title pages have in common; kind becomes part of the file names. The still
        // is painted for motion templates too, since the editor picture and the intro are made
        // from it.
        auto pageCommon = [&](Page page, const QString& kind) {
            const QImage still = background(t, ratio, page);
            QString media = motion;
            if (media.isEmpty()) {
                media = rel(t, QStringLiteral("%1_%2.png").arg(kind, tag));
                save(still, abs(media));
            }
            const QString editor = rel(t, QStringLiteral("editor_%1_%2.jpg").arg(kind, tag));
            save(scaled(still, editorSize(ratio).toSize()), abs(editor));
            QVariantMap fields{{QStringLiteral("pagebgmedia"), media},
                               {QStringLiteral("mediasize"), Host::stringFromSize(canvas)},
                               {QStringLiteral("editorbgimage"), editor}};
            // True for the page seen first: the main page if the template has one, otherwise the
            // title page. With a main page, the title page gives false == true and gets no intro.
            // So there is one intro per ratio, and its name needs no kind.
            if (t.intro && (page == Page::Main) == t.mainPage) {
                const QString stillPath = temp + QStringLiteral("/%1_intro_%2.png").arg(t.name, tag);
                save(still, stillPath);
                const QString intro = rel(t, QStringLiteral("intro_%1.mp4").arg(tag));
                encoder.add(introArguments(stillPath, abs(intro)));
                fields.insert(QStringLiteral("pagepremedia"), intro);
                fields.insert(QStringLiteral("pagepremedialength"), kIntroSeconds);
            }
            return fields;
        };

        if (t.mainPage) {
            const PageLayout layout = mainPageLayout(t, ratio);
            QVariantMap main = pageCommon(Page::Main, QStringLiteral("main"));
            // Merges the three text entries into the page's own map; they are not nested under a
            // key.
            main.insert(texts(t, ratio, layout, true));
            // Needs at least one frame in the layout, as first() on an empty list is not allowed.
            // Further frames of a main page are not used.
            const FrameSlot& slot = layout.frames.first();
            const QString overlay = rel(t, QStringLiteral("mainframe_%1.png").arg(tag));
            const QString maskFile = rel(t, QStringLiteral("mainmask_%1.png").arg(tag));
            save(frameOverlay(t, slot, 0, true), abs(overlay));
            // The mask has the size of the hot rectangle, not that of the whole slot.
            save(mask(t, slot.hot.size(), 0, alphaMasks), abs(maskFile));
            main.insert(QStringLiteral("frame"), frameDescription(slot, H, overlay, maskFile, 0));
            part.insert(QStringLiteral("mainpage"), main);
        }

        const PageLayout layout = titlePageLayout(t, ratio);
        QVariantMap title = pageCommon(Page::Title, QStringLiteral("title"));
        if (layout.hasTitleTexts)
            title.insert(texts(t, ratio, layout, false));
        // The button pictures carry no tag: writeTemplate saves them once, and both ratios refer
        // to them by these names, which must match there.
        title.insert(QStringLiteral("playbutton"),
                     buttonDescription(rel(t, QStringLiteral("button_play.png")), layout.playButton, H));
        title.insert(QStringLiteral("prevbutton"),
                     buttonDescription(rel(t, QStringLiteral("button_previous.png")), layout.prev, H));
        title.insert(QStringLiteral("nextbutton"),
                     buttonDescription(rel(t, QStringLiteral("button_next.png")), layout.next, H));
        // The picture named here is saved only when t.homeButton is set, so the layout may have a
        // home rectangle only in that case.
        if (!layout.home.isEmpty())
            title.insert(QStringLiteral("homebutton"),
                         buttonDescription(rel(t, QStringLiteral("button_home.png")), layout.home, H));
        // Menu type 2 lists its titles as plain text, so it gets neither masks nor frame overlays.
        // The other types go through the branch below and need at least one frame.
        if (t.menutype == 2) {
            QVariantList list;
            for (const TextSlot& slot : layout.texts)
                list.append(textDescription(t, ratio, slot, false));
            title.insert(QStringLiteral("texts"), list);
        } else {
            QVariantList frames;
            const int variants = t.maskSheet ? kMaskVariants : 1;
            QString maskFile = rel(t, QStringLiteral("mask_%1.png").arg(tag));
            if (t.maskSheet)
                save(maskSheet(t, ratio, alphaMasks), abs(maskFile));
            else
                save(mask(t, layout.frames.first().hot.size(), 0, alphaMasks), abs(maskFile));
            // Used only for slots that have a maskArea, to flip their part of the sheet.
            const double sheetHeight = maskSheetSize(t, ratio).height();
            // One overlay per variant, painted for the first slot and shared by the others, so the
            // slots of a title page should have the same size and hole.
            for (int v = 0; v < variants; ++v)
                save(frameOverlay(t, layout.frames.first(), v, false),
                     abs(rel(t, QStringLiteral("frame_%1_%2.png").arg(tag).arg(v))));
            for (int k = 0; k < layout.frames.size(); ++k) {
                // The variants repeat along the slots: with 4 of them, slot 5 takes picture 5 % 4
                // = 1. The mask file is the same for all slots, and maskarea picks the part of it.
                const QString overlay = rel(t, QStringLiteral("frame_%1_%2.png").arg(tag).arg(k % variants));
                frames.append(frameDescription(layout.frames.at(k), H, overlay, maskFile, sheetHeight));
            }
            title.insert(QStringLiteral("framesetting"), QVariantMap{{QStringLiteral("type"), qint64(1)},
                                                                     {QStringLiteral("frames"), frames}});
        }
        part.insert(QStringLiteral("titlepage"), title);
        return part;
    }

    // The plist comes last because ratioPart gives its contents while saving the pictures. The
    // movies it names do not exist until the encoder has run.
    void writeTemplate(const Template& t)
    {
        const struct
        {
            Button kind;
            const char* file;
        } buttons[] = {{Button::Home, "button_home.png"},
                       {Button::Previous, "button_previous.png"},
                       {Button::Play, "button_play.png"},
                       {Button::Next, "button_next.png"}};
        // The home picture is left out for templates without a home button; the other three are
        // saved for every template.
        for (const auto& b : buttons)
            if (b.kind != Button::Home || t.homeButton)
                save(button(*t.look, b.kind), abs(rel(t, QLatin1String(b.file))));
        QVariantMap info{{QStringLiteral("name"), t.name},
                         {QStringLiteral("menutype"), qint64(t.menutype)},
                         {QStringLiteral("custext"),
                          QVariantMap{{QStringLiteral("fontname"), t.look->fontName},
                                      {QStringLiteral("fontsize"), qint64(22)},
                                      {QStringLiteral("fontcolor"), qint64(t.look->text.rgb() & 0xFFFFFF)}}}};
        // Every template gets both ratios, each under its own key beside the shared name, menutype
        // and custext.
        for (Ratio ratio : {Ratio::Standard, Ratio::Wide})
            info.insert(ratioKey(ratio), ratioPart(t, ratio));
        const auto written = Host::PropertyList::writeFile(abs(rel(t, QStringLiteral("menuinfo.plist"))),
                                                           info, Host::PropertyList::Format::Xml);
        if (!written)
            fail(QStringLiteral("cannot write the menuinfo.plist of %1").arg(t.name));
    }
};

void copyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so an old one has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy %1 (is its Debian package installed?)").arg(from));
    // The copy takes over the permissions of its source. Setting them to rw-r--r-- makes the
    // result independent of how the font was installed.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before fonts are registered or text is painted, as Qt's font database needs it.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so exactly one more is expected. This is
    // checked before anything is deleted. Wrong usage gives status 2, a failed run gives 1.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make-templates SHARE_DIR\n");
        return 2;
    }
    const QString share = args.at(1);
    // Clears out the earlier output so that templates no longer made do not linger. Other contents
    // of SHARE_DIR are left alone.
    QDir(share + QStringLiteral("/Template")).removeRecursively();
    // Holds the layers and intro stills that ffmpeg reads at the very end. It is removed when main
    // returns, so it must live past encoder.run().
    QTemporaryDir temp;
    if (!temp.isValid())
        fail(QStringLiteral("no temporary folder"));

    Writer writer;
    writer.root = share + QStringLiteral("/Template/5.x");
    writer.temp = temp.path();
    QDir().mkpath(writer.root);

    for (const FontPackage& package : fontPackages()) {
        const QString folder = writer.root + QStringLiteral("/fonts/") + package.folder;
        QDir().mkpath(folder);
        copyFile(package.copyright, folder + QStringLiteral("/copyright"));
        for (const QString& font : package.files) {
            copyFile(font, folder + QLatin1Char('/') + QFileInfo(font).fileName());
            // Registered before the templates are painted, so that their pictures can use these
            // fonts even where the system's font setup does not list them.
            QFontDatabase::addApplicationFont(font);
        }
    }

    QVariantList catalogue;
    // The catalogue keeps the order of templates().
    for (const Template& t : templates()) {
        writer.writeTemplate(t);
        catalogue.append(
            QVariantMap{{QStringLiteral("name"), t.name}, {QStringLiteral("category"), t.look->category}});
    }
    if (!Host::PropertyList::writeFile(share + QStringLiteral("/Template/MenuCategory.plist"), catalogue,
                                       Host::PropertyList::Format::Xml))
        fail(QStringLiteral("cannot write MenuCategory.plist"));
    // Comes after all templates, when the input pictures are in temp and the template folders have
    // been made by save(). A failure here still ends the program with status 1, though the plists
    // are already written.
    writer.encoder.run();
    return 0;
}
