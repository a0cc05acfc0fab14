#pragma once

// A key-value view of an encode-parameter record, against which the
// conditions of the encode-parameter rules are evaluated ("width > 1280").
// The wrapper does not own the record: the caller keeps it alive while the
// wrapper holds its address. Not thread-safe.

#include <QString>

namespace Pelliform {
struct tagEncodeParamEx;
}

class EncodeParamWrapper
{
public:
    EncodeParamWrapper() = default; // no record
    explicit EncodeParamWrapper(Pelliform::tagEncodeParamEx* param) : pEncodeParam(param) {}
    ~EncodeParamWrapper() { pEncodeParam = nullptr; }

    void setEncodeParam(Pelliform::tagEncodeParamEx* param) { pEncodeParam = param; }
    Pelliform::tagEncodeParamEx* encodeParam() const { return pEncodeParam; }

    // The values the rules name; 0 without a record.
    double framerate() const; // dFrameRate
    int width() const;        // nWidth
    int height() const;       // nHeight
    int videobitrate() const; // video nBitrate
    int channel() const;      // audio nChannels
    int audiobitrate() const; // audio nBitrate
    int samplerate() const;   // audio nSampleRate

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
    Pelliform::tagEncodeParamEx* pEncodeParam = nullptr;
};
