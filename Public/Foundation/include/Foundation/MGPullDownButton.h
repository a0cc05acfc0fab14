#pragma once

// The application's skinned choice button: it shows the title of the chosen
// entry of its styled menu and opens the menu under itself, at least as wide
// as the button, when released after a press or on Space, Return or Down.
// Every index look-up answers StyledMenu::NotFound when it finds nothing,
// also without a menu. The chosen entry is kept by the button: removing it
// from the menu leaves it chosen and the title as it was. Its look is the
// cell's (MGPullDownButtonCell). Accessible as a combo box: named by the
// label beside it (a QLabel whose buddy it is, or the name set, else the tool
// tip), its value and text the title; Press and ShowMenu open the menu.
// GUI thread.

#include "Foundation/MGPullDownButtonCell.h"
#include "Foundation/StyledMenu.h"

#include "Host/NotificationCenter.h"

#include <QPushButton>
#include <QStringList>

#include <memory>
#include <optional>

class MGPullDownButton;

// Not owned by the button; clear it (setDelegate(nullptr)) before it dies.
class MGPullDownButtonDelegate
{
public:
    virtual ~MGPullDownButtonDelegate() = default;
    // The shown title changed; the notice's object is the button. Handed to
    // the delegate only, never posted. Optional.
    virtual void titleDidChange(const Host::Notification& notification) { Q_UNUSED(notification); }
};

class MGPullDownButton : public QPushButton, private StyledMenuOwner
{
    Q_OBJECT

public:
    using Item = StyledMenu::Item;
    static constexpr qint64 NotFound = StyledMenu::NotFound;
    static inline const QString titleDidChangeNotification =
        QStringLiteral("PullDownButtonTitleDidChangeNotification");

    explicit MGPullDownButton(QWidget* parent = nullptr);
    ~MGPullDownButton() override;

    MGPullDownButtonCell& cell() { return m_cell; }
    const MGPullDownButtonCell& cell() const { return m_cell; }

    std::shared_ptr<StyledMenu> styledMenu() const { return m_styledMenu; }
    // Another menu (none too) becomes the button's, owned by it, and its first
    // entry is chosen; the menu already set changes nothing.
    void setStyledMenu(const std::shared_ptr<StyledMenu>& menu);

    Item selectedItem() const { return m_selectedItem; }
    // The title follows (empty for none); the entry already chosen changes nothing.
    void setSelectedItem(const Item& item);

    MGPullDownButtonDelegate* delegate() const { return m_delegate; }
    void setDelegate(MGPullDownButtonDelegate* delegate) { m_delegate = delegate; }
    // Stored only: the drawing takes the cell's colours.
    std::optional<QColor> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<QColor>& color) { m_textColor = color; }
    bool mouseInside() const { return m_mouseInside; }
    // Passed on to the cell's hovered flag.
    void setMouseInside(bool inside);

    // Entries with a title, no action and no key equivalent; nothing without a menu.
    void addItemWithTitle(const QString& title);
    void addItemsWithTitles(const QStringList& titles);
    // Nothing for an index outside 0 ... count.
    void insertItemWithTitle(const QString& title, qint64 index);
    // Every entry with the title; nothing for a null title.
    void removeItemWithTitle(const QString& title);
    // Nothing unless 0 <= index < count.
    void removeItemAtIndex(qint64 index);
    // Empties the menu and clears the choice (the title becomes empty).
    void removeAllItems();

    QList<Item> itemArray() const;
    qint64 numberOfItems() const;
    QStringList itemTitles() const;
    Item lastItem() const;
    qint64 indexOfItem(const Item& item) const;
    qint64 indexOfItemWithTitle(const QString& title) const;
    qint64 indexOfItemWithTag(qint64 tag) const;
    Item itemAtIndex(qint64 index) const;
    Item itemWithTitle(const QString& title) const;
    // A null string when out of range.
    QString itemTitleAtIndex(qint64 index) const;

    // Chooses the entry when it is in the menu.
    void selectItem(const Item& item);
    // What the look-up finds; nothing found clears the choice.
    void selectItemAtIndex(qint64 index);
    void selectItemWithTitle(const QString& title);
    // False, the choice unchanged, when no entry has the tag.
    bool selectItemWithTag(qint64 tag);
    // NotFound when nothing is chosen.
    qint64 selectedTag() const;
    // NotFound when nothing is chosen or the chosen entry left the menu.
    qint64 indexOfSelectedItem() const;
    // A null string when nothing is chosen.
    QString titleOfSelectedItem() const;

    // A null string before any title was set.
    QString title() const { return m_cell.title(); }
    // Tells the delegate when the title changed (different text, or the first one).
    void setTitle(const QString& title);
    void setTitleColor(const QColor& color);
    void setIconStyle(qint64 style);
    // The whole title in the colour; nothing for an empty title.
    void changeTextColor(const QColor& color);

    // Opens the styled menu below the button, at least as wide as it; nothing
    // when disabled or without a menu.
    void popUpStyledMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void styledMenuDidChooseItem(StyledMenu& menu, const Item& item) override;

    MGPullDownButtonCell m_cell;
    std::shared_ptr<StyledMenu> m_styledMenu;
    Item m_selectedItem;
    std::optional<QColor> m_textColor;
    bool m_mouseInside = false;
    bool m_pressing = false;
    MGPullDownButtonDelegate* m_delegate = nullptr;
};
