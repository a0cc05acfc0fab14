#pragma once

// One configured transition between two rendered slides: the picture at any
// time from 0 (the first slide) towards 1 (the second slide).
//
// Parameters are kept by name ("inputExtent", "inputCenter", "inputColor",
// "inputAngle", "inputWidth", "inputOpacity", "inputRadius",
// "inputCompression", "inputShadingImage", "inputScale",
// "inputMaxStriationRadius", "inputStriationStrength",
// "inputStriationContrast", "inputFadeThreshold", "inputMaskImage",
// "inputShadowRadius", "inputShadowDensity", "inputShadowOffset") with
// QRectF extents, QPointF vectors, QColor colours, float numbers and QImage
// pictures. Offsets and angles are counted with the y axis up.
//
// Not thread-safe: one thread at a time (the frame engine's worker). It lives
// in a slide's "Filter" entry and holds both rendered slides.

#include "Host/Value.h"

#include <QImage>
#include <QSize>
#include <QVariant>

class SlideTransitionFilter : public Host::Object
{
public:
    enum class Effect { Swipe, Dissolve, Mod, Ripple, Flash, DisintegrateWithMask, CopyMachine };

    // Both pictures are scaled to size when they differ from it.
    SlideTransitionFilter(Effect effect, const QSize& size, const QImage& initialImage,
                          const QImage& finalImage);

    QString className() const override { return QStringLiteral("SlideTransitionFilter"); }

    Effect effect() const { return m_effect; }
    QSize size() const { return m_size; }

    QVariant parameter(const QString& key) const { return m_parameters.value(key); }
    void setParameter(const QString& key, const QVariant& value);

    // "inputTime", clamped to 0..1.
    float time() const { return m_time; }
    void setTime(float time);

    // The picture at the current time, of size().
    QImage outputImage() const;

    // The transition pictures, drawn by code at size: "Shading" (a light
    // profile across the ripple's ring), "Mask" (cloudy grey levels) and
    // "lightball" (a grid of soft balls). Null for other names.
    static QImage transitionPicture(const QString& name, const QSize& size);

private:
    QImage swipe(bool isCopyMachine) const;
    QImage dissolve() const;
    QImage mod() const;
    QImage ripple() const;
    QImage flash() const;
    QImage disintegrate() const;

    Effect m_effect;
    QSize m_size;
    QImage m_initial;
    QImage m_final;
    QVariantMap m_parameters;
    float m_time = 0;
};
