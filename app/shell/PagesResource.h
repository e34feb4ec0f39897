// Control ids of the player, cutter and DV pages (Pages.rc) beyond those
// the shell names in ShellResource.h.
#pragma once

#define IDC_BTN_PLAYER 1210
#define IDC_PAGE_CONTROL 1201
#define IDC_TRACKS_BUTTONS 1292
#define IDC_PLAYER_PANEL 1382
#define IDC_CURRENT_CLIP 8009
#define IDC_CLIP_NAME 2259
#define IDC_PLAYLIST_TITLE 1453
#define IDC_CUTLIST_TITLE 1454
#define IDC_BTN_DVCAPTURE 7376

#define IDS_LIST_NAME 2259
#define IDS_MEDIA_FILE 3151
#define IDS_POSITION_LABEL 8011
#define IDS_LENGTH_LABEL 8010
