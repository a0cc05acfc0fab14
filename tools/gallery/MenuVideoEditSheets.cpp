/*
 * Pictures the background and frame editor with a video, a picture and a slideshow title. Each
 * sheet function builds a menu page in memory, with media files written to a temporary folder
 * where the page needs them, and hands it to editorSheet(), which opens the editor, lets it run
 * for a while, pictures it and cancels. The folder is deleted when the sheet function returns, so
 * the editor has to be finished with its files by then.
 */
#include "MenuVideoEditSheets.h"

#include "SourceListSheets.h"
#include "WidgetPictures.h"

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuVideoEditWinCtrl.h"
#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/SliderConverterTask.h"

#include "Trennic/MenuPageKeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <future>

namespace Gallery {

namespace {

Host::Dictionary gallerySlide(const QImage& picture, int seconds)
{
    return Host::Dictionary::fromVariantMap({{QLatin1String(SlideKey::kImage), picture},
                                             {QLatin1String(SlideKey::kDuration), seconds},
                                             {QLatin1String(SlideKey::kTransitions), 0},
                                             {QLatin1String(SlideKey::kTransitionsDuration), 1},
                                             {QLatin1String(SlideKey::kText), QString()}});
}

Host::Array gallerySlides()
{
    Host::Array slides = Host::Array::make();
    slides.append(QVariant::fromValue(gallerySlide(scenery(QColor(230, 140, 90), QColor(120, 80, 60)), 3)));
    slides.append(QVariant::fromValue(gallerySlide(scenery(QColor(70, 130, 200), QColor(60, 140, 70)), 3)));
    return slides;
}

// A short video made by the project's own slideshow renderer; empty when it
// could not be made.
QString renderedVideo(const QString& folder)
{
    // Turns the renderer's two callbacks into one bool that another thread can wait for. A promise
    // takes a value only once, so one run may report only one outcome.
    struct Waiter : SliderShow_ConvertTaskDelegate
    {
        std::promise<bool> done;
        void sliderConvertFinishTask(SliderConverterTask*) override { done.set_value(true); }
        void sliderConvertFailedTask(SliderConverterTask*) override { done.set_value(false); }
    } waiter;
    std::future<bool> finished = waiter.done.get_future();
    SliderConverterTask task;
    task.setSlides(gallerySlides());
    task.setExportQuality(480);
    task.setStrOutputPath(QDir(folder).filePath(QStringLiteral("Harbour evening.mp4")));
    task.setDelegate(&waiter);
    task.start();
    // The renderer reports from its own thread and never waits for this one.
    const bool made =
        finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready && finished.get();
    // After a timeout the task may still be working, so it is cut off from the waiter, which lives
    // only in this function.
    task.setDelegate(nullptr);
    // A failed render and one that took over 60 s both give an empty path.
    return made ? task.strOutputPath() : QString();
}

// The players draw their first picture a moment after the window opens.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // One pass handles events for up to 20 ms and sleeps 10, so timers and player threads get time
    // to run; the wait can end slightly after ms.
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The page and frame index are set before prepareWindow(). The background sheets pass -2 as the
// index, the slideshow sheet 0 for the first and only entry of its frames.
QImage editorSheet(const QString& title, const Trennic::MenuPageRef& page, int frameIndex)
{
    MenuVideoEditWinCtrl editor;
    editor.setModifyMenuPage(page);
    editor.setModifyFrameIndex(frameIndex);
    editor.prepareWindow(QRect());
    editor.window()->show();
    settle(800);
    QImage sheet = windowColumn(title, *editor.window(), {1, 2});
    editor.clickCancel();
    return sheet;
}

Trennic::MenuPageRef galleryPage(const QString& background)
{
    Trennic::MenuPageRef page = Trennic::MenuPage::make();
    page->setBgMediaPath(background);
    // A 16:9 size: 720 x 9 / 16 = 405.
    page->setBgMediaSize(QSizeF(720, 405));
    return page;
}

QImage videoBackgroundSheet()
{
    QTemporaryDir folder;
    const QString templatePicture = QDir(folder.path()).filePath(QStringLiteral("Template.png"));
    scenery(QColor(40, 60, 110), QColor(30, 90, 90)).save(templatePicture);
    const QString video = renderedVideo(folder.path());
    Trennic::MenuPageRef page = galleryPage(templatePicture);
    // The end isn't stored: start 1 plus length 4 gives the 00:00:05 in the caption. If no video
    // was made, the file is an empty string and the sheet is still drawn.
    page->setCustomerBGMediaOption(Host::Dictionary::fromVariantMap({{Trennic::menu_cusMediaFile, video},
                                                                     {Trennic::menu_cusMediaType, 0},
                                                                     {Trennic::menu_cusMediaTrimBegin, 1},
                                                                     {Trennic::menu_cusMediaTrimLength, 4}}));
    return editorSheet(
        QStringLiteral("Background and frame editor: a portion of a video (00:00:01 to 00:00:05)"), page, -2);
}

QImage pictureBackgroundSheet()
{
    QTemporaryDir folder;
    const QString picture = QDir(folder.path()).filePath(QStringLiteral("Beach.png"));
    scenery(QColor(70, 130, 200), QColor(60, 140, 70)).save(picture);
    Trennic::MenuPageRef page = galleryPage(QDir(folder.path()).filePath(QStringLiteral("Template.png")));
    // Type 1 goes with a picture where the video sheet has 0, and no trim is given.
    page->setCustomerBGMediaOption(Host::Dictionary::fromVariantMap(
        {{Trennic::menu_cusMediaFile, picture}, {Trennic::menu_cusMediaType, 1}}));
    return editorSheet(QStringLiteral("Background and frame editor: a picture"), page, -2);
}

QImage slideshowFrameSheet()
{
    MediaNodeRef show = MediaNode::initSliderShowNode();
    show->setIFlag_(MediaNode::KindSlideshow);
    show->setStrSlideName_(QStringLiteral("Summer slideshow"));
    show->setArrSlide(gallerySlides());
    show->setImgCover_(scenery(QColor(200, 90, 140), QColor(90, 60, 120)));
    Trennic::MenuPageRef page = galleryPage(QString());
    Host::Array frames = Host::Array::make();
    // The frame carries the whole media node; nothing else set on the page leads to the slides and
    // the cover.
    frames.append(QVariant::fromValue(
        Host::Dictionary::fromVariantMap({{Trennic::menu_itemUserObject, mediaNodeValue(show)}})));
    page->setFrames(frames);
    return editorSheet(QStringLiteral("Background and frame editor: a title frame showing its slideshow"),
                       page, 0);
}

} // namespace

QList<Sheet> menuVideoEditSheets()
{
    return {
        {QStringLiteral("menu-video-edit-video"), videoBackgroundSheet},
        {QStringLiteral("menu-video-edit-picture"), pictureBackgroundSheet},
        {QStringLiteral("menu-video-edit-frame-slideshow"), slideshowFrameSheet},
    };
}

} // namespace Gallery
