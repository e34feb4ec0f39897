// The end of a run: the results go to the disc projects one medium at a
// time with the post action, then the optional shutdown.
#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "nArchiveTrackArray.h"

void kstConvertModule::MakeImageFileName(CString& name, const int* medium)
{
    name = WithBackslash(GetConvertHost().GetImageDir()) + "image";
    name += GetConvertHost().GetTimestampSuffix();
    if (medium)
        name.AppendFormat("_%0.2d", *medium);
    const int format = m_Profile.GetVideoFormat();
    name += format == kstCompressProfile::FormatVCD || format == kstCompressProfile::FormatSVCD ? ".bin" : ".iso";
}

bool kstConvertModule::Complete()
{
    kstConvertHost& host = GetConvertHost();
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        m_pParentWnd->UpdateDialogControls(this, FALSE);
    DbgLog((LOG_TRACE, 1, "Convert::Complete(): PostAction = %d", m_nPostAction));
    bool result = true;
    if (m_nPostAction != PostMovie) {
        CPreprocessing* pre = m_Profile.GetCurrentPreprocessing();
        const int format = m_Profile.GetVideoFormat();
        const int tv = pre ? pre->m_TVStandard : -1;
        nArchiveTrackArray request;
        request.m_pMenu = m_pMenu;
        request.m_MediumSize = pre ? pre->m_GeneralSettings.m_MediaSize.GetMaxBytes() : 0;
        request.m_ProjectType = format == kstCompressProfile::FormatVCD    ? 0
                                : format == kstCompressProfile::FormatSVCD ? 1
                                : format == kstCompressProfile::FormatDVD  ? 2
                                                                           : 3;
        request.m_TVStandard = tv == 0 ? 1 : tv == 1 ? 2 : 0;
        request.m_Mode = m_nPostAction;
        request.m_bDvdFolder = IsDvdJob();
        nArray<Result*> copies;
        CString image;
        // Every medium's request carries its number in the image name; once
        // one failed, the later media are not asked for.
        auto archive = [&](int medium) {
            if (copies.GetSize() > 0 && result) {
                MakeImageFileName(image, &medium);
                request.m_ImageFile = image;
                result = host.DoArchive(&request);
            }
            for (int i = 0; i < copies.GetSize(); ++i)
                delete copies[i];
            copies.RemoveAll();
            request.m_Tracks.RemoveAll();
        };
        int collecting = 0;
        int lastMedium = 0;
        for (int i = 0; i < m_Results.GetSize(); ++i) {
            const ResultEntry* entry = m_Results[i];
            lastMedium = entry->medium;
            DbgLog((LOG_TRACE, 1, "Convert::Complete(): NextAssoc num = %d / CD %d path=%s", i, entry->medium,
                    entry->result.m_File.GetPath()));
            if (entry->medium > collecting) {
                CString name;
                MakeImageFileName(name, &collecting);
                ConvertLog("ConvertComplete: Archive Tracks %d CD %d/%d %s", copies.GetSize(), entry->medium,
                           collecting, static_cast<const char*>(name));
                archive(collecting);
                collecting = entry->medium;
            }
            Result* copy = new Result(entry->result);
            copies.Add(copy);
            request.m_Tracks.Add(copy);
            DbgLog((LOG_TRACE, 1, "Convert::Complete(): AddTrack %s / %s", copy->m_File.GetPath(),
                    copy->m_SecondFile.GetPath()));
            DbgLog((LOG_TRACE, 1, "After Add: Archive Tracks %d", copies.GetSize()));
        }
        ConvertLog("ConvertComplete2: Archive Tracks %d CD %d/%d", copies.GetSize(), lastMedium, collecting);
        archive(collecting);
        if (!result)
            ConvertErrorId(5021, "Error creating disk image.");
    }
    if (host.GetShutDown()) {
        ConvertWarning("ShutDown System");
        ::DeleteFileA(GetApplicationFolder(".running", true));
        ::Sleep(200);
        host.ShutdownSystem(60);
    }
    return result;
}
