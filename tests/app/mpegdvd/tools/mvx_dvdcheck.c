/*
 * Host-side checker of DVD-Video folders for the DVD library's tests.
 * Built with the host gcc against libdvdread; it is a Linux program.
 *
 *   mvx_dvdcheck DVDROOT          (the folder holding VIDEO_TS, or VIDEO_TS itself)
 *   mvx_dvdcheck --navscan FILE   (counts the navigation packs of a VOB)
 *
 * Output: one record a line, a kind word followed by key=value fields,
 * numbers in decimal, times as hh:mm:ss.ff (BCD fields of the IFO):
 *
 *   vmg titlesets=N titles=N vobu_admap=N c_adt_cells=N
 *   title T vts=N ttn=N chapters=N angles=N start_sector=N
 *   vts V titles=N pgcs=N menu_vobu_admap=N menu_c_adt_cells=N vobu_admap=N c_adt_cells=N
 *   ptt V T C pgc=N pg=N                     (title T of the set, chapter C)
 *   pgc V P programs=N cells=N time=hh:mm:ss.ff
 *   cell V P C first=N first_ilvu_end=N last_vobu_start=N last=N time=hh:mm:ss.ff
 *   vobu V I sector=N                        (every VOBU map entry of the title VOBs)
 *
 *   navscan sectors=N navpacks=N
 *
 * Sectors of cells and VOBUs count from the first pack of the title VOBs.
 * The navigation-pack scan walks every 2048-byte sector by the lengths in
 * its pack, system and PES headers and counts the sectors whose first two
 * packets are private stream 2 with the PCI (0x00) and DSI (0x01)
 * sub-stream ids. Exit status 0 on success, 1 on any failure.
 */
#define _POSIX_C_SOURCE 200809L

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The report; libdvdread prints banners on standard output, which goes to
 * standard error instead. */
static FILE* rep;

static unsigned bcd(uint8_t v)
{
    return (v >> 4) * 10u + (v & 15u);
}

static void print_time(const dvd_time_t* t)
{
    fprintf(rep, "time=%02u:%02u:%02u.%02u", bcd(t->hour), bcd(t->minute), bcd(t->second), bcd(t->frame_u & 0x3F));
}

static unsigned admap_count(const vobu_admap_t* m)
{
    if (!m || m->last_byte + 1 < VOBU_ADMAP_SIZE)
        return 0;
    return (m->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
}

static unsigned cadt_count(const c_adt_t* c)
{
    if (!c || c->last_byte + 1 < C_ADT_SIZE)
        return 0;
    return (c->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
}

static int navscan(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "mvx_dvdcheck: cannot open %s\n", path);
        return 1;
    }
    unsigned char s[2048];
    unsigned long sectors = 0, nav = 0;
    while (fread(s, 1, sizeof s, f) == sizeof s) {
        ++sectors;
        if (memcmp(s, "\0\0\1\xba", 4) != 0 || (s[4] & 0xC0) != 0x40)
            continue;
        size_t at = 14 + (s[13] & 7);
        if (at + 6 <= sizeof s && memcmp(s + at, "\0\0\1\xbb", 4) == 0)
            at += 6 + ((size_t)s[at + 4] << 8 | s[at + 5]);
        int ids[2] = {-1, -1};
        for (int k = 0; k < 2 && at + 7 <= sizeof s; ++k) {
            if (memcmp(s + at, "\0\0\1\xbf", 4) != 0)
                break;
            ids[k] = s[at + 6];
            at += 6 + ((size_t)s[at + 4] << 8 | s[at + 5]);
        }
        if (ids[0] == 0x00 && ids[1] == 0x01)
            ++nav;
    }
    fclose(f);
    fprintf(rep, "navscan sectors=%lu navpacks=%lu\n", sectors, nav);
    return 0;
}

static int report_vts(dvd_reader_t* dvd, int v)
{
    ifo_handle_t* ifo = ifoOpen(dvd, v);
    if (!ifo || !ifo->vtsi_mat) {
        fprintf(stderr, "mvx_dvdcheck: cannot read VTS_%02d_0.IFO\n", v);
        if (ifo)
            ifoClose(ifo);
        return 1;
    }
    const pgcit_t* pgcit = ifo->vts_pgcit;
    const vts_ptt_srpt_t* ptt = ifo->vts_ptt_srpt;
    fprintf(rep, "vts %d titles=%u pgcs=%u menu_vobu_admap=%u menu_c_adt_cells=%u vobu_admap=%u c_adt_cells=%u\n", v,
            ptt ? ptt->nr_of_srpts : 0u, pgcit ? pgcit->nr_of_pgci_srp : 0u, admap_count(ifo->menu_vobu_admap),
            cadt_count(ifo->menu_c_adt), admap_count(ifo->vts_vobu_admap), cadt_count(ifo->vts_c_adt));
    for (unsigned t = 0; ptt && t < ptt->nr_of_srpts; ++t)
        for (unsigned c = 0; c < ptt->title[t].nr_of_ptts; ++c)
            fprintf(rep, "ptt %d %u %u pgc=%u pg=%u\n", v, t + 1, c + 1, ptt->title[t].ptt[c].pgcn,
                    ptt->title[t].ptt[c].pgn);
    for (unsigned p = 0; pgcit && p < pgcit->nr_of_pgci_srp; ++p) {
        const pgc_t* pgc = pgcit->pgci_srp[p].pgc;
        if (!pgc)
            continue;
        fprintf(rep, "pgc %d %u programs=%u cells=%u ", v, p + 1, pgc->nr_of_programs, pgc->nr_of_cells);
        print_time(&pgc->playback_time);
        fprintf(rep, "\n");
        for (unsigned c = 0; pgc->cell_playback && c < pgc->nr_of_cells; ++c) {
            const cell_playback_t* cp = &pgc->cell_playback[c];
            fprintf(rep, "cell %d %u %u first=%u first_ilvu_end=%u last_vobu_start=%u last=%u ", v, p + 1, c + 1,
                    cp->first_sector, cp->first_ilvu_end_sector, cp->last_vobu_start_sector, cp->last_sector);
            print_time(&cp->playback_time);
            fprintf(rep, "\n");
        }
    }
    const vobu_admap_t* map = ifo->vts_vobu_admap;
    for (unsigned i = 0; i < admap_count(map); ++i)
        fprintf(rep, "vobu %d %u sector=%u\n", v, i + 1, map->vobu_start_sectors[i]);
    ifoClose(ifo);
    return 0;
}

int main(int argc, char** argv)
{
    const int out = dup(1);
    if (out < 0 || dup2(2, 1) < 0 || !(rep = fdopen(out, "w")))
        return 1;
    if (argc == 3 && strcmp(argv[1], "--navscan") == 0)
        return navscan(argv[2]);
    if (argc != 2) {
        fprintf(stderr, "usage: mvx_dvdcheck DVDROOT | --navscan FILE.VOB\n");
        return 1;
    }
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd) {
        fprintf(stderr, "mvx_dvdcheck: cannot open %s\n", argv[1]);
        return 1;
    }
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg || !vmg->vmgi_mat) {
        fprintf(stderr, "mvx_dvdcheck: cannot read VIDEO_TS.IFO\n");
        DVDClose(dvd);
        return 1;
    }
    const tt_srpt_t* tt = vmg->tt_srpt;
    const int sets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    fprintf(rep, "vmg titlesets=%d titles=%u vobu_admap=%u c_adt_cells=%u\n", sets, tt ? tt->nr_of_srpts : 0u,
            admap_count(vmg->menu_vobu_admap), cadt_count(vmg->menu_c_adt));
    for (unsigned t = 0; tt && t < tt->nr_of_srpts; ++t)
        fprintf(rep, "title %u vts=%u ttn=%u chapters=%u angles=%u start_sector=%u\n", t + 1, tt->title[t].title_set_nr,
                tt->title[t].vts_ttn, tt->title[t].nr_of_ptts, tt->title[t].nr_of_angles,
                tt->title[t].title_set_sector);
    ifoClose(vmg);
    int rc = 0;
    for (int v = 1; v <= sets; ++v)
        rc |= report_vts(dvd, v);
    DVDClose(dvd);
    return rc;
}
