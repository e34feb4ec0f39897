// realvidenc.dll's module side: its instance, its registration and its
// settings dialog.
#pragma once

#include <windows.h>

#include <realvidenc.h>

// The converter's own key (HKEY_CURRENT_USER). "ShowSettings" (REG_DWORD):
// 0 lets rvqCreateDialog accept the block's settings without a window, for
// unattended runs; missing or non-zero shows the dialog.
#define RVQ_OWN_KEY "SOFTWARE\\Tervalis\\realvidenc"
#define RVQ_SHOW_SETTINGS_VALUE "ShowSettings"

// The installation the program searches for: registration records this
// module's folder, which holds REAL_VIDEO_PLUGIN_FILE, as the install
// directory of this key (HKEY_CURRENT_USER).
#define RVQ_PRODUCER_KEY "SOFTWARE\\RealNetworks\\RealProducer Basic\\11.0"
#define RVQ_PRODUCER_VALUE "InstallDirectory"

HINSTANCE RvqInstance();
int32_t RvqShowSettingsDialog(RealVideoJob* job);
