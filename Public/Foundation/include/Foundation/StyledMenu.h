#pragma once

// The application's styled pop-up menu: a list of entries shown in a QMenu of
// the application's menu colours. Entries are shared values: whoever keeps one
// (a pull-down button keeps its chosen entry) keeps it alive after the menu
// has dropped it. The QMenu's actions are made from the entries whenever the
// menu is shown and never escape it. Not thread-safe: GUI thread only.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

class QMenu;
class QPoint;
class QWidget;

class StyledMenuItem
{
public:
    // An entry with the title, tag 0, no action and no key equivalent.
    explicit StyledMenuItem(const QString& title = QString());

    static std::shared_ptr<StyledMenuItem> itemWithTitle(const QString& title);
    static std::shared_ptr<StyledMenuItem> separatorItem();

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    bool isSeparatorItem() const { return m_separator; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Called with the entry when the user chooses it, after the menu's owner
    // was told, as long as target lives (a null target: always).
    void setAction(std::function<void(StyledMenuItem&)> action, QObject* target = nullptr);
    bool hasAction() const { return bool(m_action); }
    // Runs the action when it has one and its target lives.
    void performAction();

private:
    QString m_title;
    qint64 m_tag = 0;
    bool m_separator = false;
    bool m_enabled = true;
    std::function<void(StyledMenuItem&)> m_action;
    QPointer<QObject> m_target;
    bool m_hasTarget = false;
};

class StyledMenu;

// Told when the user chooses an entry (GUI thread). Not owned by the menu.
class StyledMenuOwner
{
public:
    virtual ~StyledMenuOwner() = default;
    virtual void styledMenuDidChooseItem(StyledMenu& menu, const std::shared_ptr<StyledMenuItem>& item) = 0;
};

// The menu colours, process-wide; the application sets them once at start.
struct StyledMenuColors
{
    QColor background{46, 46, 50};
    QColor selectedBackground{58, 58, 63};
    QColor text{218, 218, 218};
    QColor selectedText{218, 218, 218};
};

class StyledMenu : public QObject
{
    Q_OBJECT

public:
    using Item = std::shared_ptr<StyledMenuItem>;
    // What every index look-up answers when it finds nothing.
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    StyledMenu();
    ~StyledMenu() override;

    static StyledMenuColors colors();
    static void setColors(const StyledMenuColors& colors);

    // A null item is ignored; so is an index outside 0 ... count.
    void addItem(const Item& item);
    void insertItem(const Item& item, qint64 index);
    // Removing keeps the entry alive for whoever still holds it.
    void removeItem(const Item& item);
    void removeItemAtIndex(qint64 index);
    void removeAllItems();

    const QList<Item>& itemArray() const { return m_items; }
    qint64 numberOfItems() const { return m_items.size(); }
    qint64 indexOfItem(const Item& item) const;
    qint64 indexOfItemWithTitle(const QString& title) const;
    qint64 indexOfItemWithTag(qint64 tag) const;
    // None when out of range or when nothing has the title.
    Item itemAtIndex(qint64 index) const;
    Item itemWithTitle(const QString& title) const;

    // Not owned; the owner clears itself before it goes.
    StyledMenuOwner* owner() const { return m_owner; }
    void setOwner(StyledMenuOwner* owner) { m_owner = owner; }

    double minimumWidth() const { return m_minimumWidth; }
    void setMinimumWidth(double width) { m_minimumWidth = width; }

    // Shows the menu with its top left at location (view coordinates); it
    // returns at once, the choice arrives through the owner.
    void popUpAt(QWidget* view, const QPoint& location);
    bool isShown() const;
    void close();

    // The QMenu as it is shown, its actions made from the current entries.
    QMenu* menuWidget();

    // Tells the owner and runs the entry's action, as a click on it does;
    // nothing for an entry no longer in the menu.
    void chooseItem(const Item& item);

private:
    void rebuild();

    QList<Item> m_items;
    StyledMenuOwner* m_owner = nullptr;
    double m_minimumWidth = 0;
    std::unique_ptr<QMenu> m_menu;
};
