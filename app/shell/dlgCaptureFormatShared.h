// What the editor's page files share: the process-wide device enumerator
// the AVI page lists its codecs from, the replaceable plug-in chooser, and
// the audio-profile list of the 3GP and MP4 pages.
#pragma once

#include "AfxWin.h"
#include "dlgCaptureFormat.h"
#include "dsuMPEG4CompressProfile.h"
#include "nSystemDeviceEnum.h"

DirectShow::nSystemDeviceEnum& EditorDeviceEnum();
dlgCaptureFormat::PluginChooser EditorPluginChooser();
// Empties the combo and lists the profile's audio choices; the current one
// selected.
void FillAudioProfileCombo(CWnd* combo, dsuMPEG4CompressProfile& profile);
