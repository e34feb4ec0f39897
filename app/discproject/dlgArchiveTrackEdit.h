// dlgArchiveTrackEdit: the track editor ("Select Thumbnail and Title"): the
// user plays one track, takes its thumbnail from a frame of the video or
// from a bitmap file, edits its title, picks the VOB of a DVD source and
// keeps the source's chapter list.
//
//   CString title = track.title;
//   if (dlgArchiveTrackEdit::EditTrack(file, track.thumbnail, &title, dvd, nullptr))
//       track.title = title;                 // the thumbnail was copied in place
//
// The pictures the editor makes are its own: each replaced one is freed at
// once, the last one when the editor goes, unless OK handed it over
// (TakeThumbnail). A picture the caller gave is never freed here.
#pragma once

#include <vector>

#include "AfxWin.h"
#include "TrackEditOptions.h"
#include "nBmpDC.h"

class iMediaPlayer;
class CDVDSource;

// Chapter times, in hundredths of a second, as the list shows them
// ("00:01:00.00") and back to the source's frame numbers.
CString ChapterText(long long hundredths);
CString ChapterTextOfFrame(int frame, double frameRate);
// 0 for a text not of the form hh:mm:ss.cc or without a frame rate.
int ChapterFrameOfText(const char* text, double frameRate);
// Chapters of a track of length hundredths: count equal parts (spacing
// false) or one every count seconds (spacing true); none unless count > 0.
// At most MaxChapters entries.
enum { MaxChapters = 999 };
std::vector<long long> GenerateChapters(long long length, long long count, bool spacing);

class dlgArchiveTrackEdit : public CDialog {
public:
    enum { ThumbWidth = 720, ThumbHeight = 576 };

    explicit dlgArchiveTrackEdit(CWnd* parent = nullptr);
    ~dlgArchiveTrackEdit() override;

    // Runs an editor on the file; on OK the title, the given thumbnail (a
    // copy of the new picture) and the result record take the edits. True
    // when anything changed. Chapters go by the result record's frame rate
    // (25 without one).
    static bool EditTrack(const char* file, iDib* thumbnail, CString* title, CDVDSource* dvdSource,
                          TrackEditOptions* result);

    double SetFrameRate(double frameRate);
    TrackEditOptions& Options() { return m_Options; }
    // The picture the editor made last, now the caller's (null when none).
    iDib* TakeThumbnail();
    bool MadeThumbnail() const { return m_OwnsThumbnail; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    void UpdatePreview();
    void CreateThumb();
    void StoreChapters();
    afx_msg void OnVobSelChange();
    afx_msg void OnDestroy();

    iMediaPlayer* Player() { return m_pPlayer; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Where the editor's pictures come from and go; tests count them.
    virtual iDib* GrabPicture();
    virtual iDib* NewPicture();
    virtual void FreePicture(iDib* picture);
    DECLARE_MESSAGE_MAP()

private:
    void SetThumbnail(iDib* picture);
    void Execute(UINT id, int code);
    void FillChapters(const std::vector<long long>& hundredths);
    int FieldNumber(int id) const;
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

    iMediaPlayer* m_pPlayer = nullptr;
    double m_FrameRate = 25;
    TrackEditOptions m_Options;
    nBmpDC m_Dc;
    SIZE m_PreviewSize = {0, 0};
    bool m_OwnsThumbnail = false;
};
