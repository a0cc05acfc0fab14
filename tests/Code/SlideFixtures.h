/*
 * Builds the slide shows that the tests feed to the exporter and the engine. A filled picture goes
 * with its timing into a dictionary under the SlideKey names, and such dictionaries are gathered
 * into the array that setSlides() takes.
 */
#pragma once

// Slides for the slideshow tests: one flat colour each, with its timing.

#include "BrennowCode/SlideRecord.h"

#include "Host/Value.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <vector>

namespace SlideFixtures {

inline QImage flatPicture(QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline Host::Dictionary flatSlide(QColor color, QSize picture, int duration, int kind, int transitionSeconds)
{
    return Host::Dictionary::fromVariantMap({{SlideKey::kImage, flatPicture(color, picture)},
                                             {SlideKey::kDuration, duration},
                                             {SlideKey::kTransitions, kind},
                                             {SlideKey::kTransitionsDuration, transitionSeconds},
                                             {SlideKey::kText, QString()}});
}

inline Host::Array slides(const std::vector<Host::Dictionary>& list)
{
    Host::Array array = Host::Array::make();
    // Keeps the order of the list; an empty list gives an empty array.
    for (const Host::Dictionary& one : list)
        array.append(QVariant::fromValue(one));
    return array;
}

} // namespace SlideFixtures
