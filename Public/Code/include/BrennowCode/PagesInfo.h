#pragma once

// A menu page of the oldest project generation ("pages.plist" archives).
// Read only to be turned into the current menu model
// (PJDocument::loadOldPageInfo); it also writes itself, under the old keys,
// so such packages can be made.
//
// Keys: "arrFrames", "arrBtns", "arrTexts", "imgPageback",
// "imgPageBackOriginal", "strPathForBackgroundVideo", "strPathForLoopVideo",
// "arrAddCustomTexts" (objects), "iFlagForTemplate" (32-bit integer),
// "bBroundScreen", "bEmptyTemplate" (booleans), "fVideoJunction",
// "fVideoDuration" (doubles). A value of the wrong kind fails the read.
//
// Main thread, like the menu.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QImage>
#include <QString>

#include <memory>

class PagesInfo;
using PagesInfoRef = std::shared_ptr<PagesInfo>;

class PagesInfo : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    // Empty frame, button, text and custom-text arrays; everything else
    // empty, 0 or false.
    static PagesInfoRef make();
    explicit PagesInfo(PrivateTag);

    void addFrames(const QVariant& frame) { arrFrames_.append(frame); }
    void addButtons(const QVariant& button) { arrBtns_.append(button); }
    void addTexts(const QVariant& text) { arrTexts_.append(text); }
    Host::Array framesArray() const { return arrFrames_; }
    Host::Array buttonsArray() const { return arrBtns_; }
    Host::Array textsArray() const { return arrTexts_; }

    Host::Array arrFrames_;
    Host::Array arrBtns_;
    Host::Array arrTexts_;
    QImage imgPageback_;
    QImage imgPageBackOriginal_;
    bool bBroundScreen_ = false; // a wide (16:9) page
    qint32 iFlagForTemplate_ = 0;
    QString strPathForBackgroundVideo_;
    QString strPathForLoopVideo_;
    bool bEmptyTemplate_ = false;
    Host::Array arrAddCustomTexts_;
    double fVideoJunction_ = 0;
    double fVideoDuration_ = 0;

    QString className() const override;
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);
};
