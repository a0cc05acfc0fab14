#include "support/DvdNavigation.h"

#include <dvdnav/dvdnav.h>

#include <QFile>
#include <QStringList>

#include <memory>

namespace DvdNavigation {

namespace {

struct NavCloser
{
    void operator()(dvdnav_t* nav) const { dvdnav_close(nav); }
};
using Nav = std::unique_ptr<dvdnav_t, NavCloser>;

Nav openDisc(const QString& folder)
{
    dvdnav_t* nav = nullptr;
    if (dvdnav_open(&nav, QFile::encodeName(folder).constData()) != DVDNAV_STATUS_OK)
        return nullptr;
    Nav opened(nav);
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_menu_language_select(nav, const_cast<char*>("en"));
    dvdnav_audio_language_select(nav, const_cast<char*>("en"));
    dvdnav_spu_language_select(nav, const_cast<char*>("en"));
    dvdnav_set_PGC_positioning_flag(nav, 1);
    return opened;
}

// Plays on until a title or a menu page with buttons shows.
Place playOn(dvdnav_t* nav)
{
    uint8_t block[DVD_VIDEO_LB_LEN];
    // Menus and intros of a few seconds; a runaway loop ends here.
    for (int blocks = 0; blocks < 400'000; ++blocks) {
        int32_t event = 0;
        int32_t length = 0;
        if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK)
            return {0, {}, 0, QStringLiteral("libdvdnav: ") + QString::fromUtf8(dvdnav_err_to_string(nav))};
        switch (event) {
        case DVDNAV_STILL_FRAME:
            dvdnav_still_skip(nav);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            return {0, {}, 0, QStringLiteral("the disc stopped")};
        case DVDNAV_NAV_PACKET: {
            if (dvdnav_is_domain_vts(nav)) {
                int32_t title = 0;
                int32_t part = 0;
                if (dvdnav_current_title_info(nav, &title, &part) == DVDNAV_STATUS_OK && title > 0)
                    return {title, {}, 0, {}};
                break;
            }
            pci_t* pci = dvdnav_get_current_nav_pci(nav);
            dsi_t* dsi = dvdnav_get_current_nav_dsi(nav);
            if (!pci || !dsi || pci->hli.hl_gi.btn_ns == 0)
                break;
            // The first play reaches a page through another program chain
            // than a jump does: the page is its VOB and cell.
            const QString domain =
                dvdnav_is_domain_vmgm(nav) ? QStringLiteral("VMGM") : QStringLiteral("VTSM");
            return {0,
                    QStringLiteral("%1/vob%2/cell%3")
                        .arg(domain)
                        .arg(dsi->dsi_gi.vobu_vob_idn)
                        .arg(dsi->dsi_gi.vobu_c_idn),
                    pci->hli.hl_gi.btn_ns,
                    {}};
        }
        default:
            break;
        }
    }
    return {0, {}, 0, QStringLiteral("nothing showed after 400000 blocks")};
}

} // namespace

QString describe(const Place& place)
{
    if (!place.failure.isEmpty())
        return place.failure;
    return place.title > 0 ? QStringLiteral("title %1").arg(place.title)
                           : QStringLiteral("page ") + place.page;
}

Place press(const QString& folder, const QList<int>& buttons)
{
    Nav nav = openDisc(folder);
    if (!nav)
        return {0, {}, 0, QStringLiteral("libdvdnav cannot open the disc")};
    Place place = playOn(nav.get());
    for (const int button : buttons) {
        if (place.page.isEmpty())
            return place;
        pci_t* pci = dvdnav_get_current_nav_pci(nav.get());
        if (dvdnav_button_select_and_activate(nav.get(), pci, button) != DVDNAV_STATUS_OK)
            return {0, {}, 0, QStringLiteral("button %1 cannot be pressed").arg(button)};
        place = playOn(nav.get());
    }
    return place;
}

MenuPages explore(const QString& folder)
{
    MenuPages found;
    QList<QList<int>> paths{{}};
    for (int i = 0; i < paths.size(); ++i) {
        const Place page = press(folder, paths[i]);
        if (page.page.isEmpty()) {
            found.failures.append(describe(page));
            continue;
        }
        if (found.pages.contains(page.page))
            continue;
        found.pages.append(page.page);
        for (int b = 1; b <= page.buttons; ++b) {
            const Place lead = press(folder, paths[i] + QList<int>{b});
            if (!lead.failure.isEmpty())
                found.failures.append(describe(lead));
            found.leads[page.page].append(lead);
            if (!lead.page.isEmpty())
                paths.append(paths[i] + QList<int>{b});
        }
    }
    return found;
}

std::string sorted(const QList<Place>& places)
{
    QStringList names;
    for (const Place& place : places)
        names.append(describe(place));
    names.sort();
    return names.join(QStringLiteral(", ")).toStdString();
}

} // namespace DvdNavigation
