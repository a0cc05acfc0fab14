#pragma once

// The editors the source page opens, reached through the factories the
// application registers: the video editor for a video title and the
// slideshow window for a slideshow title. With none registered the rows show
// no edit button. Main thread only.

#include "BrennowCode/MediaNode.h"

#include "Pelliform/OY_MediaItem.h"

#include "Host/Value.h"

#include <QRect>

#include <functional>
#include <memory>

class QWidget;

// The video editor of a project video (style 0).
class EffectWindowController
{
public:
    static constexpr int kSaved = -1002;
    static constexpr int kCancelled = -1000;
    virtual ~EffectWindowController() = default;
    // Runs modally over parentRect (the screen for an empty one) and writes
    // the edits into the item itself; kSaved after a save, kCancelled after
    // cancel or close.
    virtual int runModalWithMediaItem(const Pelliform::OY_MediaItemRef& item, int type,
                                      const QRect& parentRect, bool isEditList) = 0;
};

// The slideshow window of a project slideshow (style 0): it edits the very
// slide array and music dictionary it is given, restoring them on cancel.
class SlideShowWndController
{
public:
    virtual ~SlideShowWndController() = default;
    virtual void setArrSlides(const Host::Array& slides) = 0;
    virtual void setDicSlidesMusic(const Host::Dictionary& music) = 0;
    virtual void setMediaNode(const MediaNodeRef& node) = 0;
    virtual void flushWnd() {}
    // Shows the window as a sheet on parent and calls done once when it
    // ends: EffectWindowController::kSaved when confirmed, kCancelled when
    // cancelled.
    virtual void beginSheet(QWidget* parent, std::function<void(int returnCode)> done) = 0;
};

namespace SourceEditors {

using VideoEditorFactory = std::function<std::unique_ptr<EffectWindowController>(int type, int style)>;
using SlideshowEditorFactory = std::function<std::unique_ptr<SlideShowWndController>(int style)>;

// An empty function unregisters.
void setVideoEditorFactory(VideoEditorFactory factory);
void setSlideshowEditorFactory(SlideshowEditorFactory factory);
const VideoEditorFactory& videoEditorFactory();
const SlideshowEditorFactory& slideshowEditorFactory();
// Whether an editor for the node's kind is registered.
bool canEdit(const MediaNodeRef& node);

} // namespace SourceEditors
