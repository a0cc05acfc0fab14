#pragma once

// The shared object of the toolkit: the no-display-sleep inhibit held while
// media plays or a disc burns, and styled menu titles. Main thread only.

#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <optional>

class QMenu;

class HXCommon
{
public:
    // How a styled title lays out its paragraph.
    struct ParagraphStyle
    {
        Qt::Alignment alignment = Qt::AlignLeft;
        bool truncateTail = false;
    };

    // Each item of a menu styled by setMenu() carries its styled title (an
    // NSAttributedString) in this QAction property, for the menu's painter.
    static constexpr const char* attributedTitleProperty = "attributedTitle";

    // The process-wide instance, made on first use.
    static HXCommon& share();

    // Tests make their own; the application uses share(). Releases a held
    // inhibit when it goes.
    HXCommon();
    ~HXCommon();
    HXCommon(const HXCommon&) = delete;
    HXCommon& operator=(const HXCommon&) = delete;

    // false: unless one is held, takes an inhibit of the screen saver and of
    // idle sleep, "Player is in playback.": org.freedesktop.ScreenSaver on the
    // session bus (when that service runs) and the login manager's
    // "idle:sleep" block on the system bus; logs "Can't disable powersave"
    // when neither can be taken. true: releases what is held. Blocks briefly
    // on the buses.
    void enablePowerSave(bool enable);

    // Gives every item of the menu a styled title: its text in the colour
    // (used as the text colour), the alignment and tail truncation, with the
    // font when given; the font and colour are also set on the items and the
    // menu so that a plain menu shows them.
    void setMenu(QMenu* menu, const QColor& backgroundColor, Qt::Alignment alignment);
    void setMenu(QMenu* menu, const QColor& backgroundColor, const QFont& titleFont, Qt::Alignment alignment);

    // The text with the colour (when valid), the font (second form) and the
    // paragraph style (left out when none), over the whole text.
    NSAttributedString attributedStringWithText(const QString& text, const QColor& textColor,
                                                const std::optional<ParagraphStyle>& paragraphStyle);
    NSAttributedString attributedStringWithText(const QString& text, const QFont& tiltFont,
                                                const QColor& textColor,
                                                const std::optional<ParagraphStyle>& paragraphStyle);

    // The colour as an RGB colour of the same red, green, blue and alpha.
    QColor CGColorCreateDeviceRGBFromNSColor(const QColor& color);

private:
    void styleMenu(QMenu* menu, const QColor& color, const std::optional<QFont>& font,
                   Qt::Alignment alignment);

    struct Impl;
    std::unique_ptr<Impl> d;
};
