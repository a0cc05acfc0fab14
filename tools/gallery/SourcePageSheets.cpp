/*
 * Draws the whole source page twice, once with titles and once empty. A sample widget holds the
 * page, a media manager of its own and a temporary directory into which the thumbnails are
 * written, because here the page loads its pictures by path. Nodes are built first, then handed to
 * the manager and to the list controller, and after the refresh the rows exist and can take the
 * focus and the drop mark.
 */
#include "SourcePageSheets.h"

#include "SourceListSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/FileTableViewController.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/SourceFileViewCtrl.h"

#include "Pelliform/OY_MediaItem.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace Gallery {

namespace {

// Adds a thumbnail path to the node that the two-argument function makes. The call must name
// Gallery::, since this function hides the other one inside the unnamed namespace.
MediaNodeRef video(const QString& name, double seconds, const QString& picture)
{
    MediaNodeRef node = Gallery::video(name, seconds);
    node->setVideoThunbailPath(picture);
    return node;
}

// The page and the picture files its titles show, kept together.
class PageSample : public QWidget
{
public:
    explicit PageSample(bool withTitles) : m_page(std::make_unique<SourceFileViewCtrl>())
    {
        resize(900, 560);
        m_page->view()->setParent(this);
        m_page->view()->setGeometry(rect());
        FileTableViewController& list = *m_page->fileTableViewController();
        Host::Array nodes = Host::Array::make();
        if (withTitles) {
            // Writes the image as a file in the temporary directory, in the format given by the
            // name's suffix, and returns its path. The directory is deleted with the sample, so
            // the paths hold for as long as the page is alive.
            auto drawn = [this](const QString& name, const QImage& image) {
                const QString path = QDir(m_pictures.path()).filePath(name);
                image.save(path);
                return path;
            };
            const MediaNodeRef first =
                video(QStringLiteral("Beach day"), 95.4,
                      drawn(QStringLiteral("beach.png"), scenery(QColor(70, 130, 200), QColor(60, 140, 70))));
            MediaNodeRef show = MediaNode::initSliderShowNode();
            show->setIFlag_(MediaNode::KindSlideshow);
            show->setStrSlideName_(QStringLiteral("Slideshow"));
            Host::Array slides = Host::Array::make();
            // Six slides of 4 make 24 in all.
            for (int i = 0; i < 6; ++i) {
                Host::Dictionary slide = Host::Dictionary::make();
                slide.setValue(QStringLiteral("Duration"), qint32(4));
                slide.setValue(QStringLiteral("Transitions"), qint32(0));
                slides.append(QVariant::fromValue(slide));
            }
            show->setArrSlide(slides);
            show->setImgCover_(scenery(QColor(200, 90, 140), QColor(90, 60, 120)));
            MediaNodeRef group = MediaNode::init();
            group->addChild(
                video(QStringLiteral("Sunset part 1"), 10.9,
                      drawn(QStringLiteral("a.png"), scenery(QColor(230, 140, 90), QColor(120, 80, 60)))));
            group->addChild(
                video(QStringLiteral("Sunset part 2"), 20.9,
                      drawn(QStringLiteral("b.png"), scenery(QColor(40, 60, 110), QColor(30, 90, 90)))));
            for (const MediaNodeRef& node : {first, show, group})
                nodes.append(mediaNodeValue(node));
        }
        show();
        // Manager and controller get the same nodes, and this happens in the empty sample too,
        // where the array has no entries.
        m_manager.setArrFile_(nodes);
        list.setMediaNodeManage(&m_manager);
        list.setArrCoreData_(nodes);
        // Focus and mark need rows: first() and at(3) may not be called on an empty list.
        if (withTitles) {
            list.refreshTableViewWithAnimation(false);
            FileTableView* table = list.fileTableView();
            const QList<FileItemView*> rows = list.arrItems_();
            table->setFocusItemView(rows.first());
            // A drag between the group's two children.
            const QRectF child = rows.at(3)->frame();
            table->caretView()->setFrame(QRectF(50, child.y() - 3, child.width(), 3));
            table->caretView()->show();
        }
    }
    // Destroys the page while the manager it points to, the picture files and the parent widget of
    // its view are all still there.
    ~PageSample() override { m_page.reset(); }

private:
    QTemporaryDir m_pictures;
    MediaNodeManager m_manager;
    std::unique_ptr<SourceFileViewCtrl> m_page;
};

QImage sourcePageSheet()
{
    const QSize size(900, 560);
    const QList<WidgetSample> samples = {
        {QStringLiteral("titles: video (focus), slideshow, expanded group, drop mark in the group"),
         [] { return static_cast<QWidget*>(new PageSample(true)); }, size},
        {QStringLiteral("no titles: the guide view"),
         [] { return static_cast<QWidget*>(new PageSample(false)); }, size},
    };
    return sampleColumn(QStringLiteral("Source page"), samples);
}

} // namespace

QList<Sheet> sourcePageSheets()
{
    return {{QStringLiteral("sourcepage"), sourcePageSheet}};
}

} // namespace Gallery
