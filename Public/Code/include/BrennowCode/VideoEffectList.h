#pragma once

// The plug-in video effects the effect panel offers: the bundle's effect
// list (EffectPlug/VideoEffect.xml) read once per process, entry 0 always
// "None". Entries whose identifier the effect table does not know are left
// out: nothing could draw them.

#include "Host/Result.h"

#include <QString>

#include <memory>
#include <vector>

// One entry of the effect browser.
class NewEffectObject
{
public:
    NewEffectObject(QString caption, QString guid, QString imageName)
        : m_caption(std::move(caption)), m_guid(std::move(guid)), m_imageName(std::move(imageName))
    {}

    QString caption() const { return m_caption; }
    QString guid() const { return m_guid; }
    // Full path of the thumbnail.
    QString imageName() const { return m_imageName; }
    // The thumbnail's file name without its extension; empty when no file
    // is there.
    QString imageTitle() const;
    QString description() const { return imageTitle(); }

private:
    QString m_caption;
    QString m_guid;
    QString m_imageName;
};

class VideoEffectList
{
public:
    // Reads a list file: a strict parse, then a tidying one when that fails
    // (no network, no entities expanded). `imageFolder` holds the
    // thumbnails. An error names the file and the reason (missing, a folder,
    // too large, unreadable, no PlugInfo entries). `recovered` tells whether
    // the tidying parse was needed.
    static Host::Result<std::vector<NewEffectObject>> load(const QString& path, const QString& imageFolder,
                                                           bool* recovered = nullptr);

    // The process's list from the bundle, built on the first call that
    // finds it missing; null while it cannot be read (logged, tried again
    // on the next call). Main thread.
    static std::shared_ptr<const std::vector<NewEffectObject>> shared();
    static QString bundleListPath();
    static QString bundleImageFolder();
};
