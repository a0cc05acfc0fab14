#pragma once

// One kept section of a media item's timeline, in seconds of the source.
//
// A mutable value object: an item hands out its sections and editors change
// them in place (setStart / setLength). Keyed-archivable as "TrimSection"
// (keys "start" and "length", doubles); the class is registered with
// Host::KeyedUnarchiver when the Pelliform library loads (see
// Pelliform::registerArchivableClasses in OY_MediaItem.h).
//
// Not thread-safe: a section is used by one thread at a time.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <memory>

namespace Pelliform {

class TrimSection;
using TrimSectionRef = std::shared_ptr<TrimSection>;

class TrimSection : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    // A section of `length` seconds from `start`. Values that are not finite
    // numbers are taken as 0 (here and in the setters).
    static TrimSectionRef initWithStart(double start, double length);
    // The class form of the same.
    static TrimSectionRef trimSectionStart(double start, double length);

    double start() const { return m_start; }
    double length() const { return m_length; }
    double end() const { return m_start + m_length; }
    void setStart(double start);
    void setLength(double length);

    // Host::Object
    QString className() const override;
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    // A new section with the same values (deep copies of containers must not
    // share a mutable section).
    Host::ObjectRef copy() const override;
    // Reads an archived section; a value that is not a finite number fails
    // the read.
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);

    TrimSection(PrivateTag, double start, double length);

private:
    double m_start = 0;
    double m_length = 0;
};

} // namespace Pelliform
