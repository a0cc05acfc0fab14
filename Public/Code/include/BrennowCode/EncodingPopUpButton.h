#pragma once

// The pop-up buttons of the subtitle loader: the encoding choice of the "Add
// Subtitles" file panel (EncodingPopUpButton) and the subtitle pop-up of the
// subtitle panel, both a button over a QMenu. Their cells hold the rule both
// share: selecting an entry by index happens only when another entry follows
// it, so the last entry ("Add Subtitles" in the subtitle menu) is never
// selected that way. An entry's tag is its action's data (an int), its
// represented object the action's "representedObject" property.
// Main thread.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <memory>

class QPainter;

class EncodingPopUpButtonCell
{
public:
    virtual ~EncodingPopUpButtonCell() = default;

    // Whether selectItemAtIndex may select `index` of `itemCount` entries:
    // index + 2 <= itemCount.
    static bool acceptsSelectionOfIndex(int index, int itemCount);

    // The face: raised control, the title, the pop-up arrow; half opacity
    // when disabled and the accent ring with keyboard focus.
    void drawWithFrame(QPainter& painter, const QRect& frame, const QString& title, bool enabled,
                       bool hovered, bool focused) const;
};

// The cell of the subtitle pop-up; the same rule and face.
class LoadSubtitlePopUpButtonCell : public EncodingPopUpButtonCell
{
};

class EncodingPopUpButton : public QPushButton
{
    Q_OBJECT

public:
    // Accessible name and tool tip: "Encoding" ("Subtitle" for the subtitle
    // pop-up), localised; owners may name it otherwise.
    explicit EncodingPopUpButton(QWidget* parent = nullptr);
    // The subtitle pop-up: the same button drawn by LoadSubtitlePopUpButtonCell.
    static EncodingPopUpButton* subtitlePopUpButton(QWidget* parent = nullptr);

    const EncodingPopUpButtonCell& cell() const { return *m_cell; }

    // The menu shown; not owned unless given with takeOwnership. Setting a
    // menu selects nothing; a null menu empties the button.
    void setPopUpMenu(QMenu* menu, bool takeOwnership = false);
    QMenu* popUpMenu() const { return m_menu; }
    // Drops every entry of the menu.
    void removeAllItems();

    // The entries, separators included (as a menu counts them).
    QList<QAction*> itemArray() const;
    int numberOfItems() const { return int(itemArray().size()); }
    // Refused (nothing changes) unless the cell accepts the index.
    void selectItemAtIndex(int index);
    // Any entry of the menu; null selects none.
    void selectItem(QAction* item);
    QAction* selectedItem() const { return m_selected; }
    int indexOfSelectedItem() const;
    // The selected entry's tag; -1 with none.
    int selectedTag() const;

    // Items are never enabled or disabled by the button (always the case here).
    bool autoenablesItems() const { return false; }

signals:
    // An entry was chosen from the menu (after it became the selection).
    void itemChosen(QAction* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    EncodingPopUpButton(QWidget* parent, std::unique_ptr<EncodingPopUpButtonCell> cell);
    void showPopUp();
    void updateTitle();

    std::unique_ptr<EncodingPopUpButtonCell> m_cell;
    QPointer<QMenu> m_menu;
    bool m_ownsMenu = false;
    QPointer<QAction> m_selected;
};
