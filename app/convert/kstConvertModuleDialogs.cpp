// The convert list's commands that open the shell's dialogs: a recording
// from the DV camcorder (1504), the crop editor (2279) and the preview
// (2280). The dialogs live above this library; the host opens them.
#include "ConvertMessages.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "nFilePath.h"

namespace {

const int kDvCaptureMode = 4;
const int kPreviewFrameRate = 25;

}  // namespace

bool kstConvertModule::AddFromCamcorder()
{
    kstConvertHost& host = GetConvertHost();
    host.SetUIMode(kDvCaptureMode);
    if (host.StartDvPreview() != 0)
        return false;
    const CString folder = host.GetCaptureDir();
    if (folder.IsEmpty() || !CreateDirectoryPath(folder)) {
        CString text;
        text.Format(ConvertText(1275, "Cannot create folder %s."), static_cast<const char*>(folder));
        host.MessageBox(text, MB_ICONEXCLAMATION);
        return false;
    }
    const CString file = WithBackslash(folder) + "dv" + host.GetTimestampSuffix() + ".avi";
    host.SetDvCaptureFile(file);
    return true;
}

void kstConvertModule::CropClickedTrack()
{
    kstConvertTrack* track = m_pClickedTrack;
    if (!track)
        return;
    int cropLeftRight = track->crop_left_right;
    int cropTopBottom = track->crop_top_bottom;
    if (!GetConvertHost().EditCrop(track->imgSize[0], track->imgSize[1], track->m_DVDSource, track->thumbnail,
                                   cropLeftRight, cropTopBottom))
        return;
    track->crop_left_right = cropLeftRight;
    track->crop_top_bottom = cropTopBottom;
    UpdateTracks();
}

void kstConvertModule::PreviewClickedTrack()
{
    if (!m_pClickedTrack)
        return;
    // A preview converts through the engine's process-wide run state (the
    // profile being converted, the stop signal), which the running job owns.
    if (m_bRunning) {
        ConvertWarning("No preview while the list is being converted");
        return;
    }
    GetConvertHost().ShowPreview(*m_pClickedTrack, m_Profile, kPreviewFrameRate);
}
