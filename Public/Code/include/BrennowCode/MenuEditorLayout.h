#pragma once

// The page editor's model: one menu page laid out at the size of the editing
// area, the items the editor shows, which of them a click selects, how a
// drag moves or resizes a text, and the edits written straight back into the
// page's dictionaries (there is no undo).
//
// View space has the view's size and, like page space (the page's
// bgMediaSize), its origin at the bottom left; the two are mapped by plain
// scaling (Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect). Widgets
// flip once (Host::flipRect) when they place and paint the items.
//
// Items stand in the order the disc draws them (frames, buttons, custom
// texts, template texts, Play, Scenes), so later items lie above earlier ones
// for painting and for hit tests alike.
//
// Main thread; not thread-safe. The page's dictionaries are shared with the
// page (and through it with the project): the layout keeps handles, never
// copies.

#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class MenuEditorLayout
{
public:
    enum class ItemKind {
        Frame,
        Button,       // btnPlay, btnPre or btnNext (see ButtonRole)
        CustomText,   // an entry of cusTexts
        TemplateText, // an entry of texts
        PlayText,     // txtPlay
        ScenesText,   // txtScenes
    };
    enum class ButtonRole { None, Play, Previous, Next };

    struct Item
    {
        ItemKind kind = ItemKind::Frame;
        ButtonRole button = ButtonRole::None;
        // The page's own dictionary the item shows (shared, edited in place).
        Host::Dictionary dictionary;
        // View space: memn_frameRect, menu_buttonRect or menu_textRect mapped.
        QRectF rect;
        // Frames: menu_frameHotRect mapped by the same scaling, relative to
        // rect's origin (no offset added). Empty otherwise.
        QRectF coreRect;
        // Frames: the index in the page's frames; -1 for every other item.
        int frameIndex = -1;

        bool isText() const { return kind >= ItemKind::CustomText; }
    };

    // Handles of a text item (TextItemView's _mousePos): 1..8, 9 moves the
    // whole text; 0 means no press was seen.
    static constexpr int kNoHandle = 0;
    static constexpr int kMoveHandle = 9;
    static constexpr double kHandleSide = 10;
    // A resized text is never narrower or lower than this (view units).
    static constexpr double kMinTextWidth = 50;
    static constexpr double kMinTextHeight = 20;

    // Size in view space of a text drawn with a menu_textAttribute dictionary
    // in a view of viewSize on a page laid out at uiSize.
    using TextMeasure = std::function<QSizeF(const QString& text, const Host::Dictionary& attributes,
                                             const QSizeF& viewSize, const QSizeF& uiSize)>;

    MenuEditorLayout();

    // Lays the page out at viewSize (the background view's size). A null page
    // empties the layout. A page whose bgMediaSize or a viewSize that is
    // empty or not finite cannot be mapped: the layout is empty, the page
    // kept, and the reason logged.
    void setMenuPage(const Trennic::MenuPageRef& page, const QSizeF& viewSize);
    Trennic::MenuPageRef menuPage() const { return m_page; }
    QSizeF viewSize() const { return m_viewSize; }
    // Whether the page could be laid out (a page with a usable bgMediaSize).
    bool isMapped() const { return m_mapped; }

    // Items bottom first, in the disc's drawing order.
    const QList<Item>& items() const { return m_items; }
    // The topmost item whose rectangle holds the point (view space; a
    // rectangle holds its lower and left edges, not its upper and right
    // ones); -1 when none.
    int itemAt(const QPointF& point) const;
    // The frame index a click at the point selects (the editor's
    // _seleteFrameIndex): the hit item's frameIndex, -1 when the topmost item
    // there is not a frame or there is none.
    int frameIndexAt(const QPointF& point) const;

    QRectF pageToView(const QRectF& rect) const;
    QRectF viewToPage(const QRectF& rect) const;

    // ---- write-backs (view-space rectangles; nothing happens for an index
    // that is not a text item) ----------------------------------------------

    // A text edit ends: menu_text, menu_textfontname, menu_textAttribute and
    // menu_textRect (rect mapped to page space), and menu_textHotRect only
    // where the dictionary has that key.
    void writeTextEdit(int index, const QString& text, const QString& fontName,
                       const Host::Dictionary& attributes, const QRectF& rect);
    // A drag on a text ended: menu_textRect (and menu_textHotRect where
    // present) become rect mapped to page space, unrounded.
    void textMoved(int index, const QRectF& rect);
    // Adds a user text; returns its item index, -1 when nothing was added (a
    // null text, no page, or a page that is not mapped). A rectangle whose x
    // or y is below 0.01 is placed at (W * n / 40, H - H * n / 20), n being
    // the number of custom texts on the page plus one; one whose width or
    // height is below 0.01 takes the measured text size and is then moved
    // down so that it ends at the top edge at most. The new dictionary
    // (menu_textType 0) is appended to the page's cusTexts (made when null).
    int addCustomText(const QString& text, const Host::Dictionary& attributes, const QString& fontName,
                      const QRectF& rect);
    // Removes a custom text (menu_textType present and 0) from the page's
    // cusTexts and from the items; any other item stays. True when removed.
    bool deleteText(int index);

    // The measurement addCustomText() uses; defaults to measureText().
    void setTextMeasure(TextMeasure measure);
    // The renderer's natural size of the text (Lumivane::TextAttributes at
    // one point per pixel of uiSize) scaled from uiSize to viewSize (an empty
    // uiSize counts as viewSize). Needs a QGuiApplication; an empty size
    // without one.
    static QSizeF measureText(const QString& text, const Host::Dictionary& attributes, const QSizeF& viewSize,
                              const QSizeF& uiSize);

    // ---- text handles and drags (pure geometry) --------------------------------

    // The handle a press at point (the text item's own coordinates, origin
    // bottom left) hits in an item of itemSize: handles 1..8 are 10 x 10
    // squares tried in order (top left, top middle, top right, left middle,
    // right middle, bottom left, bottom middle, bottom right); 9 elsewhere.
    static int handleAt(const QPointF& point, const QSizeF& itemSize);
    // The frame of a text after a drag step of delta (in single precision)
    // with handle on a background of backgroundSize: resized texts keep at
    // least 50 x 20 and stay inside the background; moves stop at its edges.
    // kNoHandle (or any unknown handle) leaves the frame unchanged.
    static QRectF dragFrame(int handle, const QRectF& frame, const QPointF& delta,
                            const QSizeF& backgroundSize);

private:
    void layOut();
    bool isTextIndex(int index) const;

    Trennic::MenuPageRef m_page;
    QSizeF m_viewSize;
    bool m_mapped = false;
    QList<Item> m_items;
    TextMeasure m_measure;
};
