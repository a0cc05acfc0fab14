#pragma once

// The picture effects a media item may name (tagEffectData::szEffectGuid)
// and the automatic enhancement, each as a short chain of libavfilter
// filters whose options are numbers (or fixed names) in code. Every filter
// is a function of one picture: no noise, randomness, frame counts or
// neighbouring frames, so a player's seek and a conversion reach the same
// frame.
//
// The table is constant; any thread may read it.

#include "Host/Result.h"

#include <QString>

#include <vector>

class QImage;

namespace Tessarine {

struct EffectOption
{
    const char* key;
    double number = 0;          // set with av_opt_set_double when `text` is null
    const char* text = nullptr; // a fixed name or list of integers
};

struct EffectFilter
{
    const char* name;
    std::vector<EffectOption> options;
};

struct EffectEntry
{
    QString guid;
    QString caption;
    QString thumbFileName; // in the NewEffectImage resource folder
    std::vector<EffectFilter> filters;
};

class EffectTable
{
public:
    // In the order the effect list shows them; "None" is not one of them.
    static const std::vector<EffectEntry>& effects();
    // The entry of `guid` (compared without regard to case), or null.
    static const EffectEntry* find(const QString& guid);
    // Filters for an item's identifier: none for an empty one; an unknown
    // one gives none too and is logged once per process.
    static const std::vector<EffectFilter>& filtersFor(const QString& guid);
    // "Auto Enhance": levels stretched per picture, then a light sharpening.
    static const std::vector<EffectFilter>& enhanceFilters();

    // One picture through `filters` (the effect list's thumbnails), as an
    // ARGB32 picture of the same size. Any thread.
    static Host::Result<QImage> applyToImage(const QImage& image, const std::vector<EffectFilter>& filters);
};

} // namespace Tessarine
