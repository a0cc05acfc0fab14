#pragma once

// Stateless utilities of the authoring engine: volume free space, the size of
// a DVD folder, resource paths and the geometry of menu layouts.
//
// Rectangles are in the model's coordinates (origin at the bottom left, y
// growing upwards) unless a function says otherwise. Layout dictionaries hold
// the arrays "frames", "texts" and "btns" of rectangle texts
// (Host::stringFromRect; read back with Host::rectFromString).
//
// Every function may be called from any thread; the file-system reads block.

#include "Host/Value.h"
#include "Pelliform/MediaRecords.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace Trennic {

// Proportions of one menu template: frame width and height as fractions of
// the page width and height, the vertical gap as a fraction of the page
// height, the horizontal gap as a fraction of the page width, and one value
// the layouts do not read.
struct TemplateRateValue
{
    double frameWidth = 0;
    double frameHeight = 0;
    double verticalGap = 0;
    double horizontalGap = 0;
    double unused = 0;
};

class MediaDVDCommon
{
public:
    MediaDVDCommon() = delete;

    // --- Volumes and files ---

    // Free megabytes (2^20 bytes, whole) of the volume holding path, for an
    // unprivileged user; 0 when the volume cannot be read (a missing path too).
    static float getLocalSize(const QString& path);
    // The same free space in bytes (64-bit); 0 when it cannot be read.
    static uint64_t localFreeBytes(const QString& path);

    // Megabytes of a DVD folder's files: the folder itself when it holds
    // VIDEO_TS.IFO, else its VIDEO_TS subfolder. The sizes of the folder's
    // direct entries are added, divided by 2^20 and capped at 7885 (the
    // capacity of a dual-layer disc). A missing folder gives 0.
    static float getDiscSize(const QString& folderPath);

    // The resource of that name (any type) in the application's resources,
    // or, when there is none, the name inside the executable's folder.
    static QString bundleResourcePath(const QString& name);

    // --- Drives ---
    // A drive is its position in DiscRecording::drives(); an index that names
    // no drive counts as a drive without medium everywhere.

    // One reading of the medium in a drive: the state (1 no drive or medium,
    // 0 blank, 2 not blank), whether it is a DVD and erasable, and its free and
    // overwritable bytes (blocks x 2048). The getters below each read once.
    struct DiscStatus
    {
        int state = 1;
        bool isDVD = false;
        bool erasable = false;
        double freeBytes = 0;
        double overwritableBytes = 0;
    };
    static DiscStatus discStatusWithDevice(int index);

    // Display names of all drives, in list order.
    static QStringList drDeviceNames();
    // 1: no drive or no medium; 0: a blank medium; 2: a medium that is not blank.
    static int getDiskStateWithDevice(int index);
    // Bytes (blocks x 2048) writable now / after overwriting; 0 without status.
    static double getFreeSpaceOfDevice(int index);
    static double getOverwriteableSpaceOfDevice(int index);
    // The medium is a DVD (pseudo-drives count as DVD).
    static bool isDVDMedia(int index);
    // Free gigabytes (blocks x 2048 / 1024^3) of the medium in that drive.
    static float getDiscFreeSizeWithDevice(int index);
    // Mount path of the medium in that drive; empty when none is mounted.
    static QString getDVDPath(int index);
    // Whether /dev/<name> is a known block device.
    static bool getDVDStatusByPath(const QString& bsdName);
    // 4 for an empty path; 0 when path is the mount path of a drive's medium
    // (*deviceIndex = that drive); otherwise *deviceIndex = 0 and 3 for an
    // ".iso" path, 1 for anything else. deviceIndex may be null.
    static int digMediaTypeWithSourcePath(const QString& path, int* deviceIndex);

    // --- Geometry ---

    // Flips a bottom-left-origin rectangle into the DVD builder's top-left
    // RECT in a picture of the given height: left = x, top = height - y - h,
    // right = x + w, bottom = height - y, each truncated toward zero.
    static Pelliform::tagRECT nsRectToRECT(const QRectF& rect, int height);

    // A fully transparent ARGB picture of the size (rounded to whole pixels);
    // an empty size gives a null picture.
    static QImage createEmptyImg(const QSizeF& size);

    // Fills template type 0 and template type 1.
    static void initTemplateRateInfo(std::array<TemplateRateValue, 2>& rates);

    // Rows (width) and columns (height) of the frame grid for a frame count:
    // template type 1 is one column of six rows; otherwise 1..6 frames give
    // 1x1, 1x2, 1x3, 2x2, 2x3, 2x3 and any other count (0, 0).
    static QSizeF calcMatrixRanksWithVideo(int videoCount, int templateType);

    // Layout of a page's elements: "frames" = each frame's memn_frameRect,
    // "texts" = each text's menu_textRect, "btns" = the menu_buttonRect of the
    // play, previous and next buttons in this order. A missing rectangle or
    // button gives the zero rectangle.
    static Host::Dictionary getElementsRectWithPage(const Host::Array& frames, const Host::Array& texts,
                                                    const Host::Dictionary& btnPlay,
                                                    const Host::Dictionary& btnPre,
                                                    const Host::Dictionary& btnNext);
    // The same for a menu page (anything with frames(), texts(), btnPlay(),
    // btnPre() and btnNext() answering the page's containers).
    template <class Page> static Host::Dictionary getElementsRectWithPage(const Page& page)
    {
        return getElementsRectWithPage(page.frames(), page.texts(), page.btnPlay(), page.btnPre(),
                                       page.btnNext());
    }

    // The frame grid of a template inside a page rectangle: "frames", "texts"
    // and three "btns" of btnSize. More than four frames give a null dictionary.
    static Host::Dictionary getFramesRectInOnePageWithPageRect(const QRectF& pageRect, int videoCount,
                                                               int templateType, const QSizeF& btnSize);

    // The hot areas of the frame grid on a DVD menu picture, with the pixel
    // corrections of each TV standard (0 NTSC, 1 PAL), aspect ratio (0 16:9,
    // anything else 4:3) and template position (0, 1 or other): "frames"
    // and three "btns".
    static Host::Dictionary getDVDMenuHotAreaFromRect(const QRectF& rect, int videoCount, int tvType,
                                                      int templateType, int aspectRatio, int templatePos,
                                                      const QSizeF& btnSize);

    // Rescales the "btns" and "frames" of a layout dictionary in place from
    // the size of sourceRect to the size of destRect, with the vertical button
    // factor of the TV standard and aspect ratio. Entries that are not
    // rectangle texts read as the zero rectangle. A null dictionary is left
    // alone.
    static void convertSourceRectDic(Host::Dictionary& layout, int tvType, int aspectRatio,
                                     const QRectF& sourceRect, const QRectF& destRect);

    // The transparent border of a frame mask, measured along the middle row
    // and the middle column: (transparent pixels of the row / 2, transparent
    // pixels of the column / 2, other pixels of the row, other pixels of the
    // column). A pixel is transparent when its alpha is 0. A null picture
    // gives the zero rectangle.
    static QRectF getInsetRectFromMaskImage(const QImage& mask);

    // Grows a video rectangle by a mask's border: with s = video size / inset
    // size per axis (32-bit floats; 0 on an axis of zero inset size) and
    // d = (s.x * inset x, s.y * inset y), gives (video x - d.x + 2,
    // video y - d.y + 2, video width + 2 d.x, video height + d.y). The source
    // size is not used.
    static QRectF convertRectWithSourceSize(const QSizeF& sourceSize, const QRectF& insetRect,
                                            const QRectF& videoRect);
};

} // namespace Trennic
