// Resource ids of the audio encoder module.
#pragma once

#define IDS_MPAENC_PAGE_TITLE 1
#define IDD_MPAENC_PAGE 101
#define IDC_MPAENC_RESAMPLING 1001
#define IDC_MPAENC_RATE_LIST 1052
#define IDC_MPAENC_RATE_LABEL 1059
