/*
 * Edits one track: its title, thumbnail, start and stop positions and chapter list. EditTrack
 * copies the caller's values into m_Options, runs the dialog modally and copies the results back
 * on OK. In between, OnCmdMsg lets the player see a command, passes actions to Execute and
 * refreshes the controls. UpdatePreview switches between the video and a still bitmap. Chapters
 * are frame numbers in the DVD source but text in the list box, so they are converted when the
 * dialog opens and again when OK stores them.
 */
#include "dlgArchiveTrackEdit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CDVDSource.h"
#include "DebugTrace.h"
#include "DiscProjectEditorsResource.h"
#include "MediaTimeFormat.h"
#include "TranslateText.h"
#include "UiHelpers.h"
#include "YUVPicture.h"
#include "nDib.h"
#include "nFilePath.h"
#include "nLogger.h"
#include "nMediaPlayer.h"
#include "nRect.h"

// ---- chapters -------------------------------------------------------------------

CString ChapterText(long long t)
{
    // t counts hundredths of a second, 360000 to the hour and 6000 to the minute: 366150 becomes
    // 01:01:01.50. ChapterFrameOfText reads this same layout by fixed positions, so the two must
    // change together.
    CString text;
    text.Format("%0.2i:%0.2i:%0.2i.%0.2i", static_cast<int>(t / 360000), static_cast<int>(t % 360000 / 6000),
                static_cast<int>(t % 6000 / 100), static_cast<int>(t % 100));
    return text;
}

CString ChapterTextOfFrame(int frame, double frameRate)
{
    if (frameRate <= 0)
        frameRate = 25;
    // At 25 frames per second frame 38 is 152 hundredths, shown as 00:00:01.52. The small addition
    // keeps a product that lands just under a whole number from being cut to the one below.
    return ChapterText(static_cast<long long>(frame * 100.0 / frameRate + 1e-6));
}

int ChapterFrameOfText(const char* text, double frameRate)
{
    // The length is tested first, so the fixed positions below exist. Malformed text gives 0, the
    // same value as the start of the track; characters after the eleventh are ignored.
    if (!text || std::strlen(text) < 11 || text[2] != ':' || text[5] != ':' || text[8] != '.' || frameRate <= 0)
        return 0;
    auto field = [text](int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    for (int at : {0, 3, 6, 9})
        if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
            return 0;
    double seconds = field(0) * 3600 + field(3) * 60 + field(6) + field(9) * 0.01;
    // 00:01:00.50 at 25 is 60.5 * 25 = 1512.5, cut to frame 1512.
    return static_cast<int>(seconds * frameRate + 1e-6);
}

// Gives chapter times in hundredths, beginning at 0. With spacing set, count is the seconds
// between chapters; otherwise it is the number of chapters, spread evenly over the length. For a
// length of 60000 (ten minutes), a spacing of 60 gives steps of 6000 and a count of 4 gives 0,
// 15000, 30000 and 45000.
std::vector<long long> GenerateChapters(long long length, long long count, bool spacing)
{
    std::vector<long long> entries;
    if (count <= 0 || length < 0)
        return entries;
    long long step, n;
    if (spacing) {
        // 64-bit, so a huge spacing neither overflows nor wraps negative.
        step = count > length / 100 + 1 ? length + 1 : count * 100;
        // The step is at least 1 here, even for a length of 0. 60000 / 6000 makes 10 entries, the
        // last at 54000, so none falls on the very end; a spacing longer than the track gives no
        // entries.
        n = length / step;
    } else {
        step = length / count;
        n = count;
    }
    // The cap cuts entries off the end and leaves the step as it is.
    if (n > MaxChapters)
        n = MaxChapters;
    for (long long i = 0; i < n; ++i)
        entries.push_back(i * step);
    return entries;
}

// ---- the editor -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(dlgArchiveTrackEdit, CDialog)
ON_CBN_SELCHANGE(IDC_EDIT_VOB, OnVobSelChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

dlgArchiveTrackEdit::dlgArchiveTrackEdit(CWnd* parent) : CDialog(IDD_TRACK_EDIT, parent)
{
    m_pPlayer = CreateMediaPlayer();
}

dlgArchiveTrackEdit::~dlgArchiveTrackEdit()
{
    // Frees the current picture if the editor owns it.
    SetThumbnail(nullptr);
    if (m_pPlayer)
        m_pPlayer->Destroy();
    m_pPlayer = nullptr;
}

double dlgArchiveTrackEdit::SetFrameRate(double frameRate)
{
    m_FrameRate = frameRate;
    return m_FrameRate;
}

iDib* dlgArchiveTrackEdit::GrabPicture()
{
    return m_pPlayer ? m_pPlayer->Grab() : nullptr;
}

iDib* dlgArchiveTrackEdit::NewPicture()
{
    return nDib::New();
}

void dlgArchiveTrackEdit::FreePicture(iDib* picture)
{
    if (picture)
        picture->Release();
}

void dlgArchiveTrackEdit::SetThumbnail(iDib* picture)
{
    // Only a picture made here is freed; one the caller gave stays theirs.
    if (m_OwnsThumbnail && m_Options.thumbnail && m_Options.thumbnail != picture)
        FreePicture(m_Options.thumbnail);
    m_Options.thumbnail = picture;
    // A picture passed in here belongs to the editor from now on; null drops the old one and
    // leaves nothing owned.
    m_OwnsThumbnail = picture != nullptr;
}

// Hands ownership to the caller, who must release the picture. m_Options keeps the pointer for
// drawing, so the picture has to outlive the editor's use of it. Null means there was nothing to
// give.
iDib* dlgArchiveTrackEdit::TakeThumbnail()
{
    if (!m_OwnsThumbnail)
        return nullptr;
    m_OwnsThumbnail = false;
    return m_Options.thumbnail;
}

bool dlgArchiveTrackEdit::EditTrack(const char* file, iDib* thumbnail, CString* title, CDVDSource* dvdSource,
                                    TrackEditOptions* result)
{
    dlgArchiveTrackEdit editor;
    // Chapters are frames of the track's own rate: an NTSC track's typed
    // times must not land at 25/29.97 of themselves.
    editor.SetFrameRate(result && result->frameRate > 0 ? result->frameRate : 25);
    editor.m_Options.file = file ? file : "";
    if (title)
        editor.m_Options.title = *title;
    editor.m_Options.dvdSource = dvdSource;
    // DoModal returns after the window is gone, so what follows reads m_Options and no controls.
    // Anything but OK leaves title, thumbnail and result untouched.
    if (editor.DoModal() != IDOK)
        return false;
    bool changed = false;
    if (title && editor.m_Options.title != *title) {
        *title = editor.m_Options.title;
        changed = true;
    }
    // The track keeps its own picture object and takes a copy; the editor
    // frees what it made when it goes.
    if (editor.m_OwnsThumbnail && thumbnail) {
        thumbnail->Assign(editor.m_Options.thumbnail);
        changed = true;
    }
    // With a result struct an OK always counts as a change, since its fields are not compared with
    // the old ones.
    if (result) {
        result->title = editor.m_Options.title;
        result->file = editor.m_Options.file;
        result->thumbFilename = editor.m_Options.thumbFilename;
        result->thumbTime = editor.m_Options.thumbTime;
        result->startPos = editor.m_Options.startPos;
        result->stopPos = editor.m_Options.stopPos;
        result->useBitmap = editor.m_Options.useBitmap;
        changed = true;
    }
    return changed;
}

BOOL dlgArchiveTrackEdit::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND preview = Item(IDC_EDIT_PREVIEW);
    m_Dc.Create(preview);
    nRect area(preview, 0);
    // The size is measured once and used for later copies between the buffer and the screen.
    m_PreviewSize.cx = area.Width();
    m_PreviewSize.cy = area.Height();
    if (m_Dc.GetDC())
        ::PatBlt(m_Dc.GetDC(), 0, 0, m_PreviewSize.cx, m_PreviewSize.cy, BLACKNESS);

    CDVDSource* dvd = m_Options.dvdSource;
    HWND vobs = Item(IDC_EDIT_VOB);
    if (dvd && !dvd->isDVDSource) {
        ::ShowWindow(vobs, SW_HIDE);
    } else if (dvd) {
        // OnVobSelChange uses the box's index directly as an index into vobfiles, so the entries
        // must stand in the same order.
        for (int i = 0; i < dvd->vobfiles.GetSize(); ++i) {
            char shown[41];
            CompactPath(shown, dvd->vobfiles[i], sizeof(shown));
            ::SendMessageA(vobs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
        }
        if (dvd->vobfiles.GetSize() > 0) {
            ::SendMessageA(vobs, CB_SETCURSEL, 0, 0);
            // Keeps the file in step with the entry just selected, before UpdatePreview loads it.
            m_Options.file = dvd->vobfiles[0];
        }
    }
    ::SetDlgItemTextA(m_hWnd, IDC_EDIT_CHAPTER_COUNT, "1");
    ::SetDlgItemTextA(m_hWnd, IDC_EDIT_CHAPTER_SECONDS, "60");

    ::SendMessageA(Item(IDC_EDIT_CHAPTERS), LB_RESETCONTENT, 0, 0);
    if (dvd) {
        const double rate = m_FrameRate > 0 ? m_FrameRate : 25;
        // A source without chapters is shown with a single one at 0, which OK then stores as frame
        // 0.
        if (dvd->chapterlist.GetSize() == 0)
            FillChapters({0});
        for (int i = 0; i < dvd->chapterlist.GetSize(); ++i)
            ::SendMessageA(
                Item(IDC_EDIT_CHAPTERS), LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(static_cast<const char*>(ChapterTextOfFrame(dvd->chapterlist[i], rate))));
    }
    UpdatePreview();
    UpdateDialogControls(this, FALSE);
    return TRUE;
}

void dlgArchiveTrackEdit::FillChapters(const std::vector<long long>& hundredths)
{
    HWND list = Item(IDC_EDIT_CHAPTERS);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (long long t : hundredths)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(ChapterText(t))));
}

// Brings player, preview window and VOB box in line with useBitmap. With it off, the player gets
// the preview window and loads the current file. With it on, the still is loaded, the player loses
// its windows and its file, and the hidden preview leaves its place to WM_PAINT.
void dlgArchiveTrackEdit::UpdatePreview()
{
    CDVDSource* dvd = m_Options.dvdSource;
    const bool isDvd = dvd && dvd->isDVDSource;
    HWND preview = Item(IDC_EDIT_PREVIEW);
    if (!m_Options.useBitmap) {
        ::CheckDlgButton(m_hWnd, IDC_EDIT_OTHER_BITMAP, BST_UNCHECKED);
        if (isDvd)
            ::EnableWindow(Item(IDC_EDIT_VOB), TRUE);
        ::ShowWindow(preview, SW_SHOW);
        if (!m_pPlayer)
            return;
        // Built once and static, so the address given to the player stays valid. The order of the
        // ids is the order of the table's slots and must not be rearranged.
        static const MediaPlayerControlIds ids = [] {
            MediaPlayerControlIds table;
            const UINT order[] = {IDC_EDIT_PLAY,   IDC_EDIT_STOP,   IDC_EDIT_PAUSE,    IDC_EDIT_FORWARD,
                                  IDC_EDIT_REWIND, IDC_EDIT_SLIDER, IDC_EDIT_POSITION, IDC_EDIT_LENGTH};
            for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i)
                table.id[i] = order[i];
            return table;
        }();
        m_pPlayer->SetControlIds(&ids);
        m_pPlayer->SetWindows(m_hWnd, preview);
        MediaPlayerLoadOptions load(m_Options.file);
        load.dvdSource = dvd;
        load.canGrabBitmaps = true;
        load.noAudio = true;
        m_pPlayer->Load(load);
        m_pPlayer->Pause();
        return;
    }
    ::CheckDlgButton(m_hWnd, IDC_EDIT_OTHER_BITMAP, BST_CHECKED);
    if (isDvd)
        ::EnableWindow(Item(IDC_EDIT_VOB), FALSE);
    CreateThumb();
    if (m_pPlayer)
        m_pPlayer->SetWindows(nullptr, nullptr);
    ::ShowWindow(preview, SW_HIDE);
    if (g_Logger)
        g_Logger->Info(CString("Unload Player"));
    if (m_pPlayer)
        m_pPlayer->Unload();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Loads the chosen bitmap at thumbnail size. The new picture replaces the old one only after every
// step has worked, so a file that can't be read leaves the earlier thumbnail in place.
void dlgArchiveTrackEdit::CreateThumb()
{
    iDib* picture = nullptr;
    try {
        YUVPicture still(ThumbWidth, ThumbHeight, YUVPicture::RGB);
        still.LoadImage(m_Options.thumbFilename, 0, 0, ThumbWidth, ThumbHeight);
        picture = NewPicture();
        // The throw only leads to the handler below, which frees the half-made picture.
        if (!still.CopyPixelsTo(picture))
            throw 1;
        SetThumbnail(picture);
    } catch (...) {
        // Once SetThumbnail has stored the picture it belongs to m_Options and must not be freed
        // here.
        if (picture && picture != m_Options.thumbnail)
            FreePicture(picture);
        if (g_Logger)
            g_Logger->Warning("Exception in CreateThumb");
    }
}

// The list box is what counts: the source's chapters are thrown away and rebuilt from its lines,
// so it must run while the box still exists.
void dlgArchiveTrackEdit::StoreChapters()
{
    CDVDSource* dvd = m_Options.dvdSource;
    if (!dvd)
        return;
    dvd->chapterlist.RemoveAll();
    HWND list = Item(IDC_EDIT_CHAPTERS);
    int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        // A line of 64 characters or more would not fit with its terminator; it is not read, and
        // its empty text becomes frame 0.
        if (::SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof(text)))
            ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        dvd->chapterlist.Add(ChapterFrameOfText(text, m_FrameRate));
    }
}

void dlgArchiveTrackEdit::OnVobSelChange()
{
    if (m_pPlayer)
        m_pPlayer->Unload();
    int selected = static_cast<int>(::SendMessageA(Item(IDC_EDIT_VOB), CB_GETCURSEL, 0, 0));
    CDVDSource* dvd = m_Options.dvdSource;
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (selected < 0 || !dvd || selected >= dvd->vobfiles.GetSize())
        return;
    dvd->selectedvob = selected;
    m_Options.file = dvd->vobfiles[selected];
    UpdatePreview();
}

void dlgArchiveTrackEdit::OnDestroy()
{
    // Unloads while the dialog's windows still exist; the player object itself lives on until the
    // destructor.
    if (m_pPlayer)
        m_pPlayer->Unload();
    CDialog::OnDestroy();
}

int dlgArchiveTrackEdit::FieldNumber(int id) const
{
    HWND field = Item(id);
    if (!field)
        return 1;
    char text[32] = {};
    ::GetWindowTextA(field, text, sizeof(text));
    // Text that is no number gives 0, which Execute ignores; a missing field gives 1.
    return std::atoi(text);
}

BOOL dlgArchiveTrackEdit::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // OK, Cancel and the VOB box keep the normal dialog routing, as do calls with handlerInfo,
    // which only ask who would handle the command. Chapters are stored before the base class sees
    // OK, because that ends the dialog.
    if (id == IDOK || id == IDCANCEL || id == IDC_EDIT_VOB || handlerInfo) {
        if (id == IDOK && code == 0 && !handlerInfo)
            StoreChapters();
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    }
    CCmdUI update;
    // Calls without extra get a local CCmdUI, so the player and the update branch below have one
    // to work on. It lives only as long as this call.
    if (!extra) {
        update.m_nID = id;
        update.m_pOther = GetDlgItem(static_cast<int>(id));
        extra = &update;
    }
    if (m_pPlayer)
        m_pPlayer->OnCmdMsg(id, code, extra, nullptr);
    if (code == CN_UPDATE_COMMAND_UI) {
        CCmdUI* state = static_cast<CCmdUI*>(extra);
        state->Enable(TRUE);
        HWND control = state->m_pOther ? state->m_pOther->GetSafeHwnd() : nullptr;
        // A field with the focus is not written to, or the refresh would disturb the user's
        // typing.
        const bool focused = control && ::GetFocus() == control;
        if (id == IDC_EDIT_TITLE && !focused)
            state->SetText(m_Options.title);
        else if (id == IDC_EDIT_BITMAP_FILE && !focused)
            state->SetText(m_Options.thumbFilename);
        else if (id == IDC_EDIT_OTHER_BITMAP)
            state->SetCheck(m_Options.useBitmap ? 1 : 0);
        return TRUE;
    }
    // Codes outside 0 to 0x8000 are answered without any action; clicks (0) and EN_CHANGE (0x0300)
    // pass.
    if (code < 0 || code > 0x8000)
        return TRUE;
    DbgLog((LOG_TRACE, 4, "ACTION %d", id));
    Execute(id, code);
    if (m_hWnd)
        UpdateDialogControls(this, FALSE);
    return TRUE;
}

void dlgArchiveTrackEdit::Execute(UINT id, int code)
{
    // Takes the text only when the change comes from the field that has the focus. Filling a field
    // from the program raises EN_CHANGE too and must not be read back as typing.
    auto focusedText = [this, id, code](CString& out) {
        HWND focus = ::GetFocus();
        if (code != EN_CHANGE || !focus || focus != Item(static_cast<int>(id)))
            return false;
        char text[1024] = {};
        ::GetWindowTextA(focus, text, sizeof(text));
        out = text;
        return true;
    };
    // Read once before the switch, so the stored position and the text shown for it agree; 0
    // without a player.
    const LONGLONG position = m_pPlayer ? m_pPlayer->GetCurrentPosition() : 0;
    switch (id) {
    case IDC_EDIT_SELECT_THUMB:
        m_Options.thumbTime = position;
        // The grabbed picture becomes the editor's own and replaces the one before.
        SetThumbnail(GrabPicture());
        break;
    case IDC_EDIT_SET_CHAPTER: {
        m_Options.thumbTime = position;
        char text[64] = {};
        ::GetDlgItemTextA(m_hWnd, IDC_EDIT_POSITION, text, sizeof(text));
        ::SendMessageA(Item(IDC_EDIT_CHAPTERS), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        break;
    }
    case IDC_EDIT_SET_START:
        m_Options.startPos = position;
        ::SetDlgItemTextA(m_hWnd, IDC_EDIT_START_TEXT, FormatMediaTime(position));
        break;
    case IDC_EDIT_SET_STOP:
        m_Options.stopPos = position;
        ::SetDlgItemTextA(m_hWnd, IDC_EDIT_STOP_TEXT, FormatMediaTime(position));
        break;
    case IDC_EDIT_TITLE:
        focusedText(m_Options.title);
        break;
    case IDC_EDIT_BITMAP_FILE:
        // The name is stored even when the later tests fail. The preview waits until it names an
        // existing file, so a half-typed path loads nothing.
        if (focusedText(m_Options.thumbFilename) && m_Options.useBitmap && nFilePath(m_Options.thumbFilename).IsFile())
            UpdatePreview();
        break;
    case IDC_EDIT_BITMAP_BROWSE:
        if (const char* chosen = FileDialog(IDS_FILTER_BITMAPS, true, nullptr)) {
            m_Options.useBitmap = true;
            m_Options.thumbFilename = chosen;
            UpdatePreview();
        }
        break;
    case IDC_EDIT_OTHER_BITMAP:
        m_Options.useBitmap = !m_Options.useBitmap;
        UpdatePreview();
        break;
    case IDC_EDIT_CLEAR_CHAPTERS:
        FillChapters({0});
        break;
    case IDC_EDIT_SET_COUNT:
    case IDC_EDIT_SET_SPACING: {
        const bool spacing = id == IDC_EDIT_SET_SPACING;
        int n = FieldNumber(spacing ? IDC_EDIT_CHAPTER_SECONDS : IDC_EDIT_CHAPTER_COUNT);
        if (n <= 0)
            break;
        // The player's duration divided by 100000 is used as hundredths: 600000000 becomes 6000,
        // one minute. When that gives nothing, the source's length in seconds serves instead,
        // widened before the multiplication so it can't overflow an int.
        long long length = m_pPlayer ? m_pPlayer->GetDuration() / 100000 : 0;
        if (length < 1)
            length = m_Options.dvdSource ? static_cast<long long>(m_Options.dvdSource->lengthinseconds) * 100 : 0;
        FillChapters(GenerateChapters(length, n, spacing));
        break;
    }
    default:
        break;
    }
}

LRESULT dlgArchiveTrackEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND && m_Dc.GetDC()) {
        // The base class erases first, so the copy of the buffer ends on top.
        LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        nRect area(Item(IDC_EDIT_PREVIEW), 1);
        ::BitBlt(reinterpret_cast<HDC>(wParam), area.left, area.top, m_PreviewSize.cx, m_PreviewSize.cy, m_Dc.GetDC(),
                 0, 0, SRCCOPY);
        (void)result;
        return TRUE;
    }
    if (message == WM_PAINT && m_Options.useBitmap && m_Options.thumbnail && m_Dc.GetDC()) {
        // The still is drawn into the buffer first and copied from there, so later erases show it
        // as well. ValidateRect then takes its place out of the update region, and the base
        // class's painting leaves it alone.
        m_Options.thumbnail->Draw(m_Dc.GetDC(), 0, 0, m_PreviewSize.cx, m_PreviewSize.cy, 1, nullptr);
        nRect area(Item(IDC_EDIT_PREVIEW), 1);
        HDC dc = ::GetDC(m_hWnd);
        ::BitBlt(dc, area.left, area.top, m_PreviewSize.cx, m_PreviewSize.cy, m_Dc.GetDC(), 0, 0, SRCCOPY);
        ::ReleaseDC(m_hWnd, dc);
        ::ValidateRect(m_hWnd, &area);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
