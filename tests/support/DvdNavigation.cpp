/*
 * Walks a DVD folder with libdvdnav as a player with a remote control would, and reports each stop
 * as a Place: a title, a menu page or a failure text. Blocks are read and dropped; only the events
 * between them matter. Remote keeps one open disc and moves it on with each key, while the free
 * press() opens the disc anew and replays a whole list of buttons. explore() builds on that replay
 * to find the menu pages reachable by button. Errors travel as text in Place::failure, so callers
 * check it before trusting the rest.
 */
#include "support/DvdNavigation.h"

#include <dvdnav/dvdnav.h>

#include <QFile>
#include <QStringList>

#include <memory>

namespace DvdNavigation {

namespace {

struct NavCloser
{
    // unique_ptr calls this only for a non-null handle.
    void operator()(dvdnav_t* nav) const { dvdnav_close(nav); }
};
using Nav = std::unique_ptr<dvdnav_t, NavCloser>;

Place failedPlace(const QString& why)
{
    Place place;
    place.failure = why;
    return place;
}

// Gives null when the disc cannot be opened. From the moment it opens, the handle is owned, so
// every later return path closes it.
Nav openDisc(const QString& folder)
{
    dvdnav_t* nav = nullptr;
    if (dvdnav_open(&nav, QFile::encodeName(folder).constData()) != DVDNAV_STATUS_OK)
        return nullptr;
    Nav opened(nav);
    dvdnav_set_readahead_flag(nav, 0);
    // The disc's own commands can branch on the preferred languages, so fixing all three keeps a
    // walk repeatable. The casts serve the library's non-const parameters.
    dvdnav_menu_language_select(nav, const_cast<char*>("en"));
    dvdnav_audio_language_select(nav, const_cast<char*>("en"));
    dvdnav_spu_language_select(nav, const_cast<char*>("en"));
    dvdnav_set_PGC_positioning_flag(nav, 1);
    return opened;
}

// Where the machine stands: a title, or a menu page with the highlighted
// button's area.
void describePosition(dvdnav_t* nav, Place& place)
{
    // Only the program chain is kept from this query. Whether a title shows is decided by
    // place.title, which the caller must fill in first; 0 takes the menu branch below.
    int32_t title = 0;
    int32_t pgcn = 0;
    int32_t pgn = 0;
    if (dvdnav_current_title_program(nav, &title, &pgcn, &pgn) == DVDNAV_STATUS_OK)
        place.programChain = pgcn;
    if (place.title > 0) {
        place.domain = QStringLiteral("VTS");
        return;
    }
    place.domain = dvdnav_is_domain_vmgm(nav) ? QStringLiteral("VMGM") : QStringLiteral("VTSM");
    pci_t* pci = dvdnav_get_current_nav_pci(nav);
    int32_t button = 0;
    // The range check guards the array index below, since buttons count from 1 and button 1 is
    // btnit[0]. On this return the highlight fields keep what the caller passed in.
    if (!pci || dvdnav_get_current_highlight(nav, &button) != DVDNAV_STATUS_OK || button < 1 ||
        button > pci->hli.hl_gi.btn_ns)
        return;
    const btni_t& area = pci->hli.btnit[button - 1];
    place.highlightedButton = button;
    // Both corners belong to the rectangle: x from 100 to 199 gives a width of 100.
    place.highlight = QRect(QPoint(area.x_start, area.y_start), QPoint(area.x_end, area.y_end));
}

// Plays on until a title or a menu page with buttons shows. lastCell, when
// given, follows the cell changes on the way.
Place playOn(dvdnav_t* nav, int* lastCell = nullptr)
{
    // Holds either a disc block or, for other events, the event's own structure, which is why the
    // cell change below is read out of it by a cast.
    uint8_t block[DVD_VIDEO_LB_LEN];
    bool introPlayed = false;
    // Menus and intros of a few seconds; a runaway loop ends here.
    for (int blocks = 0; blocks < 400'000; ++blocks) {
        int32_t event = 0;
        int32_t length = 0;
        if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK)
            return failedPlace(QStringLiteral("libdvdnav: ") + QString::fromUtf8(dvdnav_err_to_string(nav)));
        switch (event) {
        // Stills and waits must be skipped explicitly: until then the library keeps returning the
        // same event, and the loop would only use up its count.
        case DVDNAV_STILL_FRAME:
            dvdnav_still_skip(nav);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            return failedPlace(QStringLiteral("the disc stopped"));
        case DVDNAV_CELL_CHANGE:
            if (lastCell)
                *lastCell = reinterpret_cast<const dvdnav_cell_change_event_t*>(block)->cellN;
            break;
        // Decisions are made only here, because a navigation packet brings the button and position
        // data for the video that follows it.
        case DVDNAV_NAV_PACKET: {
            if (dvdnav_is_domain_vts(nav)) {
                int32_t title = 0;
                int32_t part = 0;
                if (dvdnav_current_title_info(nav, &title, &part) == DVDNAV_STATUS_OK && title > 0) {
                    Place place;
                    place.title = title;
                    place.chapter = part;
                    place.introPlayed = introPlayed;
                    describePosition(nav, place);
                    return place;
                }
                // No title number is known yet, so this leaves the switch and the loop reads on.
                break;
            }
            pci_t* pci = dvdnav_get_current_nav_pci(nav);
            dsi_t* dsi = dvdnav_get_current_nav_dsi(nav);
            if (!pci || !dsi)
                break;
            if (pci->hli.hl_gi.btn_ns == 0) {
                // Menu video without buttons: an intro on its way to a page.
                introPlayed = true;
                break;
            }
            // The first play reaches a page through another program chain
            // than a jump does: the page is its VOB and cell.
            const QString domain =
                dvdnav_is_domain_vmgm(nav) ? QStringLiteral("VMGM") : QStringLiteral("VTSM");
            // The title stays unset, which sends describePosition down its menu branch. VOB 2,
            // cell 1 in the VMGM domain gives the page name VMGM/vob2/cell1.
            Place place;
            place.page = QStringLiteral("%1/vob%2/cell%3")
                             .arg(domain)
                             .arg(dsi->dsi_gi.vobu_vob_idn)
                             .arg(dsi->dsi_gi.vobu_c_idn);
            place.buttons = pci->hli.hl_gi.btn_ns;
            place.introPlayed = introPlayed;
            describePosition(nav, place);
            return place;
        }
        default:
            break;
        }
    }
    return failedPlace(QStringLiteral("nothing showed after 400000 blocks"));
}

// Plays the title that shows to its end: until a cell change that is not
// the title's next cell.
QString playTitleOut(dvdnav_t* nav, int title, int& lastCell)
{
    // An empty result means the title ended; any text is the failure. The caller passes the cell
    // that playOn last saw on its way to this title.
    uint8_t block[DVD_VIDEO_LB_LEN];
    // Five times the limit in playOn, as a whole title is read here: 2,000,000 blocks of 2048
    // bytes are about 4 GB.
    for (int blocks = 0; blocks < 2'000'000; ++blocks) {
        int32_t event = 0;
        int32_t length = 0;
        if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK)
            return QStringLiteral("libdvdnav: ") + QString::fromUtf8(dvdnav_err_to_string(nav));
        switch (event) {
        case DVDNAV_STILL_FRAME:
            dvdnav_still_skip(nav);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            return QStringLiteral("the disc stopped");
        case DVDNAV_CELL_CHANGE: {
            const int cell = reinterpret_cast<const dvdnav_cell_change_event_t*>(block)->cellN;
            int32_t nowTitle = 0;
            int32_t part = 0;
            const bool sameTitle = dvdnav_is_domain_vts(nav) &&
                                   dvdnav_current_title_info(nav, &nowTitle, &part) == DVDNAV_STATUS_OK &&
                                   nowTitle == title;
            // With lastCell at 3, cell 4 of the same title plays on, while cell 3 or 1, another
            // title or a menu ends it. The new cell is stored before returning, so a later run
            // compares with the right one.
            if (!sameTitle || cell <= lastCell) {
                lastCell = cell;
                return {};
            }
            lastCell = cell;
            break;
        }
        default:
            break;
        }
    }
    return QStringLiteral("the title did not end after 2000000 blocks");
}

} // namespace

// Keeps the libdvdnav types inside this source file. When nav is null, place.failure is set;
// lastCell carries over from one key press to the next.
struct Remote::Machine
{
    Nav nav;
    Place place;
    int lastCell = 0;
};

// A disc that cannot be opened does not throw: the failure waits in place(), and press() returns
// it unchanged.
Remote::Remote(const QString& disc) : m_machine(std::make_unique<Machine>())
{
    m_machine->nav = openDisc(disc);
    if (!m_machine->nav) {
        m_machine->place = failedPlace(QStringLiteral("libdvdnav cannot open the disc"));
        return;
    }
    m_machine->place = playOn(m_machine->nav.get(), &m_machine->lastCell);
}

// Defined here because unique_ptr needs the complete Machine to delete it.
Remote::~Remote() = default;

const Place& Remote::place() const
{
    // A reference to the live state, which the next press may change; copy it to compare before
    // and after.
    return m_machine->place;
}

QSize Remote::pictureSize() const
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Without a disc or a known resolution the result is an invalid QSize, not 0 by 0.
    if (!m_machine->nav ||
        dvdnav_get_video_resolution(m_machine->nav.get(), &width, &height) != DVDNAV_STATUS_OK)
        return {};
    return QSize(int(width), int(height));
}

Place Remote::press(Key key)
{
    Machine& m = *m_machine;
    dvdnav_t* nav = m.nav.get();
    // A refused key puts the reason in a copy only, so the stored place stays good and the next
    // key still works. A failure while playing on is stored in m.place instead.
    const auto refused = [&](const QString& why) {
        Place failed = m.place;
        failed.failure = why;
        return failed;
    };
    if (!nav)
        return m.place;
    // After a stored failure every further key returns that same failure without touching the
    // disc.
    if (!m.place.failure.isEmpty())
        return m.place;
    const bool onPage = m.place.title == 0;
    pci_t* pci = dvdnav_get_current_nav_pci(nav);
    dvdnav_status_t status = DVDNAV_STATUS_OK;
    switch (key) {
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right: {
        if (!onPage || !pci)
            return refused(QStringLiteral("an arrow outside a menu page"));
        status = key == Key::Up     ? dvdnav_upper_button_select(nav, pci)
                 : key == Key::Down ? dvdnav_lower_button_select(nav, pci)
                 : key == Key::Left ? dvdnav_left_button_select(nav, pci)
                                    : dvdnav_right_button_select(nav, pci);
        if (status != DVDNAV_STATUS_OK)
            return refused(QStringLiteral("libdvdnav: ") + QString::fromUtf8(dvdnav_err_to_string(nav)));
        // The highlight moves on the page that shows; nothing plays on.
        m.place.introPlayed = false;
        // Only the highlight and position are read again; page and buttons stay as they were,
        // since the same page shows.
        describePosition(nav, m.place);
        return m.place;
    }
    case Key::Ok:
        if (!onPage || !pci)
            return refused(QStringLiteral("OK outside a menu page"));
        // This only runs the button's command. Where it leads is found by playOn after the switch,
        // as for Home, Menu and PlayOut.
        status = dvdnav_button_activate(nav, pci);
        break;
    case Key::Home:
        status = dvdnav_menu_call(nav, DVD_MENU_Title);
        break;
    case Key::Menu:
        status = dvdnav_menu_call(nav, DVD_MENU_Root);
        break;
    case Key::PlayOut: {
        if (onPage)
            return refused(QStringLiteral("no title plays"));
        const QString failure = playTitleOut(nav, m.place.title, m.lastCell);
        if (!failure.isEmpty()) {
            m.place = failedPlace(failure);
            return m.place;
        }
        break;
    }
    }
    if (status != DVDNAV_STATUS_OK)
        return refused(QStringLiteral("libdvdnav: ") + QString::fromUtf8(dvdnav_err_to_string(nav)));
    m.place = playOn(nav, &m.lastCell);
    return m.place;
}

QString describe(const Place& place)
{
    // The failure comes first because a refused key's Place still carries the title or page from
    // before.
    if (!place.failure.isEmpty())
        return place.failure;
    return place.title > 0 ? QStringLiteral("title %1").arg(place.title)
                           : QStringLiteral("page ") + place.page;
}

Place press(const QString& folder, const QList<int>& buttons)
{
    // A newly opened disc makes the result depend on the button list alone, not on earlier calls.
    // An empty list gives what the disc shows first.
    Nav nav = openDisc(folder);
    if (!nav)
        return failedPlace(QStringLiteral("libdvdnav cannot open the disc"));
    Place place = playOn(nav.get());
    for (const int button : buttons) {
        // A title or a failure ends the walk early: for buttons 2, 1, if button 2 starts a title,
        // that title is returned and button 1 is not pressed.
        if (place.page.isEmpty())
            return place;
        pci_t* pci = dvdnav_get_current_nav_pci(nav.get());
        if (dvdnav_button_select_and_activate(nav.get(), pci, button) != DVDNAV_STATUS_OK)
            return failedPlace(QStringLiteral("button %1 cannot be pressed").arg(button));
        place = playOn(nav.get());
    }
    return place;
}

MenuPages explore(const QString& folder)
{
    MenuPages found;
    // A queue of button paths, starting with the empty one. It grows inside the loop, so the loop
    // goes by index: an append may move the elements and would invalidate iterators.
    QList<QList<int>> paths{{}};
    for (int i = 0; i < paths.size(); ++i) {
        const Place page = press(folder, paths[i]);
        if (page.page.isEmpty()) {
            found.failures.append(describe(page));
            continue;
        }
        // This ends the search when menus link in circles. If button 1 of page A leads to B and
        // button 2 back to A, path 2 is replayed, found to be A and dropped.
        if (found.pages.contains(page.page))
            continue;
        found.pages.append(page.page);
        for (int b = 1; b <= page.buttons; ++b) {
            const Place lead = press(folder, paths[i] + QList<int>{b});
            if (!lead.failure.isEmpty())
                found.failures.append(describe(lead));
            // Titles and failures are kept here too, so entry b - 1 of a page's list belongs to
            // button b.
            found.leads[page.page].append(lead);
            if (!lead.page.isEmpty())
                paths.append(paths[i] + QList<int>{b});
        }
    }
    return found;
}

// Makes lists comparable whatever their order. Duplicates stay, so two buttons to title 1 give
// "title 1, title 1". The order is that of text: title 10 comes before title 2.
std::string sorted(const QList<Place>& places)
{
    QStringList names;
    for (const Place& place : places)
        names.append(describe(place));
    names.sort();
    return names.join(QStringLiteral(", ")).toStdString();
}

} // namespace DvdNavigation
