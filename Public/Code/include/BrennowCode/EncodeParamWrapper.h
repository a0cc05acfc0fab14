#pragma once

// A key-value view of an encode-parameter record, against which the
// conditions of the encode-parameter rules are evaluated ("width > 1280").
// The wrapper does not own the record: the caller keeps it alive while the
// wrapper holds its address. Not thread-safe.

#include "Pelliform/MediaRecords.h"

#include <QString>

class EncodeParamWrapper
{
public:
    EncodeParamWrapper() = default; // no record
    explicit EncodeParamWrapper(Pelliform::tagEncodeParamEx* param) : pEncodeParam(param) {}
    ~EncodeParamWrapper() { pEncodeParam = nullptr; }

    void setEncodeParam(Pelliform::tagEncodeParamEx* param) { pEncodeParam = param; }
    Pelliform::tagEncodeParamEx* encodeParam() const { return pEncodeParam; }

    // The values the rules name; 0 without a record.
    double framerate() const { return record().video.dFrameRate; }
    int width() const { return record().video.nWidth; }
    int height() const { return record().video.nHeight; }
    int videobitrate() const { return record().video.nBitrate; }
    int channel() const { return record().audio.nChannels; }
    int audiobitrate() const { return record().audio.nBitrate; }
    int samplerate() const { return record().audio.nSampleRate; }

    // The value of one of the keys above; *known (when given) is false, and
    // the answer 0, for any other key.
    double valueForKey(const QString& key, bool* known = nullptr) const;

    // Whether a rule condition holds for the record: comparisons of a key
    // and a number ("width >= 1280", "29.97 < framerate"; operators ==, =,
    // !=, <>, <, <=, =<, >, >=, =>) joined by AND / && and OR / || (AND binds
    // closer). A condition that is not of this form, or names another key,
    // is false and logged.
    bool evaluateCondition(const QString& condition) const;

private:
    // The record, or an all-zero one without a record.
    const Pelliform::tagEncodeParamEx& record() const;

    Pelliform::tagEncodeParamEx* pEncodeParam = nullptr;
};
