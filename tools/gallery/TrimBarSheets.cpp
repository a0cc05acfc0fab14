/*
 * Builds trim bars in set positions and drag states and renders them as one captioned column. The
 * style belongs to the class, so drawing relies on sampleColumn() making and rendering one bar at
 * a time.
 */
#include "TrimBarSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/SlideAudioEditProcessView.h"

#include <QWidget>

#include <functional>

namespace Gallery {

namespace {

// A 60-second bar, its longest trim 15 s; the style is class-wide, so each
// sample sets it before it is drawn.
QWidget* trimBar(quint64 style, double begin, double end, double play, bool editing, int dragged)
{
    SlideAudioEditProcessView::setStyle(style);
    // The height of 0 is provisional: the panel later sets the real size from the sample.
    auto* bar = new SlideAudioEditProcessView(QRect(0, 0, 320, 0));
    bar->setAudioLong(60, 15);
    // The rates are fractions of the 60 seconds, so 0.2 and 0.4 mean 12 s and 24 s, a trim of 12 s
    // within the limit of 15.
    bar->setRateForAudioTrim(begin, end);
    bar->setPlayRate(play);
    bar->setEditEnabled(editing);
    // The samples use -1 for no drag, 0 for the knob, 1 for the left handle and 2 for the right.
    bar->setDragType(dragged);
    return bar;
}

QImage trimBarSheet()
{
    const QSize size(320, SlideAudioEditProcessView::barHeight());
    const QList<WidgetSample> samples = {
        {QStringLiteral("at rest, editing off, play 0.3"),
         [] { return trimBar(0, 0.2, 0.4, 0.3, false, -1); }, size},
        {QStringLiteral("editing, 12 s to 24 s"), [] { return trimBar(0, 0.2, 0.4, 0.3, true, -1); }, size},
        {QStringLiteral("left handle dragged"), [] { return trimBar(0, 0.2, 0.4, 0.3, true, 1); }, size},
        {QStringLiteral("right handle dragged"), [] { return trimBar(0, 0.2, 0.4, 0.3, true, 2); }, size},
        {QStringLiteral("knob dragged"), [] { return trimBar(0, 0.2, 0.4, 0.6, true, 0); }, size},
        {QStringLiteral("left handle at 0 (texts from the left edge)"),
         [] { return trimBar(0, 0, 0.1, 0, true, 1); }, size},
        {QStringLiteral("right handle at 1 (texts to the right edge)"),
         [] { return trimBar(0, 0.9, 1, 1, true, 2); }, size},
        {QStringLiteral("style 1, editing"), [] { return trimBar(1, 0.5, 0.7, 0.55, true, -1); }, size},
    };
    QImage sheet = sampleColumn(QStringLiteral("Trim bar"), samples);
    // The last sample leaves style 1 behind, which would affect bars drawn after this sheet.
    SlideAudioEditProcessView::setStyle(0);
    return sheet;
}

} // namespace

QList<Sheet> trimBarSheets()
{
    return {{QStringLiteral("trim-bar"), trimBarSheet}};
}

} // namespace Gallery
