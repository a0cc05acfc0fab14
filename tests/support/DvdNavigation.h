#pragma once

// A DVD player's navigation machine (libdvdnav) walking a disc's menus: it
// plays from the disc's start, presses buttons and tells where each press
// led, a title or another menu page.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <string>

namespace DvdNavigation {

// Where playing led: a title, or a menu page with buttons, known by its
// domain, VOB and cell.
struct Place
{
    int title = 0; // > 0: a title plays
    QString page;  // a menu page
    int buttons = 0;
    QString failure;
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

// The places described and sorted, joined by ", ".
std::string sorted(const QList<Place>& places);

} // namespace DvdNavigation
