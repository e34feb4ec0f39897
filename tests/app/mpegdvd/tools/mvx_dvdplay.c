/*
 * Host-side play-through of a DVD-Video folder with libdvdnav, as a player
 * started at the disc's first play runs it. Built with the host gcc; it is
 * a Linux program.
 *
 *   mvx_dvdplay [--buttons] DVDROOT
 *
 * Prints one line per step of the play: "menu" when a menu is entered,
 * "title T" each time title T starts at its first cell, "stop" when the
 * play ends. Stills and waits are skipped as a player whose user watches
 * does. With --buttons, a menu still gets its next button activated (1, 2,
 * ... over the run), as a user who picks each title in turn; a menu still
 * with no button left ends the run with "stop", as that user would.
 * A run that starts more than 16 titles or reads more than a million
 * blocks without stopping prints "loop". Exit status 0 when the play
 * stopped, 1 otherwise.
 */
#include <dvdnav/dvdnav.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    int buttons = 0;
    const char* root = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--buttons") == 0)
            buttons = 1;
        else
            root = argv[i];
    }
    if (!root) {
        fprintf(stderr, "usage: mvx_dvdplay [--buttons] DVDROOT\n");
        return 1;
    }
    dvdnav_t* nav = NULL;
    if (dvdnav_open(&nav, root) != DVDNAV_STATUS_OK) {
        fprintf(stderr, "mvx_dvdplay: cannot open %s\n", root);
        return 1;
    }
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_set_PGC_positioning_flag(nav, 1);
    static uint8_t block[DVD_VIDEO_LB_LEN];
    int next_button = 1, starts = 0, in_menu = 0, status = 1;
    for (long n = 0; n < 1000000; ++n) {
        int event = 0, len = 0;
        uint8_t* buf = block;
        if (dvdnav_get_next_block(nav, buf, &event, &len) != DVDNAV_STATUS_OK) {
            fprintf(stderr, "mvx_dvdplay: %s\n", dvdnav_err_to_string(nav));
            printf("error\n");
            goto done;
        }
        if (event == DVDNAV_STOP) {
            printf("stop\n");
            status = 0;
            goto done;
        }
        if (event == DVDNAV_WAIT) {
            dvdnav_wait_skip(nav);
        } else if (event == DVDNAV_CELL_CHANGE) {
            const dvdnav_cell_change_event_t* cell = (const dvdnav_cell_change_event_t*)buf;
            int32_t title = 0, part = 0;
            dvdnav_current_title_info(nav, &title, &part);
            if (!dvdnav_is_domain_vts(nav)) {
                if (!in_menu)
                    printf("menu\n");
                in_menu = 1;
            } else {
                in_menu = 0;
                if (cell->cellN == 1) {
                    printf("title %d\n", (int)title);
                    if (++starts > 16) {
                        printf("loop\n");
                        goto done;
                    }
                }
            }
        } else if (event == DVDNAV_STILL_FRAME) {
            if (buttons && !dvdnav_is_domain_vts(nav)) {
                pci_t* pci = dvdnav_get_current_nav_pci(nav);
                if (!pci || next_button > (int)pci->hli.hl_gi.btn_ns) {
                    printf("stop\n");
                    status = 0;
                    goto done;
                }
                dvdnav_button_select_and_activate(nav, pci, next_button++);
            } else {
                dvdnav_still_skip(nav);
            }
        }
    }
    printf("loop\n");
done:
    fflush(stdout);
    dvdnav_close(nav);
    return status;
}
