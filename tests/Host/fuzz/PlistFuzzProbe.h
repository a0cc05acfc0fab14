/*
 * Puts the coder through its typed calls: encodeWithCoder writes some fields under several keys,
 * and initWithCoder reads every one of those keys and folds the results into fewer fields. An
 * object read back therefore need not equal the one written. What counts is that each key has its
 * matching read, so a key added on one side needs its partner on the other.
 */
#pragma once

// A model class that writes and reads every kind of key a keyed archive
// holds, so that seeds carry each kind and the fuzzer drives each read.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <memory>

class FuzzProbe : public Host::Object
{
public:
    // Static, so the class name can be had without an instance; className returns the same text,
    // which keeps the two from drifting apart.
    static QString name() { return QStringLiteral("FuzzProbe"); }
    QString className() const override { return name(); }

    void encodeWithCoder(Host::KeyedArchiver& c) const override
    {
        c.encodeBool(flag, QStringLiteral("flag"));
        c.encodeInt(small, QStringLiteral("small"));
        c.encodeInt32(small, QStringLiteral("small32"));
        c.encodeInt64(big, QStringLiteral("big"));
        c.encodeInteger(big, QStringLiteral("integer"));
        c.encodeFloat(alpha, QStringLiteral("alpha"));
        c.encodeDouble(scale, QStringLiteral("scale"));
        c.encodeBytes(bytes, QStringLiteral("bytes"));
        c.encodeRect(frame, QStringLiteral("frame"));
        // The size and the corner come from frame, so three keys carry one rectangle in different
        // codings.
        c.encodeSize(frame.size(), QStringLiteral("size"));
        c.encodePoint(frame.topLeft(), QStringLiteral("point"));
        c.encodeObject(text, QStringLiteral("text"));
        c.encodeObject(QVariant::fromValue(info), QStringLiteral("info"));
        c.encodeObject(QVariant::fromValue(list), QStringLiteral("list"));
        c.encodeObject(peer, QStringLiteral("peer"));
        c.encodeObject(any, QStringLiteral("$any"));
    }

    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& c)
    {
        auto p = std::make_shared<FuzzProbe>();
        // The second call is reached only when the flag decodes as true.
        p->flag = c.decodeBoolForKey(QStringLiteral("flag")) && c.containsValueForKey(QStringLiteral("flag"));
        p->small =
            c.decodeIntForKey(QStringLiteral("small")) + c.decodeInt32ForKey(QStringLiteral("small32"));
        // Both keys are written from big, so an unchanged archive gives 0, as in 6 ^ 6. The field
        // takes in both reads but does not restore the value.
        p->big =
            c.decodeInt64ForKey(QStringLiteral("big")) ^ c.decodeIntegerForKey(QStringLiteral("integer"));
        p->alpha = c.decodeFloatForKey(QStringLiteral("alpha"));
        p->scale = c.decodeDoubleForKey(QStringLiteral("scale"));
        p->bytes = c.decodeBytesForKey(QStringLiteral("bytes"));
        p->frame = c.decodeRectForKey(QStringLiteral("frame"));
        // The whole rectangle has to be read first, or it would overwrite these two. Setting the
        // size keeps the corner, and moving the corner keeps the size, so both reads end up in the
        // result.
        p->frame.setSize(c.decodeSizeForKey(QStringLiteral("size")));
        p->frame.moveTopLeft(c.decodePointForKey(QStringLiteral("point")));
        p->text = c.decodeStringForKey(QStringLiteral("text"));
        p->info = c.decodeDictionaryForKey(QStringLiteral("info"));
        p->list = c.decodeArrayForKey(QStringLiteral("list"));
        p->peer = c.decodeObjectRefForKey(QStringLiteral("peer"));
        // Read without an expected type, so whatever kind of object the archive holds under this
        // key is accepted.
        p->any = c.decodeObjectForKey(QStringLiteral("$any"));
        return p;
    }

    bool flag = false;
    int small = 0;
    qint64 big = 0;
    float alpha = 0;
    double scale = 0;
    QByteArray bytes;
    QRectF frame;
    QString text;
    Host::Dictionary info;
    Host::Array list;
    Host::ObjectRef peer;
    QVariant any;
};
