#pragma once

// An element drawn over a menu movie's background: a video, a picture or a
// text, with a rectangle, an opacity and a time window with fades.
//
// The renderer owns its elements and uses them from its render thread only;
// an element is not thread-safe.

#include <QImage>
#include <QRectF>

namespace Lumivane {

class HXMenuElementBase
{
public:
    enum Type : qint64 { Video = 0, Picture = 1, Text = 2 };

    virtual ~HXMenuElementBase();

    // Draws the element into the frame picture being built (origin of the
    // element rectangle at the bottom left of the frame, as the model's
    // coordinates are) at strength `fraction` (0..1). A null frame: nothing.
    virtual void drawInBackgroundImage(QImage* frame, float fraction) = 0;
    // Advances to the next output frame (video elements step their source).
    virtual void stepForward() = 0;

    qint64 type() const { return m_type; }
    QRectF frame() const { return m_frame; }
    virtual void setFrame(const QRectF& frame) { m_frame = frame; }
    // The spelling is the interface's own.
    float opcatiy() const { return m_opacity; }
    void setOpcatiy(float opacity) { m_opacity = opacity; }
    double dStart() const { return m_start; }
    void setDStart(double seconds) { m_start = seconds; }
    double dDuration() const { return m_duration; }
    void setDDuration(double seconds) { m_duration = seconds; }
    double dFadeInDuration() const { return m_fadeIn; }
    void setDFadeInDuration(double seconds) { m_fadeIn = seconds; }
    double dFadeOutDuration() const { return m_fadeOut; }
    void setDFadeOutDuration(double seconds) { m_fadeOut = seconds; }

protected:
    explicit HXMenuElementBase(Type type) : m_type(type) {}

private:
    qint64 m_type;
    QRectF m_frame;
    float m_opacity = 0;
    double m_start = 0;
    double m_duration = 0;
    double m_fadeIn = 0;
    double m_fadeOut = 0;
};

} // namespace Lumivane
