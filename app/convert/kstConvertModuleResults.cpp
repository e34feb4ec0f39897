// The end of a run: the results go to the disc projects one medium at a
// time with the post action, then the optional shutdown.
#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "nArchiveTrackArray.h"

// Joins the image folder, "image", the host's timestamp suffix, an optional number and an
// extension. A null medium leaves the number out; otherwise it has at least two digits, so medium
// 1 adds "_01". VCD and SVCD images end in ".bin", the other formats in ".iso".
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
    // The module is the command target here, so its own update handlers set the controls. FALSE
    // keeps MFC from disabling controls that have no handler.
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
        // Standard 0 becomes 1 and 1 becomes 2. Everything else becomes 0, including the -1 that
        // stands in when there is no preprocessing.
        request.m_TVStandard = tv == 0 ? 1 : tv == 1 ? 2 : 0;
        request.m_Mode = m_nPostAction;
        // Owns the Result objects. request.m_Tracks holds the same pointers, so archive() empties
        // both lists together once the request is done.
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
        // A DVD folder fills a medium alone (the disc side masters one
        // folder an image); the other results go by their medium. Each
        // request's image carries its number.
        int number = -1, groupMedium = -1;
        bool groupFolders = false;
        for (int i = 0; i < m_Results.GetSize(); ++i) {
            const ResultEntry* entry = m_Results[i];
            DbgLog((LOG_TRACE, 1, "Convert::Complete(): NextAssoc num = %d / CD %d path=%s", i, entry->medium,
                    entry->result.m_File.GetPath()));
            // A folder, the entry after a folder, or a change of medium starts a new group. Plain
            // files on media 0, 0, 1 give two groups, numbered 0 and 1. The image number counts
            // groups and can differ from entry->medium.
            const bool next = number < 0 || entry->dvdFolder || groupFolders || entry->medium != groupMedium;
            if (next) {
                // The first entry has no group before it to send.
                if (number >= 0) {
                    ConvertLog("ConvertComplete: Archive Tracks %d CD %d", copies.GetSize(), number);
                    archive(number);
                }
                ++number;
                groupMedium = entry->medium;
                groupFolders = entry->dvdFolder;
                request.m_bDvdFolder = entry->dvdFolder;
            }
            Result* copy = new Result(entry->result);
            copies.Add(copy);
            request.m_Tracks.Add(copy);
            DbgLog((LOG_TRACE, 1, "Convert::Complete(): AddTrack %s / %s", copy->m_File.GetPath(),
                    copy->m_SecondFile.GetPath()));
        }
        ConvertLog("ConvertComplete2: Archive Tracks %d CD %d", copies.GetSize(), number);
        // The last group has no following entry to close it. With no results at all, copies is
        // empty, so nothing is requested and result stays true.
        archive(number);
        if (!result)
            ConvertErrorId(5021, "Error creating disk image.");
    }
    // Runs for every post action and whatever the result, so a failed image does not hold back the
    // shutdown.
    if (host.GetShutDown()) {
        ConvertWarning("ShutDown System");
        ::DeleteFileA(GetApplicationFolder(".running", true));
        ::Sleep(200);
        host.ShutdownSystem(60);
    }
    return result;
}
