/*
 * Holds one factory per editor kind in function-local statics, which the setters fill, the getters
 * hand out by reference and canEdit() tests.
 */
#include "BrennowCode/SourceEditors.h"

namespace SourceEditors {

namespace {

VideoEditorFactory& videoSlot()
{
    // Built on first use, so a setter may run during static start-up.
    static VideoEditorFactory factory;
    return factory;
}

SlideshowEditorFactory& slideshowSlot()
{
    static SlideshowEditorFactory factory;
    return factory;
}

} // namespace

void setVideoEditorFactory(VideoEditorFactory factory)
{
    videoSlot() = std::move(factory);
}

void setSlideshowEditorFactory(SlideshowEditorFactory factory)
{
    slideshowSlot() = std::move(factory);
}

const VideoEditorFactory& videoEditorFactory()
{
    return videoSlot();
}

const SlideshowEditorFactory& slideshowEditorFactory()
{
    return slideshowSlot();
}

// False for a null node, for another kind, and for a kind whose factory is still empty.
bool canEdit(const MediaNodeRef& node)
{
    if (!node)
        return false;
    if (node->iFlag_() == MediaNode::KindVideo)
        return bool(videoSlot());
    if (node->iFlag_() == MediaNode::KindSlideshow)
        return bool(slideshowSlot());
    return false;
}

} // namespace SourceEditors
