/*
 * Opens a DVD folder with libdvdread and copies what it finds into plain structs, so callers need
 * neither the library's types nor its handles. read goes from the disc to its manager file and
 * then to titleset 1, and returns early with what it has so far when a step fails. readMenus
 * serves both levels, and the small helpers turn the disc's packed times into seconds.
 */
#include "DiscReader.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <QFile>

#include <memory>

namespace DiscReader {

namespace {

// Each half of the byte is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int bcd(uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0f);
}

double seconds(const dvd_time_t& time)
{
    // The top two bits of the frame byte give the rate and the other six the frame count. For 0xD5
    // the rate bits are 3 and the count is 15, so it adds 15 / 29.97, about 0.5 seconds.
    const double fps = (time.frame_u >> 6) == 3 ? 30000.0 / 1001.0 : 25.0;
    return bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second) + bcd(time.frame_u & 0x3f) / fps;
}

QList<Menu> readMenus(dvd_reader_t* dvd, ifo_handle_t* ifo, int titleSet)
{
    QList<Menu> menus;
    if (!ifo->pgci_ut || ifo->pgci_ut->nr_of_lus == 0)
        return menus;
    // Only the first language unit is read; menus in further languages are not listed.
    const pgcit_t* pgcit = ifo->pgci_ut->lu[0].pgcit;
    dvd_file_t* vobs = DVDOpenFile(dvd, titleSet, DVD_READ_MENU_VOBS);
    for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
        const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
        if (!pgc || pgc->nr_of_cells == 0)
            continue; // dvdauthor's own jump helpers
        Menu menu;
        menu.cellCount = pgc->nr_of_cells;
        if (vobs && pgc->nr_of_cells > 0) {
            const cell_playback_t& cell = pgc->cell_playback[pgc->nr_of_cells - 1];
            unsigned char block[DVD_VIDEO_LB_LEN];
            // The cell's first sector is its navigation pack. If the menu file is missing or the
            // read fails, the menu is still listed, with no buttons.
            if (DVDReadBlocks(vobs, int(cell.first_sector), 1, block) == 1) {
                pci_t pci{};
                navRead_PCI(&pci, block + 0x2d);
                // The button table has 36 entries, so the count read from the disc is capped at
                // that.
                for (int b = 0; b < pci.hli.hl_gi.btn_ns && b < 36; ++b) {
                    const btni_t& button = pci.hli.btnit[b];
                    menu.buttons.append(Button{int(button.x_start), int(button.y_start), int(button.x_end),
                                               int(button.y_end)});
                }
            }
        }
        menus.append(menu);
    }
    if (vobs)
        DVDCloseFile(vobs);
    return menus;
}

} // namespace

Disc read(const QString& folder)
{
    Disc disc;
    // Declared before the two ifo handles, so it is destroyed after them and the disc stays open
    // until they are closed.
    std::unique_ptr<dvd_reader_t, decltype(&DVDClose)> dvd(DVDOpen(QFile::encodeName(folder).constData()),
                                                           &DVDClose);
    if (!dvd) {
        disc.error = QStringLiteral("DVDOpen failed");
        return disc;
    }
    std::unique_ptr<ifo_handle_t, decltype(&ifoClose)> vmg(ifoOpen(dvd.get(), 0), &ifoClose);
    if (!vmg) {
        disc.error = QStringLiteral("no VIDEO_TS.IFO");
        return disc;
    }
    // Set once the manager file is read, so a disc without titleset 1 has opened true, its VMGM
    // menus filled and an error text.
    disc.opened = true;
    disc.titleSetCount = vmg->vmgi_mat->vmg_nr_of_title_sets;
    disc.vmgmMenus = readMenus(dvd.get(), vmg.get(), 0);
    if (disc.titleSetCount < 1)
        return disc;
    std::unique_ptr<ifo_handle_t, decltype(&ifoClose)> vts(ifoOpen(dvd.get(), 1), &ifoClose);
    if (!vts) {
        disc.error = QStringLiteral("no VTS_01_0.IFO");
        return disc;
    }
    disc.vtsmMenus = readMenus(dvd.get(), vts.get(), 1);
    disc.vtsHeight = vts->vtsi_mat->vts_video_attr.video_format == 1 ? 576 : 480;
    disc.vtsWide = vts->vtsi_mat->vts_video_attr.display_aspect_ratio == 3;
    disc.vtsAudioStreams = vts->vtsi_mat->nr_of_vts_audio_streams;
    if (disc.vtsAudioStreams > 0) {
        const audio_attr_t& audio = vts->vtsi_mat->vts_audio_attr[0];
        disc.vtsAudioFormat = audio.audio_format;
        // The code packs two letters, the first in the high byte: 0x656e gives "en".
        if (audio.lang_type == 1)
            disc.vtsAudioLanguage = QString(QChar(audio.lang_code >> 8)) + QChar(audio.lang_code & 0xff);
    }
    const vts_ptt_srpt_t* ptt = vts->vts_ptt_srpt;
    for (int t = 0; ptt && t < ptt->nr_of_srpts; ++t) {
        // Titles are located by their first chapter. Program chain numbers start at 1, hence the
        // minus one in the next line.
        const int pgcn = ptt->title[t].ptt[0].pgcn;
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
        Title title;
        title.seconds = seconds(pgc->playback_time);
        title.postCommandCount = pgc->command_tbl ? pgc->command_tbl->nr_of_post : 0;
        // A program starts at its first cell; cells play one after another.
        for (int p = 0; p < pgc->nr_of_programs; ++p) {
            double start = 0;
            // The program map holds cell numbers that start at 1. A program starting at cell 3
            // adds the times of cells 1 and 2, and one starting at cell 1 adds nothing and begins
            // at 0.
            for (int c = 0; c + 1 < pgc->program_map[p] && c < pgc->nr_of_cells; ++c)
                start += seconds(pgc->cell_playback[c].playback_time);
            title.chapterStarts.append(start);
        }
        disc.titles.append(title);
    }
    return disc;
}

} // namespace DiscReader
