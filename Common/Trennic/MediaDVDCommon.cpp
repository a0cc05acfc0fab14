/*
 * Answers questions about volumes, drives and discs, and computes the rectangles of DVD menu
 * pages. The disc getters go through discStatusWithDevice, which reads the drive anew on each
 * call. The menu code turns a page size, video count and template type into a grid, walks it from
 * the top left, and returns rectangles as strings in a Dictionary under the keys frames, texts and
 * btns. y grows upward, so later rows have smaller values. convertSourceRectDic can then rescale
 * such a Dictionary in place.
 */
#include "Trennic/MediaDVDCommon.h"

#include "Trennic/ShellServices.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/Bundle.h"
#include "Host/PropertyList.h"
#include "Quillon/OY_Logger.h"
#include "Volumes/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace Trennic {

namespace {

constexpr double kMaxDiscMegabytes = 7885;

constexpr int kNTSC = 0;
constexpr int kPAL = 1;

// One frame grid: cell size, gaps and where the top-left cell starts, before
// any correction.
struct Grid
{
    int pageWidth = 0;  // truncated
    int pageHeight = 0; // truncated
    double frameWidth = 0;
    double frameHeight = 0;
    double verticalGap = 0;
    double horizontalGap = 0;
    int rows = 0;
    int columns = 0;
    double x0 = 0;
    double y0 = 0;
};

TemplateRateValue templateRates(int templateType)
{
    std::array<TemplateRateValue, 2> rates;
    MediaDVDCommon::initTemplateRateInfo(rates);
    // Type 1 picks the second set, and each other type falls back to the first.
    return rates[templateType == 1 ? 1 : 0];
}

Grid makeGrid(double width, double height, int videoCount, int templateType)
{
    Grid g;
    g.pageWidth = static_cast<int>(width);
    g.pageHeight = static_cast<int>(height);
    const TemplateRateValue r = templateRates(templateType);
    g.frameWidth = r.frameWidth * g.pageWidth;
    g.frameHeight = r.frameHeight * g.pageHeight;
    g.verticalGap = r.verticalGap * g.pageHeight;
    g.horizontalGap = r.horizontalGap * g.pageWidth;
    // Rows travel in the size's width and columns in its height. Both are 0 for a count the rank
    // table does not cover, and the loops over the grid then make no cells.
    const QSizeF ranks = MediaDVDCommon::calcMatrixRanksWithVideo(videoCount, templateType);
    g.rows = static_cast<int>(ranks.width());
    g.columns = static_cast<int>(ranks.height());
    // Centres the columns on the page. With a page 720 wide, cells 100 wide, a gap of 20 and 2
    // columns, x0 is 360 - 100 - 10 = 250 and the grid ends at 470, again 250 from the edge. The
    // page is halved in integers, so 721 also gives 360.
    g.x0 = g.pageWidth / 2 - g.columns * 0.5 * g.frameWidth - (g.columns - 1) * g.horizontalGap * 0.5;
    // Lower edge of the top row. On a page 480 high, with cells 100 high and a gap of 40, one row
    // starts at 240 - 50 = 190. Two rows start at 240 + 20 = 260 and then at 120, centred in both
    // cases.
    g.y0 = g.pageHeight / 2 - (2 - g.rows) * 0.5 * g.frameHeight + (g.rows - 1) * g.verticalGap * 0.5;
    return g;
}

QRectF rectAt(const Host::Array& array, int index)
{
    return Host::rectFromString(Host::stringValue(array.at(index)));
}

} // namespace

// --- Volumes and files ---

uint64_t MediaDVDCommon::localFreeBytes(const QString& path)
{
    if (path.isEmpty())
        return 0;
    // A failed query reads as 0 bytes, the same as a full volume.
    return Volumes::freeBytes(QFile::encodeName(path).toStdString()).value_or(0);
}

float MediaDVDCommon::getLocalSize(const QString& path)
{
    // Whole megabytes of 64-bit bytes: the older (block size / 1024) x blocks
    // in 32 bits lost small blocks and wrapped.
    return static_cast<float>(localFreeBytes(path) >> 20);
}

// Accepts either the folder that holds VIDEO_TS.IFO or its parent, and adds up the entries
// directly inside, hidden ones included, without going into subfolders. The result is in megabytes
// and capped, so 8000 MB reads as 7885.
float MediaDVDCommon::getDiscSize(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return 0;
    QString folder = folderPath;
    if (!QFileInfo::exists(folderPath + QStringLiteral("/VIDEO_TS.IFO")))
        folder = folderPath + QStringLiteral("/VIDEO_TS");
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return 0;
    qint64 total = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        total += entry.size();
    const double megabytes = static_cast<double>(total) / (1024.0 * 1024.0);
    return static_cast<float>(std::min(megabytes, kMaxDiscMegabytes));
}

QString MediaDVDCommon::bundleResourcePath(const QString& name)
{
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    const QString resource = bundle.pathForResource(name);
    if (!resource.isEmpty())
        return resource;
    // The fallback path is not checked, so there may be no file behind it.
    return bundle.executableFolder() + QLatin1Char('/') + name;
}

// --- Drives ---

namespace {

// Empty both when no drive has this index and when its media cannot be read; only the second case
// is logged.
std::optional<DiscRecording::MediaInfo> mediaOf(int index)
{
    const DiscRecording::DriveRef drive = DiscRecording::driveAtIndex(index);
    if (!drive)
        return std::nullopt;
    Host::Result<DiscRecording::MediaInfo> info = drive->mediaInfo();
    if (!info) {
        OY_Logger::share().logError(QStringLiteral("drive %d: %@"), index, info.error().message);
        return std::nullopt;
    }
    return *info;
}

} // namespace

QStringList MediaDVDCommon::drDeviceNames()
{
    QStringList names;
    for (const DiscRecording::DriveRef& drive : DiscRecording::drives())
        names.append(drive->displayName());
    return names;
}

// A failed reading returns the default status untouched. A drive that reports no media still fills
// the two sizes but keeps the default state, isDVD and erasable. Otherwise state is 0 for a blank
// disc and 2 for other media.
MediaDVDCommon::DiscStatus MediaDVDCommon::discStatusWithDevice(int index)
{
    DiscStatus status;
    const auto media = mediaOf(index);
    if (!media)
        return status;
    // Converted before the multiplication, so the product is not bound by the integer range of the
    // block count.
    status.freeBytes = double(media->freeBlocks) * DiscRecording::kBlockBytes;
    status.overwritableBytes = double(media->overwritableBlocks) * DiscRecording::kBlockBytes;
    if (media->state == DiscRecording::MediaState::None)
        return status;
    status.state = media->state == DiscRecording::MediaState::Blank ? 0 : 2;
    status.isDVD = media->isDVD;
    status.erasable = media->erasable;
    return status;
}

// This getter and the ones below each take a new reading, so a caller that needs several values
// should call discStatusWithDevice once.
int MediaDVDCommon::getDiskStateWithDevice(int index)
{
    return discStatusWithDevice(index).state;
}

double MediaDVDCommon::getFreeSpaceOfDevice(int index)
{
    return discStatusWithDevice(index).freeBytes;
}

double MediaDVDCommon::getOverwriteableSpaceOfDevice(int index)
{
    return discStatusWithDevice(index).overwritableBytes;
}

bool MediaDVDCommon::isDVDMedia(int index)
{
    return discStatusWithDevice(index).isDVD;
}

float MediaDVDCommon::getDiscFreeSizeWithDevice(int index)
{
    // Counts in units of 1024 x 1024 x 1024 bytes: 5,368,709,120 free bytes give 5.0.
    return float(getFreeSpaceOfDevice(index) / (1024.0 * 1024.0 * 1024.0));
}

QString MediaDVDCommon::getDVDPath(int index)
{
    const DiscRecording::DriveRef drive = DiscRecording::driveAtIndex(index);
    // The empty path for a pseudo drive also keeps digMediaTypeWithSourcePath from matching it.
    if (!drive || drive->isPseudoDrive())
        return {};
    return DiscRecording::mountPathForDevice(drive->address());
}

bool MediaDVDCommon::getDVDStatusByPath(const QString& bsdName)
{
    return !bsdName.isEmpty() && DiscRecording::isKnownBlockDevice(bsdName);
}

// Returns 0 when the path is a drive's mount point, 3 for an iso suffix in either letter case, 1
// for other paths and 4 for an empty one. deviceIndex may be null. It is set to 0 along with 1 and
// 3 as well, so it names a matching drive only when the result is 0; an empty path leaves it
// untouched.
int MediaDVDCommon::digMediaTypeWithSourcePath(const QString& path, int* deviceIndex)
{
    if (path.isEmpty())
        return 4;
    // Both sides are cleaned, so /media/disc/ and /media/disc compare equal. A folder below the
    // mount point does not match.
    const QString wanted = QDir::cleanPath(path);
    const QList<DiscRecording::DriveRef> drives = DiscRecording::drives();
    for (int i = 0; i < drives.size(); ++i) {
        const QString mounted = getDVDPath(i);
        if (!mounted.isEmpty() && QDir::cleanPath(mounted) == wanted) {
            if (deviceIndex)
                *deviceIndex = i;
            return 0;
        }
    }
    if (deviceIndex)
        *deviceIndex = 0;
    return QFileInfo(path).suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0 ? 3 : 1;
}

// --- Geometry ---

Pelliform::tagRECT MediaDVDCommon::nsRectToRECT(const QRectF& rect, int height)
{
    // Flips from a lower-left to an upper-left origin. With a height of 480, a rect at x 10, y 20,
    // 100 wide and 50 high gives left 10, top 410, right 110 and bottom 460. Fractions are cut
    // toward zero.
    Pelliform::tagRECT r;
    r.left = static_cast<int32_t>(rect.x());
    r.top = static_cast<int32_t>(height - rect.y() - rect.height());
    r.right = static_cast<int32_t>(rect.x() + rect.width());
    r.bottom = static_cast<int32_t>(height - rect.y());
    return r;
}

QImage MediaDVDCommon::createEmptyImg(const QSizeF& size)
{
    return ToolFunction::createEmptyImg(size);
}

void MediaDVDCommon::initTemplateRateInfo(std::array<TemplateRateValue, 2>& rates)
{
    // Fractions of the page size, which makeGrid multiplies out. They are given by position, so
    // their order has to follow TemplateRateValue.
    rates[0] = {0.2, 0.2, 0.14, 0.08, 0.1};
    rates[1] = {0.8, 0.08, 0.04, 0.04, 0.1};
}

QSizeF MediaDVDCommon::calcMatrixRanksWithVideo(int videoCount, int templateType)
{
    // Six rows of one column for whatever count is passed; the loops that walk the grid stop after
    // videoCount cells.
    if (templateType == 1)
        return {6, 1};
    // Indexed by count - 1: 3 videos give one row of 3, and 5 give two rows of 3 with one cell
    // left over.
    static constexpr int kRows[] = {1, 1, 1, 2, 2, 2};
    static constexpr int kColumns[] = {1, 2, 3, 2, 3, 3};
    if (videoCount < 1 || videoCount > 6)
        return {0, 0};
    return QSizeF(kRows[videoCount - 1], kColumns[videoCount - 1]);
}

// Collects rectangles already stored in the page's elements instead of computing them. An element
// without one still takes its place in the array, so index i in frames and texts keeps naming
// element i. The buttons come in the order btnPlay, btnPre, btnNext.
Host::Dictionary MediaDVDCommon::getElementsRectWithPage(const Host::Array& frames, const Host::Array& texts,
                                                         const Host::Dictionary& btnPlay,
                                                         const Host::Dictionary& btnPre,
                                                         const Host::Dictionary& btnNext)
{
    // Dictionary::rect() answers the zero rectangle for a missing key or a
    // null dictionary, which is what a missing element stands for here.
    Host::Array frameRects = Host::Array::make();
    for (int i = 0; i < frames.count(); ++i)
        frameRects.append(
            Host::stringFromRect(frames.dictionaryAt(i).rect(QStringLiteral("memn_frameRect"))));
    Host::Array textRects = Host::Array::make();
    for (int i = 0; i < texts.count(); ++i)
        textRects.append(Host::stringFromRect(texts.dictionaryAt(i).rect(QStringLiteral("menu_textRect"))));
    Host::Array buttonRects = Host::Array::make();
    for (const Host::Dictionary& button : {btnPlay, btnPre, btnNext})
        buttonRects.append(Host::stringFromRect(button.rect(QStringLiteral("menu_buttonRect"))));

    Host::Dictionary layout = Host::Dictionary::make();
    layout.setValue(QStringLiteral("frames"), QVariant::fromValue(frameRects));
    layout.setValue(QStringLiteral("texts"), QVariant::fromValue(textRects));
    layout.setValue(QStringLiteral("btns"), QVariant::fromValue(buttonRects));
    return layout;
}

Host::Dictionary MediaDVDCommon::getFramesRectInOnePageWithPageRect(const QRectF& pageRect, int videoCount,
                                                                    int templateType, const QSizeF& btnSize)
{
    // More than four videos give an empty Dictionary here; getDVDMenuHotAreaFromRect has no such
    // limit.
    if (videoCount > 4)
        return {};
    Grid g = makeGrid(pageRect.width(), pageRect.height(), videoCount, templateType);
    g.x0 += pageRect.x();
    g.y0 += pageRect.y() + 20;

    const bool isList = templateType == 1;
    // In the list the text fills the cell's own rectangle. Otherwise it is 0.21 of the vertical
    // gap high and starts 0.12 of it below the cell: with a gap of 100 it runs from 12 below the
    // cell's lower edge to 9 above it.
    const double textHeight = isList ? g.frameHeight : 0.35 * g.verticalGap * 0.6;
    const double textOffset = isList ? 0 : g.verticalGap * 0.12;

    Host::Array frames = Host::Array::make();
    Host::Array texts = Host::Array::make();
    int made = 0;
    double y = g.y0;
    for (int row = 0; row < g.rows; ++row) {
        double x = g.x0;
        for (int column = 0; column < g.columns && made < videoCount; ++column) {
            frames.append(Host::stringFromRect(QRectF(x, y, g.frameWidth, g.frameHeight)));
            texts.append(Host::stringFromRect(QRectF(x, y - textOffset, g.frameWidth, textHeight)));
            ++made;
            x += g.horizontalGap + g.frameWidth;
        }
        y -= g.verticalGap + g.frameHeight;
    }

    Host::Array buttons = Host::Array::make();
    const double buttonY = pageRect.y() + g.frameHeight * 0.125;
    // Puts the second button's left edge on the page middle. With a page 720 wide, buttons 40 wide
    // and a gap of 20, they start at 300, 360 and 420.
    double buttonX = pageRect.x() + g.pageWidth / 2 - btnSize.width() - g.horizontalGap;
    for (int i = 0; i < 3; ++i) {
        buttons.append(Host::stringFromRect(QRectF(buttonX, buttonY, btnSize.width(), btnSize.height())));
        buttonX += g.horizontalGap + btnSize.width();
    }

    Host::Dictionary layout = Host::Dictionary::make();
    layout.setValue(QStringLiteral("frames"), QVariant::fromValue(frames));
    layout.setValue(QStringLiteral("texts"), QVariant::fromValue(texts));
    layout.setValue(QStringLiteral("btns"), QVariant::fromValue(buttons));
    return layout;
}

// Starts from the same grid as getFramesRectInOnePageWithPageRect, then shifts and trims it by
// fixed amounts chosen by TV type, aspect ratio and template position. tvType has to be kNTSC or
// kPAL, since the y origin of the cells and the row step are added only for those two. The result
// has no texts.
Host::Dictionary MediaDVDCommon::getDVDMenuHotAreaFromRect(const QRectF& rect, int videoCount, int tvType,
                                                           int templateType, int aspectRatio, int templatePos,
                                                           const QSizeF& btnSize)
{
    Grid g = makeGrid(rect.width(), rect.height(), videoCount, templateType);
    const bool isWide = aspectRatio == 0;
    const bool isPAL = tvType == kPAL;
    const bool isNTSC = tvType == kNTSC;
    // Column index for the correction tables below, kept within 0 to 2 whatever the caller passes.
    const int position = templatePos == 0 ? 0 : templatePos == 1 ? 1 : 2;
    const double fw = g.frameWidth;
    const double fh = g.frameHeight;
    const double bw = btnSize.width();
    const double bh = btnSize.height();

    // Where the first cell starts.
    if (isWide) {
        if (isPAL)
            g.y0 += rect.y() + (g.rows != 1 ? 3 : 32);
        else if (isNTSC)
            g.y0 += rect.y() + (g.rows != 1 ? 10 : 30);
        g.x0 += rect.x();
    } else if (isPAL) {
        g.y0 += rect.y() + (g.rows != 1 ? 19 : 25);
        g.x0 += rect.x();
    } else if (isNTSC) {
        static constexpr int kColumnShift[3][3] = {{12, 5, -2}, {23, 17, 10}, {32, 30, 20}};
        g.y0 += rect.y() + 20;
        g.x0 += rect.x();
        // A video count outside the rank table gives 0 columns, which would index the table at -1.
        // With 2 columns and position 1 the shift is 17.
        if (g.columns >= 1 && g.columns <= 3)
            g.x0 += kColumnShift[g.columns - 1][position];
    }

    // Cell size and steps.
    double cellWidth = fw;
    double cellHeight = fh;
    double columnStep = g.horizontalGap + fw;
    // Set apart from the cell height, so trimming a cell does not by itself move the next row. For
    // wide PAL with cells 120 high and a gap of 80, cells become 90 high and rows lie 80 + 120 -
    // 60 = 140 apart.
    double rowStep = 0;
    if (isPAL) {
        cellHeight = isWide ? fh - 30 : fh - 10;
        rowStep = g.verticalGap + fh - (isWide ? 60 : 12);
    } else if (isNTSC) {
        if (isWide) {
            cellHeight = fh - 10;
            rowStep = g.verticalGap + fh - 35;
        } else {
            static constexpr int kColumnStepCut[3] = {20, 24, 21};
            cellWidth = fw - 12;
            columnStep -= kColumnStepCut[position];
            rowStep = g.verticalGap + fh;
        }
    }

    Host::Array frames = Host::Array::make();
    int made = 0;
    double y = g.y0;
    for (int row = 0; row < g.rows; ++row) {
        double x = g.x0;
        for (int column = 0; column < g.columns && made < videoCount; ++column) {
            frames.append(Host::stringFromRect(QRectF(x, y, cellWidth, cellHeight)));
            ++made;
            x += columnStep;
        }
        y -= rowStep;
    }

    // Buttons.
    const bool isNarrowNTSC = isNTSC && !isWide;
    double buttonY = fh * 0.125 + rect.y();
    if (isPAL && !isWide)
        buttonY += 1;
    double buttonX = g.pageWidth / 2 - bw - g.horizontalGap + rect.x();
    double buttonStep = g.horizontalGap + bw;
    if (isNarrowNTSC) {
        // Draws the three buttons closer together. From a start of 300 and a step of 60, position
        // 0 gives 315, 360 and 405, and position 2 gives 308, 350 and 392.
        static constexpr int kFirstShift[3] = {15, 15, 8};
        static constexpr int kStepCut[3] = {15, 20, 18};
        buttonX += kFirstShift[position];
        buttonStep -= kStepCut[position];
    }
    Host::Array buttons = Host::Array::make();
    for (int i = 0; i < 3; ++i) {
        buttons.append(Host::stringFromRect(QRectF(buttonX, buttonY, bw, bh)));
        buttonX += buttonStep;
    }

    Host::Dictionary layout = Host::Dictionary::make();
    layout.setValue(QStringLiteral("frames"), QVariant::fromValue(frames));
    layout.setValue(QStringLiteral("btns"), QVariant::fromValue(buttons));
    return layout;
}

// Rescales btns and frames from source to destination size; other keys stay as they are. A source
// side of zero gives a scale of 0 instead of a division by zero.
void MediaDVDCommon::convertSourceRectDic(Host::Dictionary& layout, int tvType, int aspectRatio,
                                          const QRectF& sourceRect, const QRectF& destRect)
{
    if (layout.isNull())
        return;
    const bool isWide = aspectRatio == 0;
    const float sx =
        sourceRect.width() != 0 ? static_cast<float>(destRect.width() / sourceRect.width()) : 0.f;
    const float sy =
        sourceRect.height() != 0 ? static_cast<float>(destRect.height() / sourceRect.height()) : 0.f;

    // Button y follows a fixed factor instead of sy: for wide PAL a y of 10 becomes 55. Other TV
    // types than the two keep y unchanged.
    double buttonYFactor = 1;
    if (tvType == kPAL)
        buttonYFactor = isWide ? 5.5 : 1.4;
    else if (tvType == kNTSC)
        buttonYFactor = isWide ? 2.6 : 0.8;

    const QString buttonsKey = QStringLiteral("btns");
    const Host::Array buttons = layout.array(buttonsKey);
    if (!buttons.isNull()) {
        Host::Array scaled = buttons.copy();
        for (int i = 0; i < scaled.count(); ++i) {
            const QRectF r = rectAt(scaled, i);
            scaled.replace(i, Host::stringFromRect(QRectF(r.x() * sx, r.y() * buttonYFactor, r.width() * sx,
                                                          r.height() * sy)));
        }
        layout.setValue(buttonsKey, QVariant::fromValue(scaled));
    }

    const QString framesKey = QStringLiteral("frames");
    const Host::Array frames = layout.array(framesKey);
    if (!frames.isNull()) {
        // Wide pages get slightly lower frames. With sy at 0.5 a height of 100 becomes 40, while y
        // is still scaled by 0.5.
        const double heightScale = isWide ? sy - 0.1 : sy;
        Host::Array scaled = frames.copy();
        for (int i = 0; i < scaled.count(); ++i) {
            const QRectF r = rectAt(scaled, i);
            scaled.replace(i, Host::stringFromRect(
                                  QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * heightScale)));
        }
        layout.setValue(framesKey, QVariant::fromValue(scaled));
    }
}

// Samples only the middle row and the middle column. Transparent pixels are taken as split evenly
// between the two sides, so half their number becomes the offset and the count of the others the
// size: a row of 100 with 20 transparent gives x 10 and width 80. Only alpha 0 counts as
// transparent.
QRectF MediaDVDCommon::getInsetRectFromMaskImage(const QImage& mask)
{
    if (mask.isNull())
        return {};
    const QImage image = mask.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    int rowTransparent = 0;
    int rowOther = 0;
    const int middleRow = height / 2;
    for (int x = 0; x < width; ++x)
        ++(qAlpha(image.pixel(x, middleRow)) == 0 ? rowTransparent : rowOther);
    int columnTransparent = 0;
    int columnOther = 0;
    const int middleColumn = width / 2;
    for (int y = 0; y < height; ++y)
        ++(qAlpha(image.pixel(middleColumn, y)) == 0 ? columnTransparent : columnOther);
    const QRectF inset(rowTransparent * 0.5, columnTransparent * 0.5, rowOther, columnOther);
    OY_Logger::share().logInfo(QStringLiteral("getInsetRectFromImage,insertRect:%@"),
                               Host::stringFromRect(inset));
    return inset;
}

// Grows videoRect by the mask's border, at the scale that maps insetRect onto it, and moves it by
// 2 in both directions. An inset at 10, 5 sized 80 x 40 and a video at 100, 50 sized 160 x 80 give
// scales of 2 and a result at 82, 42 sized 200 x 90. An inset side of zero gives no growth.
QRectF MediaDVDCommon::convertRectWithSourceSize(const QSizeF& /*sourceSize*/, const QRectF& insetRect,
                                                 const QRectF& videoRect)
{
    const float sx = insetRect.width() != 0
                         ? static_cast<float>(videoRect.width()) / static_cast<float>(insetRect.width())
                         : 0.f;
    const float sy = insetRect.height() != 0
                         ? static_cast<float>(videoRect.height()) / static_cast<float>(insetRect.height())
                         : 0.f;
    const double dx = sx * insetRect.x();
    const double dy = sy * insetRect.y();
    return QRectF(videoRect.x() - dx + 2, videoRect.y() - dy + 2, videoRect.width() + 2 * dx,
                  videoRect.height() + dy);
}

} // namespace Trennic
