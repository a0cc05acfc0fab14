#pragma once

// A DVD player's navigation machine (libdvdnav) walking a disc's menus: it
// plays from the disc's start, presses buttons and tells where each press
// led, a title or another menu page.

#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>

namespace DvdNavigation {

// Where playing led: a title, or a menu page with buttons, known by its
// domain, VOB and cell.
struct Place
{
    Place(int title = 0, QString page = {}, int buttons = 0, QString failure = {})
        : title(title), page(std::move(page)), buttons(buttons), failure(std::move(failure))
    {}
    int title = 0; // > 0: a title plays
    QString page;  // a menu page
    int buttons = 0;
    QString failure;
    int chapter = 0; // the title's part (a group member)
    QString domain;  // "VTS", "VMGM" or "VTSM"
    // In its domain; 0 when libdvdnav does not tell (it does not for the page
    // the first play reaches: "Bad VM state"; the page name still holds).
    int programChain = 0;
    bool introPlayed = false; // menu video without buttons came first
    int highlightedButton = 0;
    QRect highlight; // the highlighted button's area, disc pixels, y down
    bool operator==(const Place& other) const { return title == other.title && page == other.page; }
};

QString describe(const Place& place);

// From the disc's start (a VIDEO_TS folder or an image), presses the
// buttons in turn (1-based), one per menu page reached, and tells where the
// last press led (the first menu page when there are none).
Place press(const QString& disc, const QList<int>& buttons);

// Every menu page reachable from the first, with where each button leads.
struct MenuPages
{
    QList<QString> pages; // in the order found
    QMap<QString, QList<Place>> leads;
    QStringList failures;
};

MenuPages explore(const QString& disc);

// A remote control on a disc: it plays from the disc's start to the first
// place and then goes wherever each key leads. Not thread-safe.
class Remote
{
public:
    enum class Key {
        Up,
        Down,
        Left,
        Right,
        Ok,
        Home,    // the title menu
        Menu,    // the root menu of the domain that plays
        PlayOut, // a title played to its end
    };

    explicit Remote(const QString& disc);
    ~Remote();
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;

    const Place& place() const;
    // The disc's picture size (720 x 480 or 576); empty when unknown.
    QSize pictureSize() const;
    // Where the key leads; a key that cannot act gives a place with a failure
    // and leaves the machine where it was.
    Place press(Key key);

private:
    struct Machine;
    std::unique_ptr<Machine> m_machine;
};

// The places described and sorted, joined by ", ".
std::string sorted(const QList<Place>& places);

} // namespace DvdNavigation
