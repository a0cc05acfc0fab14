/*
 * Carries one object through a keyed archive and back: encodeWithCoder writes each field under its
 * own key, and initWithCoder builds a fresh shape from the same keys. The two halves are tied
 * together only by the key strings and the matching encode and decode calls, so a field added or
 * retyped in one must change in the other. The fields are public so that callers can fill a shape
 * before archiving it.
 */
#pragma once

// A model class with one key of each coding kind, for the keyed-archive
// tests and the fuzz target.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class TestShape : public Host::Object
{
public:
    QString className() const override { return QStringLiteral("TestShape"); }
    // Runs from the class itself up to the root. TestBase is only a name in this list: the C++
    // class derives straight from Host::Object.
    QStringList classHierarchy() const override
    {
        return {QStringLiteral("TestShape"), QStringLiteral("TestBase"), QStringLiteral("NSObject")};
    }

    void encodeWithCoder(Host::KeyedArchiver& c) const override
    {
        c.encodeInt(count, QStringLiteral("count"));
        c.encodeBool(visible, QStringLiteral("visible"));
        c.encodeFloat(alpha, QStringLiteral("alpha"));
        c.encodeDouble(scale, QStringLiteral("scale"));
        c.encodeInt64(big, QStringLiteral("big"));
        c.encodeRect(frame, QStringLiteral("frame"));
        c.encodeSize(size, QStringLiteral("size"));
        c.encodePoint(origin, QStringLiteral("origin"));
        c.encodeBytes(blob, QStringLiteral("blob"));
        c.encodeObject(name, QStringLiteral("name"));
        c.encodeObject(peer, QStringLiteral("peer"));
        c.encodeObject(QVariant::fromValue(info), QStringLiteral("info"));
        // The dollar sign also starts the archive format's own keys, such as $class, so this field
        // exercises a user key that looks like one of them.
        c.encodeObject(tag, QStringLiteral("$tag"));
    }

    // Assigns every field, so for a key the archive lacks the shape holds what the decoder
    // returns, not the member's initializer.
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& c)
    {
        auto s = std::make_shared<TestShape>();
        s->count = c.decodeIntForKey(QStringLiteral("count"));
        s->visible = c.decodeBoolForKey(QStringLiteral("visible"));
        s->alpha = c.decodeFloatForKey(QStringLiteral("alpha"));
        s->scale = c.decodeDoubleForKey(QStringLiteral("scale"));
        s->big = c.decodeInt64ForKey(QStringLiteral("big"));
        s->frame = c.decodeRectForKey(QStringLiteral("frame"));
        s->size = c.decodeSizeForKey(QStringLiteral("size"));
        s->origin = c.decodePointForKey(QStringLiteral("origin"));
        s->blob = c.decodeBytesForKey(QStringLiteral("blob"));
        s->name = c.decodeStringForKey(QStringLiteral("name"));
        // Kept as a plain object reference and not cast to TestShape, so the peer may be of
        // another class.
        s->peer = c.decodeObjectRefForKey(QStringLiteral("peer"));
        s->info = c.decodeDictionaryForKey(QStringLiteral("info"));
        s->tag = c.decodeStringForKey(QStringLiteral("$tag"));
        return s;
    }

    int count = 0;
    bool visible = false;
    float alpha = 0;
    double scale = 0;
    qint64 big = 0;
    QRectF frame;
    QSizeF size;
    QPointF origin;
    QByteArray blob;
    QString name;
    Host::ObjectRef peer;
    Host::Dictionary info;
    QString tag;
};
