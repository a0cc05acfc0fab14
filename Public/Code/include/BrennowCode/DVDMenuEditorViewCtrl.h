#pragma once

// The page editor: one menu page shown at the size of the editing area, its
// buttons, title frames and texts laid over the page picture in the order
// the disc draws them, a text edited in place with the font box, custom texts
// added and deleted, and every change written straight back into the page's
// dictionaries (there is no undo; a text edit when it ends).
//
// All geometry, hit tests, drag steps and write-backs are MenuEditorLayout's;
// this class turns input into its calls and keeps the item views in step.
//
// GUI thread only. The controller owns its view (the background view, given
// the parent passed in) and everything on it.

#include "BrennowCode/MenuEditorLayout.h"
#include "BrennowCode/MenuItemViews.h"

#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class MenuFontBox;
class QLineEdit;

// What the editor tells its owner (the menu step screen). Not owned by the
// editor; clear it (setDelegate(nullptr)) before it dies. GUI thread.
//
// Every call is optional. A void call answers by returning true: the
// defaults return false, which is "the delegate does not answer it" (for
// clickBackground that also decides whether the background becomes the
// selected view). The two font calls answer with a value; nullopt is not
// answered, and Default does nothing unless both answer.
class DVDMenuEditorDelegate
{
public:
    virtual ~DVDMenuEditorDelegate() = default;
    // A page was set, a click selected no item, or a text was clicked once.
    // selectedItemView() is already the background when this is called.
    virtual bool clickBackground(DVDMenuBackgroundView* view)
    {
        Q_UNUSED(view);
        return false;
    }
    // After every single click the background handled: the selected frame,
    // or null.
    virtual bool seleteFrameChanged(FrameItemView* view)
    {
        Q_UNUSED(view);
        return false;
    }
    virtual bool clickFrame(FrameItemView* view)
    {
        Q_UNUSED(view);
        return false;
    }
    virtual bool clickPlayBtn(BtnItemView* view)
    {
        Q_UNUSED(view);
        return false;
    }
    virtual bool clickNextBtn(BtnItemView* view)
    {
        Q_UNUSED(view);
        return false;
    }
    virtual bool clickPrevBtn(BtnItemView* view)
    {
        Q_UNUSED(view);
        return false;
    }
    // Default button: the family and look the edited text returns to.
    virtual std::optional<QString> getTextDefaultFontNameWithTextItemView(TextItemView* view)
    {
        Q_UNUSED(view);
        return std::nullopt;
    }
    virtual std::optional<Host::Dictionary> getTextDefaultFontAttributeWithTextItemView(TextItemView* view)
    {
        Q_UNUSED(view);
        return std::nullopt;
    }
};

class DVDMenuEditorViewCtrl : public QObject, private MenuItemViewDelegate
{
    Q_OBJECT

public:
    explicit DVDMenuEditorViewCtrl(QWidget* parent = nullptr);
    ~DVDMenuEditorViewCtrl() override;

    // The background view; its size is the editing area. Resizing it lays
    // the page out again.
    QWidget* view() const;
    DVDMenuBackgroundView* backgroundView() const { return m_bkgView.data(); }

    DVDMenuEditorDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVDMenuEditorDelegate* delegate) { m_delegate = delegate; }

    // Lays the page out (null empties the editor); an edit in progress is
    // dropped, nothing written.
    void setMenuPage(const Trennic::MenuPageRef& page);
    Trennic::MenuPageRef getMenuPage() const { return m_layout.menuPage(); }
    void setBackgroundImage(const QImage& image);

    // Adds a custom text (rect in view space, y up; a zero origin or size
    // asks the editor to place or size it). A null text adds nothing.
    void addCusText(const QString& text, const Host::Dictionary& attributes, const QString& fontName,
                    const QRectF& rect = {});

    // -2 right after a page was set, -1 after a click that selected no frame,
    // else the selected frame's index.
    int getSeleteFrameIndex() const { return m_seleteFrameIndex; }
    // The selected item view, the background when nothing is selected, null
    // when a click selected nothing and the delegate does not answer
    // clickBackground.
    QWidget* selectedItemView() const { return m_selectedItemView; }

    // Rebuilds the font box's family list from the installed families.
    void refreshFontlist();

    // ---- state for tests and the gallery ---------------------------------------
    const MenuEditorLayout& layout() const { return m_layout; }
    // The item views, bottom first (the layout's order).
    QList<MenuItemViewBase*> itemViews() const;
    TextItemView* editingTextView() const { return m_editingTextView; }
    QLineEdit* titleField() const { return m_txtTitle; }
    MenuFontBox* fontBox() const { return m_fontView; }
    // The attributes the font box composes (getFontSettingAttribute).
    Lumivane::TextAttributes getFontSettingAttribute() const;
    // Ends an edit without writing it back (hiddenFontlist).
    void hiddenFontlist();

private:
    // MenuItemViewDelegate
    void btnItemClick(BtnItemView* view) override;
    void frameItemClick(FrameItemView* view) override;
    void textItemClick(TextItemView* view) override;
    void textItemDoubleClick(TextItemView* view) override;
    void textItemResized(TextItemView* view) override;
    void textItemDelete(TextItemView* view) override;
    void mouseClick(DVDMenuBackgroundView* view, const QPointF& point) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void sendClickBackground(QWidget* otherwise);
    void buildItemViews();
    void clearItemViews();
    MenuItemViewBase* makeItemView(const MenuEditorLayout::Item& item);
    int layoutIndexOf(const MenuItemViewBase* view) const;
    void writeBackEdit();
    void startEditFinish(TextItemView* view);
    void placeFontBox();
    void fontChange();
    void fontColorChange(const QColor& color);
    void setDefaultFont();
    void controlTextDidChange();
    QFont fieldFont(const Lumivane::TextAttributes& attributes) const;
    QSizeF textScale() const;

    QPointer<DVDMenuBackgroundView> m_bkgView;
    MenuEditorLayout m_layout;
    QList<MenuItemViewBase*> m_items; // in the layout's order
    QPointer<TextItemView> m_editingTextView;
    QPointer<TextItemView> m_pendingEditView; // between the double click and the next turn
    QPointer<QWidget> m_selectedItemView;
    QLineEdit* m_txtTitle = nullptr;
    MenuFontBox* m_fontView = nullptr;
    DVDMenuEditorDelegate* m_delegate = nullptr;
    int m_seleteFrameIndex = -2;
    QImage m_backgroundImage;
};
