// Resource ids of burning: the burn dialog's template, controls and icon,
// and the burn messages of the string table (templates and strings in
// Burn.rc).
#pragma once

#define IDD_NERO_BURN 1960
#define IDI_NERO_BURN 128

#define IDC_BURN_ENGINE 11000
#define IDC_BURN_BURNER 1951
#define IDC_BURN_FILE 1961
#define IDC_BURN_BROWSE 1954
#define IDC_BURN_START 1952
#define IDC_BURN_ABORT 1955
#define IDC_BURN_CLOSE 912
#define IDC_BURN_INTERNAL_ASPI 1138
#define IDC_BURN_LOG 1953
#define IDC_BURN_PROGRESS 1960

#define IDS_IMAGE_NOT_LOADED 5005
