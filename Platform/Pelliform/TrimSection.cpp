/*
 * Holds a start and a length, and saves and restores them through a keyed archive. Both numbers
 * are finite at all times: construction and the setters turn NaN or infinity into 0, while
 * decoding refuses them with an error. Negative values are kept as they are.
 */
#include "Pelliform/TrimSection.h"
#include "PelliformInternal.h"

#include <cmath>

namespace Pelliform {

namespace {

// These names are part of the stored format: archives already written are read back by them.
const QString kStartKey = QStringLiteral("start");
const QString kLengthKey = QStringLiteral("length");

} // namespace

TrimSection::TrimSection(PrivateTag, double start, double length)
    : m_start(finiteOrZero(start)), m_length(finiteOrZero(length))
{}

TrimSectionRef TrimSection::initWithStart(double start, double length)
{
    return std::make_shared<TrimSection>(PrivateTag{}, start, length);
}

TrimSectionRef TrimSection::trimSectionStart(double start, double length)
{
    return initWithStart(start, length);
}

void TrimSection::setStart(double start)
{
    m_start = finiteOrZero(start);
}

void TrimSection::setLength(double length)
{
    m_length = finiteOrZero(length);
}

QString TrimSection::className() const
{
    return QStringLiteral("TrimSection");
}

void TrimSection::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    coder.encodeDouble(m_start, kStartKey);
    coder.encodeDouble(m_length, kLengthKey);
}

Host::ObjectRef TrimSection::copy() const
{
    return initWithStart(m_start, m_length);
}

Host::ObjectRef TrimSection::initWithCoder(Host::KeyedUnarchiver& coder)
{
    const double start = coder.decodeDoubleForKey(kStartKey);
    const double length = coder.decodeDoubleForKey(kLengthKey);
    // Checked before the values are judged, so an error the coder already holds is not replaced by
    // the message below.
    if (coder.hasError())
        return nullptr;
    if (!std::isfinite(start) || !std::isfinite(length)) {
        coder.failWithError(QStringLiteral("TrimSection: start and length must be finite numbers"));
        return nullptr;
    }
    return initWithStart(start, length);
}

} // namespace Pelliform
