// Resources of the codec property page, built into both encoder modules.
#pragma once

#define IDD_CODEC_PAGE 101
#define IDS_CODEC_TITLE 102
