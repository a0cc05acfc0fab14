#pragma once

// The slideshow maker's tool functions on slide records.
//
// A slide is a mutable Host::Dictionary: "ImgPath", "Image" (QImage),
// "Rotation", "Duration", "Transitions", "TransitionsDuration", "Random",
// "Text", "Location", "LocationChooseCurrent", "Font" (QFont), "FontColor"
// (QColor) and the caption keys the renderer adds.
//
// Any thread that may make pictures; fonts need the GUI application. The
// renderer draws with QPainter into QImage only, so worker threads may call it
// on a slide that no other thread uses at the same time.

#include "BrennowCode/SlideRecord.h"

#include "Host/Value.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QFont;
class QPainter;

class ToolFunction
{
public:
    ToolFunction() = delete;

    // SlideRecord's newSlide, lengthSeconds and loadLimitedImage under the
    // slideshow maker's names.
    static constexpr int kMaxSlideImageSide = SlideRecord::kMaxImageSide;
    static Host::Dictionary imgDicByImgPath(const QString& path);
    static qint32 slideLength(const Host::Array& slides);
    static QImage loadLimitedImage(const QString& path, int maxSide = kMaxSlideImageSide);

    // Whole seconds as "HH:MM:SS", each part with at least two digits (the
    // shell's function, Trennic::ToolFunction::timeFormat).
    static QString timeFormat(qint32 seconds);

    // The slide rendered at size: the picture turned by "Rotation" and fitted
    // into the canvas, then the caption. Caption geometry is counted with the
    // y axis up (cell row 0 is the bottom third), as the stored
    // "TextLocationRect" and rates are. A drawn caption is placed in its cell
    // the first time and by its rates relative to the picture afterwards;
    // those keys and "Location" are written back into slide. With
    // drawBackground the canvas is black, otherwise transparent. A slide
    // without a picture stays black (or transparent) with its caption in its
    // cell and writes nothing back. Null for an empty size.
    static QImage drawImage(const QSize& size, const Host::Dictionary& slide, bool drawBackground);
    // The same rendering, aspect-fitted into a fresh image of size.
    static QImage drawImageWithSize(const QSize& size, const Host::Dictionary& slide, bool drawBackground);

    // ---- shared picture, text and file helpers (ToolFunction+Shell.cpp) -----
    // Pictures are QImages; rectangles and points inside pictures are counted
    // from the bottom left, as the menu model's are. Any thread that may draw.

    // The picture as a plain 32-bit bitmap (the caller's copy); null for null.
    static QImage nsImageToCGImageRef(const QImage& image);
    // A copy of the bitmap, drawn into a picture of its pixel size.
    static QImage nsImageFromCGImageRef(const QImage& bitmap);
    static QImage nsImageToCIImage(const QImage& image);
    static QImage nsImageFromCIImage(const QImage& image, const QSizeF& size);
    static QRectF imageRectFromImgSize(const QSizeF& imageSize, double maxW, double maxH);
    // A picture of clipRect's size with the part drawRect of the source drawn
    // over all of it (copy composition).
    static QImage clipImage(const QImage& source, const QRectF& clipRect, const QRectF& drawRect);
    static QImage createEmptyImg(const QSizeF& size);
    // Writes the picture as PNG, atomically; a failure is logged only.
    static void saveImage(const QImage& image, const QString& pngPath);
    // The picture at its natural size at the bottom left of a transparent
    // canvas of size (what lies outside is cut), written atomically as a
    // 32-bit BMP whose fourth byte is the alpha.
    static void genPicture(const QImage& image, const QSizeF& size, const QString& path);
    // The picture copied into a canvas of its size whose bottom-left pixel is
    // made transparent, written as such a BMP.
    static void drawStillImg(const QImage& image, const QString& path);
    // The mask of a picture as 32-bit BMP data (maskFromBmp of the picture as
    // such a BMP); also written atomically to savePath when one is given.
    // Empty for a null picture.
    static QByteArray drawMaskImg(const QImage& image, const QString& savePath, qint32 systemFlag);
    // The mask conversion on BMP data of 24 or 32 bits a pixel: light pixels
    // (blue, green and red above 125 and a non-zero fourth byte) become opaque
    // white with systemFlag, others transparent black; without it every pixel
    // is inverted and opaque. Rows keep their order and lose their fill
    // bytes. Empty for any other depth, a compressed, top-down or truncated
    // bitmap.
    static QByteArray maskFromBmp(const QByteArray& bmp, bool systemFlag);

    // Hours, minutes and seconds as "H:M:S", each part below 10 with a
    // leading "0" (so -5 gives "0-5").
    static QString timeFormat(qint32 hours, qint32 minutes, qint32 seconds);
    static QSizeF getSizeForStr(const QString& text, const QFont& font);
    // The text itself when narrower than width; otherwise its first and last
    // n characters around "...", n from the average character width.
    static QString changeLongStr(const QString& text, int width, const QFont& font);
    static QString changeLongStr(const QString& text, int width, const QString& fontName, double pointSize);

    // Keys of a menu text item for drawTextByRate.
    static inline const QString kTextItemVideoName = QStringLiteral("videoName");
    static inline const QString kTextItemAttribute = QStringLiteral("textAttribute");
    static inline const QString kTextItemFrame = QStringLiteral("textFrame");
    // Draws a menu text item with painter (ToolFunction+MenuText.cpp): text,
    // or the item's "videoName" when text is null, in the colour and font of
    // its "textAttribute" (a Lumivane::TextAttributes dictionary) at the
    // font's size x rate, one point a pixel, wrapped and clipped inside the
    // item's "textFrame" ("{{x, y}, {w, h}}", counted from the bottom left of
    // the painter's device) passed through modifyRectByRate(frame, rate,
    // amendment). A text isAvailable() refuses is not drawn; a font name no
    // installed family matches draws in the default font (12 points) and
    // black. Needs the GUI application.
    static void drawTextByRate(QPainter& painter, const Host::Dictionary& item, const QString& text,
                               double rate, int amendment);

    static QRectF modifyRectByRate(const QRectF& rect, double rate);
    static QRectF modifyRectByRate(const QRectF& rect, double rate, int amendment);
    static bool rectIntersectsRect(const QRectF& a, const QRectF& b);
    static bool rectContainsRect(const QRectF& outer, const QRectF& inner);
    static bool rectContainsPoint(const QRectF& rect, const QPointF& point);
    // Pages for count items at perPage a page; 0 when perPage is 0.
    static qint32 getPageNumByCoreArray(qint32 count, qint32 perPage);
    // Navigation buttons of menu page pageIndex of pageCount.
    static qint32 getBtncountByPageNum(qint32 pageIndex, qint32 pageCount);

    // Free megabytes of the volume holding path; 0 when it cannot be read.
    static float getLocalSize(const QString& path);
    // Whole megabytes of everything below folder (folders' own entries
    // included, links not followed); 0 when empty or unreadable.
    static qint32 getDirectorySizeByEnumeratorFile(const QString& folder);
    // Whether a name holds none of ":", "\" and "/".
    static bool isAvailable(const QString& name);
    // The name without its first ":", else its first "\", else its first "/".
    static QString removeIllegalCharacters(const QString& name);
    static bool isDVDFileFolder(const QString& path);
    // Nothing to do here: no file manager on this desktop keeps a package
    // flag; the project folder's suffix is what marks it as a package.
    static void changeFileKind(const QString& path) { Q_UNUSED(path); }

    // ---- links (ToolFunction+Links.cpp; GUI thread) ---------------------------
    // Opens a web or mail address (CommonFunUI::openURL: http, https and
    // mailto only) in the desktop's default application; false for anything
    // else, an invalid address or when the desktop refused.
    static bool openWebLink(const QString& url);
};

// Whether folder holds a regular file VIDEO_TS.IFO; false for an empty path.
// (IsDVDFolder, of the folder or its VIDEO_TS subfolder, is in
// QVComponentManager.h.)
bool IsVTSFolder(const QString& folder);
// The largest whole point size at which text, in the named font one weight
// heavier, fits width x height; 0 for an empty area or when size 1 does not
// fit; at most 10000.
int fontSizeForAreaSize(const QString& text, const QString& fontName, double width, double height);

// A clickable link text: the whole string, blue and underlined, linking to
// url (rich text for labels and text views).
QString hyperlinkFromString(const QString& text, const QString& url);
