/*
 * Creates a page record, writes its fields to a keyed archive and reads them back.
 * encodeWithCoder() and initWithCoder() are a pair: a field needs the same key and a matching type
 * in both. Reading goes through all the fields first and looks at the coder's error state once at
 * the end, so one bad field drops the whole page.
 */
#include "BrennowCode/PagesInfo.h"

#include "PackageCoding.h"

#include <cmath>

namespace {

const QString kPagesInfoClassName = QStringLiteral("PagesInfo");

// These strings are the stored format. A changed spelling, even of an uneven pair such as
// "imgPageback" and "imgPageBackOriginal", would lose the field in archives already written.
const QString kFramesKey = QStringLiteral("arrFrames");
const QString kButtonsKey = QStringLiteral("arrBtns");
const QString kTextsKey = QStringLiteral("arrTexts");
const QString kPagebackKey = QStringLiteral("imgPageback");
const QString kPagebackOriginalKey = QStringLiteral("imgPageBackOriginal");
const QString kBackgroundVideoKey = QStringLiteral("strPathForBackgroundVideo");
const QString kLoopVideoKey = QStringLiteral("strPathForLoopVideo");
const QString kCustomTextsKey = QStringLiteral("arrAddCustomTexts");
const QString kTemplateKey = QStringLiteral("iFlagForTemplate");
const QString kWideKey = QStringLiteral("bBroundScreen");
const QString kEmptyTemplateKey = QStringLiteral("bEmptyTemplate");
const QString kJunctionKey = QStringLiteral("fVideoJunction");
const QString kDurationKey = QStringLiteral("fVideoDuration");

QVariant arrayValue(const Host::Array& array)
{
    // A null array is passed on as an invalid QVariant, which keeps it apart from an array that is
    // merely empty.
    return array.isNull() ? QVariant() : QVariant::fromValue(array);
}

QVariant stringValue(const QString& text)
{
    // Only a null string becomes an invalid value; an empty but non-null one is still written as a
    // string.
    return text.isNull() ? QVariant() : QVariant(text);
}

// A length in seconds: a finite number, else the read fails.
double decodeSeconds(Host::KeyedUnarchiver& coder, const QString& key)
{
    // NaN and the infinities are refused; zero and negative numbers pass.
    const double seconds = coder.decodeDoubleForKey(key);
    if (std::isfinite(seconds))
        return seconds;
    // The 0 below is just a filler: initWithCoder() asks the coder for errors before it hands out
    // the page.
    coder.failWithError(QStringLiteral("%1 is not a number of seconds").arg(key));
    return 0;
}

} // namespace

// std::make_shared needs a constructor it can call; make() and initWithCoder() both pass the tag
// through it.
PagesInfo::PagesInfo(PrivateTag)
{}

PagesInfoRef PagesInfo::make()
{
    PagesInfoRef page = std::make_shared<PagesInfo>(PrivateTag{});
    // A new page starts with empty arrays, not null ones, so they are archived as arrays even when
    // nothing was added.
    page->arrFrames_ = Host::Array::make();
    page->arrBtns_ = Host::Array::make();
    page->arrTexts_ = Host::Array::make();
    page->arrAddCustomTexts_ = Host::Array::make();
    return page;
}

QString PagesInfo::className() const
{
    return kPagesInfoClassName;
}

void PagesInfo::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    coder.encodeObject(arrayValue(arrFrames_), kFramesKey);
    coder.encodeObject(arrayValue(arrBtns_), kButtonsKey);
    coder.encodeObject(arrayValue(arrTexts_), kTextsKey);
    // Covers go through PackageCoding in both directions, so a change to one side needs the other
    // changed too.
    PackageCoding::encodeCover(coder, imgPageback_, kPagebackKey);
    PackageCoding::encodeCover(coder, imgPageBackOriginal_, kPagebackOriginalKey);
    coder.encodeObject(stringValue(strPathForBackgroundVideo_), kBackgroundVideoKey);
    coder.encodeObject(stringValue(strPathForLoopVideo_), kLoopVideoKey);
    coder.encodeObject(arrayValue(arrAddCustomTexts_), kCustomTextsKey);
    coder.encodeInt32(iFlagForTemplate_, kTemplateKey);
    coder.encodeBool(bBroundScreen_, kWideKey);
    coder.encodeBool(bEmptyTemplate_, kEmptyTemplateKey);
    coder.encodeDouble(fVideoJunction_, kJunctionKey);
    coder.encodeDouble(fVideoDuration_, kDurationKey);
}

Host::ObjectRef PagesInfo::initWithCoder(Host::KeyedUnarchiver& coder)
{
    // Starts from a bare object, not from make(), so the arrays are exactly what the coder
    // returned.
    PagesInfoRef page = std::make_shared<PagesInfo>(PrivateTag{});
    page->arrFrames_ = coder.decodeArrayForKey(kFramesKey);
    page->arrBtns_ = coder.decodeArrayForKey(kButtonsKey);
    page->arrTexts_ = coder.decodeArrayForKey(kTextsKey);
    page->imgPageback_ = PackageCoding::decodeCover(coder, kPagebackKey);
    page->imgPageBackOriginal_ = PackageCoding::decodeCover(coder, kPagebackOriginalKey);
    page->strPathForBackgroundVideo_ = coder.decodeStringForKey(kBackgroundVideoKey);
    page->strPathForLoopVideo_ = coder.decodeStringForKey(kLoopVideoKey);
    page->arrAddCustomTexts_ = coder.decodeArrayForKey(kCustomTextsKey);
    page->iFlagForTemplate_ = coder.decodeInt32ForKey(kTemplateKey);
    page->bBroundScreen_ = coder.decodeBoolForKey(kWideKey);
    page->bEmptyTemplate_ = coder.decodeBoolForKey(kEmptyTemplateKey);
    page->fVideoJunction_ = decodeSeconds(coder, kJunctionKey);
    page->fVideoDuration_ = decodeSeconds(coder, kDurationKey);
    // The partly filled page is freed on return, and null tells the caller that the read failed.
    if (coder.hasError())
        return nullptr;
    return page;
}
