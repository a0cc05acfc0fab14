/*
 * Builds title lists by hand, without a project or media files, and draws them with the progress
 * bar as one sheet. The nodes are made first, then a row is placed for each of them, and the list
 * widget reads rows and nodes back through a small delegate. Thumbnails are painted in memory and
 * set on the rows directly. The painted landscape and the video node helper are also open to other
 * sheets.
 */
#include "SourceListSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/FileItemView.h"
#include "BrennowCode/FileTableView.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaPlayerProgressIndicator.h"

#include "Pelliform/OY_MediaItem.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace Gallery {

// A drawn stand-in for a video frame or a slide: a sky over a hill.
QImage scenery(const QColor& sky, const QColor& hill)
{
    // The image starts with undefined pixels; the gradient fill covers the whole rectangle before
    // anything else is drawn.
    QImage picture(160, 120, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, 120);
    gradient.setColorAt(0, sky.lighter(130));
    gradient.setColorAt(1, sky);
    painter.fillRect(picture.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(hill);
    painter.setPen(Qt::NoPen);
    // The ellipse runs from x -40 to 200 and from y 70 to 190, so the picture's edges cut it and
    // just its upper part shows as the hill.
    painter.drawEllipse(QRectF(-40, 70, 240, 120));
    painter.setBrush(QColor(250, 230, 120));
    painter.drawEllipse(QRectF(112, 16, 22, 22));
    return picture;
}

// The name becomes part of a path, so "Beach day" gives /media/Beach day.mp4. The duration is in
// seconds and may have a fraction.
MediaNodeRef video(const QString& name, double seconds)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, QStringLiteral("/media/%1.mp4").arg(name));
    info->dDuration = seconds;
    MediaNodeRef node = MediaNode::initWithMediaItem(Pelliform::OY_MediaItem::initWithMediaInfo(info.get()));
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

namespace {

// A video title as a project opened without its media holds it.
MediaNodeRef unavailableListVideo(const QString& path)
{
    // This node gets no media item, unlike one from video(): its path sits in the dictionary, and
    // the reason text goes with its unavailable state.
    MediaNodeRef node = MediaNode::alloc();
    node->setIFlag_(MediaNode::KindVideo);
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue(QStringLiteral("path"), path);
    node->setVideoDict(dict);
    node->setUnavailableReason(QStringLiteral("The file is missing."));
    return node;
}

// Answers the list's questions from two plain lists that the sample fills. The items hold a row
// for every visible title, children included, while the nodes hold the top level alone: five rows
// stand against three nodes here, and the group's children are reached through the group.
class Rows : public FileTableViewDelegate
{
public:
    QList<FileItemView*> items;
    QList<MediaNodeRef> nodes;
    QList<FileItemView*> arrItems_() const override { return items; }
    QList<MediaNodeRef> arrCoreData_() const override { return nodes; }
};

// The list widget and its controller stand-in, kept together.
class ListSample : public QWidget
{
public:
    // Lays out five rows: a video, the slideshow, the group and its two children. withMark adds
    // the insertion mark, and withUnavailable swaps the first video and the second child for nodes
    // whose media is missing. The size is set first because the row positions are worked out from
    // height().
    explicit ListSample(bool withMark, bool withUnavailable = false)
    {
        resize(243, 300);
        list = new FileTableView(this);
        list->setGeometry(rect());
        list->setFatherViewController(&rows);

        MediaNodeRef first = video(QStringLiteral("Beach day"), 95.4);
        MediaNodeRef show = MediaNode::initSliderShowNode();
        show->setIFlag_(MediaNode::KindSlideshow);
        show->setStrSlideName_(QStringLiteral("Slideshow(1)"));
        Host::Array slides = Host::Array::make();
        // Eleven slides of 10 and a last one of 15 add up to 125.
        for (int i = 0; i < 12; ++i) {
            Host::Dictionary slide = Host::Dictionary::make();
            slide.setValue(QStringLiteral("Duration"), qint32(i == 11 ? 15 : 10));
            slide.setValue(QStringLiteral("Transitions"), qint32(0));
            slides.append(QVariant::fromValue(slide));
        }
        show->setArrSlide(slides);
        show->setImgCover_(scenery(QColor(200, 90, 140), QColor(90, 60, 120)));
        MediaNodeRef childA = video(QStringLiteral("Sunset part 1"), 10.9);
        MediaNodeRef childB = withUnavailable
                                  ? unavailableListVideo(QStringLiteral("/mnt/usb/Sunset part 2.mp4"))
                                  : video(QStringLiteral("Sunset part 2 with a very long name indeed"), 20.9);
        // The swap has to come before the table of frames below, which uses the node's address as
        // its key.
        if (withUnavailable)
            first = unavailableListVideo(QStringLiteral("/mnt/usb/Beach day.mp4"));
        // The thumbnail files the import would write, drawn in place.
        const QHash<const MediaNode*, QImage> frames = {
            {first.get(), scenery(QColor(70, 130, 200), QColor(60, 140, 70))},
            {childA.get(), scenery(QColor(230, 140, 90), QColor(120, 80, 60))},
            {childB.get(), scenery(QColor(40, 60, 110), QColor(30, 90, 90))},
        };
        MediaNodeRef group = MediaNode::init();
        group->addChild(childA);
        group->addChild(childB);

        double offset = 0;
        // Frames count y upwards from the bottom edge, so the first row gets the largest value. A
        // row takes 54, 50 for itself and 4 for the gap: with a height of 300 the rows sit at 246,
        // 192, 138, 84 and 30. Children start at x 40 and are 202 wide, which ends them at 242
        // like the other rows.
        const auto add = [&](const MediaNodeRef& node, bool child, bool isGroup) {
            offset += 54;
            const double y = height() - offset;
            const QRectF frame = child ? QRectF(40, y, 202, 50) : QRectF(0, y, 242, 50);
            auto* row = new FileItemView(frame, list);
            row->setFileItem_(node);
            row->setBGroup_(isGroup);
            row->setBExpanded_(isGroup);
            row->setBChildItem_(child);
            row->setSubviewFrame(row->btnEdit(), QRectF(child ? 145 : 175, 5, 16, 16));
            row->loadData();
            // The slideshow and the group have no entry in the table. An unavailable node does
            // have one, so the second test is what keeps a picture off its row.
            if (frames.contains(node.get()) && !node->isUnavailable())
                row->imgvThumbnail()->setImage(QPixmap::fromImage(frames.value(node.get())));
            rows.items.append(row);
            return row;
        };
        add(first, false, false);
        FileItemView* focus = add(show, false, false);
        add(group, false, true);
        add(childA, true, false);
        add(childB, true, false);
        rows.nodes = {first, show, group};
        list->setFocusItemView(focus);
        if (withMark) {
            // 300 - 4 * 54 - 3 is 81, so the mark, 3 high, ends at 84, where the fourth row
            // begins. That puts it just under the group's first child.
            list->caretView()->setFrame(QRectF(50, height() - 4 * 54 - 3, 202, 3));
            list->caretView()->show();
        }
        list->placeChildren();
    }

    Rows rows;
    FileTableView* list = nullptr;
};

// The range is set before the value, so that 40 is read against 0 to 100.
QWidget* progress(double value, bool enabled)
{
    auto* bar = new MediaPlayerProgressIndicator;
    bar->setMinValue(0);
    bar->setMaxValue(100);
    bar->setDoubleValue(value);
    bar->setEnabled(enabled);
    return bar;
}

QImage sourceListSheet()
{
    const QSize listSize(243, 300);
    const QSize barSize(300, 21);
    const QList<WidgetSample> samples = {
        {QStringLiteral("titles: video, slideshow (focus), expanded group"),
         [] { return static_cast<QWidget*>(new ListSample(false)); }, listSize},
        {QStringLiteral("dragging a row after the group's first child"),
         [] { return static_cast<QWidget*>(new ListSample(true)); }, listSize},
        {QStringLiteral("titles whose media did not load (a video, a group's child)"),
         [] { return static_cast<QWidget*>(new ListSample(false, true)); }, listSize},
        {QStringLiteral("progress at the start"), [] { return progress(0, true); }, barSize},
        {QStringLiteral("progress at 40"), [] { return progress(40, true); }, barSize},
        {QStringLiteral("progress disabled"), [] { return progress(0, false); }, barSize},
    };
    return sampleColumn(QStringLiteral("Title list"), samples);
}

} // namespace

QList<Sheet> sourceListSheets()
{
    return {{QStringLiteral("sourcelist"), sourceListSheet}};
}

} // namespace Gallery
