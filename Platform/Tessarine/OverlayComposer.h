#pragma once

// The overlay of one kept piece: its watermark and the subtitle events of
// its media time, painted with QPainter into a transparent canvas of the
// output frame, which the edit pipeline lays over the piece's picture after
// the fit into the frame. Players and conversions build their graphs from
// the same item, so they get the same overlay.
//
// Place rule: the watermark rectangle holds pixels of the shown picture
// (after crop and turns), clamped to it; one transform maps those pixels
// onto the picture's place in the frame (bars excluded, the frame's pixel
// shape included). Subtitle sizes are points of a 480-line picture.
//
// Internal to Tessarine. Not thread-safe: one composer per graph, used by
// the thread that runs it. Text needs a QGuiApplication (fonts).

#include "Tessarine/SubtitleEvents.h"

#include "Pelliform/MediaRecords.h"

#include "Host/Result.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <limits>
#include <memory>
#include <vector>

class QPainter;

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

// Where the shown picture lies in the output frame.
struct OverlayPlacement
{
    QSize shownPicture;      // pixels of the picture after crop and turns
    QSize frame;             // the output frame, pixels
    QRectF pictureInFrame;   // the picture's place in frame pixels; past the frame when cut (pan & scan)
    double sampleAspect = 1; // a frame pixel's width over its height

    // Shown-picture pixels onto frame pixels.
    QTransform shownToFrame() const;
};

class OverlayComposer
{
public:
    // Largest watermark picture read, each side, and the decoder's
    // allocation limit: a huge or hostile file is refused, not decoded.
    static constexpr int kMaxPictureSide = 16384;
    static constexpr int kPictureAllocationMegabytes = 256;

    // The item's watermark block (when on) and `subtitles` (may be null) as
    // drawn in `placement`. A watermark picture that cannot be read fails
    // with its path and the reason, unless `lenient`: then it is left out
    // and the reason kept in warnings().
    static Host::Result<std::unique_ptr<OverlayComposer>> make(const Pelliform::OY_MediaItem& item,
                                                               const OverlayPlacement& placement,
                                                               std::shared_ptr<const SubtitleTrack> subtitles,
                                                               bool lenient = false);

    // Nothing to draw at any time: no overlay needed.
    bool isEmpty() const;
    const QStringList& warnings() const { return m_warnings; }

    // The canvas at `mediaSeconds` (RGBA8888, straight alpha, frame size).
    // Repainted only when the set of shown subtitle events changes; the
    // same shared image otherwise.
    QImage canvasAt(double mediaSeconds);
    // The first time after `mediaSeconds` where the canvas may change;
    // infinity when it never does again.
    double nextChangeAfter(double mediaSeconds) const;

    // The watermark's rectangle in frame pixels (empty: none drawn).
    QRectF watermarkRectInFrame() const { return m_watermarkInFrame; }
    // Times the canvas was painted (tests of the cache).
    int paintCount() const { return m_paints; }

private:
    OverlayComposer() = default;
    std::vector<int> activeAt(double mediaSeconds) const;
    void paint(const std::vector<int>& active);
    void paintWatermark(QPainter& painter) const;
    void paintSubtitleText(QPainter& painter, const QString& text) const;
    void paintSubtitleBitmap(QPainter& painter, const SubtitleEvent& event) const;

    OverlayPlacement m_placement;
    Pelliform::tagWatermarkEffect m_watermark{};
    Pelliform::tagExternalSubtitle m_subtitleLook{};
    bool m_hasWatermark = false;
    QImage m_watermarkPicture; // read once; null for a text watermark
    QRectF m_watermarkInFrame;
    std::shared_ptr<const SubtitleTrack> m_subtitles;
    std::vector<double> m_latestEnd; // per event: the latest end of it and all before
    QStringList m_warnings;

    QImage m_canvas;
    std::vector<int> m_shown{-1}; // events on the canvas; {-1}: nothing painted yet
    int m_paints = 0;
};

} // namespace Tessarine
