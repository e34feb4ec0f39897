/*
 * Shows the title sets of a DVD in dependent lists of titles, program chains, audio and subtitle
 * streams, and turns the user's marks into settings of a CDVDSource. The caller fills m_Titles,
 * m_pSource and m_OutputFormat before DoModal. Choosing a title refills the three other lists,
 * choosing a chain the two stream lists, whose rows carry their stream index as item data. OnOK
 * gathers the marks and copy flags into an IfoChoice, which StoreIfoChoice checks and writes to
 * the source.
 */
#include "IfoDlg.h"

#include <shlwapi.h>

#include <cctype>
#include <cstdio>

#include "CDVDSource.h"
#include "DiscProjectEditorsResource.h"
#include "LanguageTable.h"
#include "TranslateText.h"

namespace {

CString LanguageName(char first, char second, const char* fallback)
{
    const char code[3] = {first, second, 0};
    CString name;
    GetLanguageName(name, code);
    return name.IsEmpty() ? CString(fallback) : name;
}

CString Number(const char* format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// Returns a literal or other itself, so the caller's buffer must outlive the use of the result.
// Only an unlisted mode writes to it: 5 gives "reserved(5)".
const char* CodingText(int coding, char* other, size_t size)
{
    switch (coding) {
    case 0:
        return "AC3";
    case 2:
        return "MPEG";
    case 3:
        return "MPEG/Ext";
    case 4:
        return "PCM";
    case 6:
        return "DTS";
    case 7:
        return "SDDS";
    default:
        std::snprintf(other, size, "reserved(%d)", coding);
        return other;
    }
}

// With no title sets, or a set without chains, even position 0 is refused, so the dialog can pass
// its default of 0 without a check of its own.
bool ValidPgc(const std::vector<DvdTitleInfo>& titles, int t, int p)
{
    return t >= 0 && t < static_cast<int>(titles.size()) && p >= 0 &&
           p < static_cast<int>(titles[static_cast<size_t>(t)].pgcs.size());
}

// The audio attribute of the pair's audio index, or null past the table.
const DvdTitleInfo::Audio* PairAudio(const DvdTitleInfo& title, const std::pair<int, int>& pair)
{
    if (pair.first < 0 || pair.first >= static_cast<int>(title.audio.size()))
        return nullptr;
    return &title.audio[static_cast<size_t>(pair.first)];
}

}  // namespace

CString IfoTitleText(int position)
{
    CString text;
    text.Format("Title %02d \t VTS_%02d_0.IFO", position + 1, position + 1);
    return text;
}

CString IfoPgcTimeText(const DvdTitleInfo::Pgc& pgc)
{
    CString text;
    text.Format("%02d:%02d:%02d.%02d", pgc.hours, pgc.minutes, pgc.seconds, pgc.frames);
    // Keeps the division below from dividing by zero when the rate is 0.
    const int rate = pgc.frameRate > 0 ? pgc.frameRate : 1;
    // A length of 0:01:02 and 12 frames at 25 gives 480 + 2000 + 60000 = 62480. Multiplying the
    // frames by 1000 before the integer division keeps their fraction of a second.
    DWORD ms = static_cast<DWORD>(pgc.frames * 1000 / rate + pgc.seconds * 1000 + pgc.minutes * 60000 +
                                  pgc.hours * 3600000);
    char spoken[64] = {};
    ::StrFromTimeIntervalA(spoken, sizeof(spoken), ms, 20);
    // A text of three characters or fewer is left out; the zeroed buffer makes that hold also when
    // the call writes nothing.
    if (std::strlen(spoken) > 3)
        text += spoken;
    return text;
}

CString IfoPgcText(const DvdTitleInfo& title, int pgc)
{
    const DvdTitleInfo::Pgc& p = title.pgcs[static_cast<size_t>(pgc)];
    const char* aspect = title.aspectRatio == 0 ? " 4:3" : title.aspectRatio == 3 ? "16:9" : " ";
    CString text;
    text.Format("Pgc%02d   %d Hz  %dx%d %s, ", pgc + 1, p.frameRate, title.width, title.height, aspect);
    return text + IfoPgcTimeText(p);
}

CString IfoAudioText(const DvdTitleInfo::Audio& audio)
{
    char other[32];
    CString text;
    // The rate is cut to whole kHz: 48000 shows as 48, 44100 as 44.
    text.Format("%s,  %d kHz, %d Kan\xe4le   ", CodingText(audio.codingMode, other, sizeof(other)),
                audio.sampleRate / 1000, audio.channels);
    return text + LanguageName(audio.language[0], audio.language[1], "Audio");
}

CString IfoSubtitleText(int position, const std::pair<char, char>& language)
{
    return Number("%d ", position) + LanguageName(language.first, language.second, "NN");
}

// Changes the caller's characters in place, each on its own. The casts are needed because isalpha
// is undefined for negative values, which a plain char above 127 can have.
void BlankLanguage(char& first, char& second)
{
    if (!std::isalpha(static_cast<unsigned char>(first)))
        first = ' ';
    if (!std::isalpha(static_cast<unsigned char>(second)))
        second = ' ';
}

int PgcLengthSeconds(const DvdTitleInfo::Pgc& pgc)
{
    int seconds = pgc.hours * 3600 + pgc.minutes * 60 + pgc.seconds;
    // Rounds up only above half a second: 13 frames at 25 (0.52) add one, 12 at 25 or 15 at 30 do
    // not. Without a rate the frames are dropped.
    if (pgc.frameRate > 0 && static_cast<double>(pgc.frames) / pgc.frameRate > 0.5)
        ++seconds;
    return seconds;
}

// Returns false with nothing written when the source is null or the title or chain is out of
// range. Stream positions are checked one by one instead: a bad one is skipped and the rest still
// count.
bool StoreIfoChoice(const std::vector<DvdTitleInfo>& titles, const IfoChoice& choice, CDVDSource* source)
{
    if (!source || !ValidPgc(titles, choice.title, choice.pgc))
        return false;
    const DvdTitleInfo& title = titles[static_cast<size_t>(choice.title)];
    const DvdTitleInfo::Pgc& pgc = title.pgcs[static_cast<size_t>(choice.pgc)];
    // Titles are stored from 1, matching the number in the VTS file name, while the chain stays an
    // index from 0.
    source->title = choice.title + 1;
    source->pgc = choice.pgc;
    source->aspectcode = title.aspectRatio;
    source->useQuickCopy = choice.quickCopy;
    source->useRequantDVD = choice.shrink;
    source->useCopyPgc = choice.copyPgc;
    for (int i : choice.audioPairs) {
        if (i < 0 || i >= static_cast<int>(pgc.audioStreams.size()))
            continue;
        // Both halves index title.audio. For the pair (0, 1) the type comes from entry 0 and the
        // language name from entry 1. A second index out of range leaves the name at "Audio", a
        // first one out of range drops the track.
        const std::pair<int, int>& pair = pgc.audioStreams[static_cast<size_t>(i)];
        const DvdTitleInfo::Audio* coding = PairAudio(title, pair);
        if (!coding)
            continue;
        // The name is the stream's, the coding the attribute entry's.
        CString name = "Audio";
        if (pair.second >= 0 && pair.second < static_cast<int>(title.audio.size())) {
            const DvdTitleInfo::Audio& named = title.audio[static_cast<size_t>(pair.second)];
            name = LanguageName(named.language[0], named.language[1], "Audio");
        }
        int type = CDVDAudioSource::TypeOther;
        switch (coding->codingMode) {
        case 0:
            name += " AC3";
            type = CDVDAudioSource::TypeAC3;
            break;
        case 2:
            name += " MPEG-Audio";
            type = CDVDAudioSource::TypeMPEG;
            break;
        case 4:
            name += " PCM";
            type = CDVDAudioSource::TypePCM;
            break;
        case 6:
            name += " DTS";
            type = CDVDAudioSource::TypeDTS;
            break;
        case 7:
            name += " SDDS";
            type = CDVDAudioSource::TypeSDDS;
            break;
        default:
            break;
        }
        CDVDAudioSource* track = source->AddAudioTrack();
        track->streamindex = i;
        track->displayname = name;
        track->type = type;
    }
    // A subtitle needs both a stream in the chain and a language entry in the title, the same
    // limit FillSubtitleList uses for its rows.
    for (int j : choice.subtitles)
        if (j >= 0 && j < static_cast<int>(pgc.subpictureStreams.size()) &&
            j < static_cast<int>(title.subpictureLanguages.size()))
            source->subpicturestreams.Add(j);
    source->lengthinseconds = PgcLengthSeconds(pgc);
    return true;
}

// ---- the dialog ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(IfoDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_IFO_TITLES, OnTitleSelChange)
    ON_LBN_DBLCLK(IDC_IFO_TITLES, OnTitleDoubleClick)
    ON_LBN_SELCHANGE(IDC_IFO_PGCS, OnPgcSelChange)
    ON_LBN_SELCHANGE(IDC_IFO_AUDIO, OnStreamSelChange)
    ON_LBN_SELCHANGE(IDC_IFO_SUBTITLES, OnStreamSelChange)
    ON_CBN_SELCHANGE(IDC_IFO_COPY_MODE, OnCopyModeChange)
END_MESSAGE_MAP()

IfoDlg::IfoDlg() : CDialog(IDD_IFO, nullptr)
{
}

int IfoDlg::Selection(int id) const
{
    // LB_GETCURSEL gives -1 without a selection. That becomes 0 even for an empty list, so users
    // of the result must still check the range.
    int selected = static_cast<int>(::SendMessageA(Item(id), LB_GETCURSEL, 0, 0));
    return selected < 0 ? 0 : selected;
}

void IfoDlg::FillTitleList()
{
    HWND list = Item(IDC_IFO_TITLES);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < m_Titles.size(); ++i)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(IfoTitleText(int(i)))));
}

void IfoDlg::FillPgcList(int title)
{
    HWND list = Item(IDC_IFO_PGCS);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (title < 0 || title >= static_cast<int>(m_Titles.size()))
        return;
    const DvdTitleInfo& info = m_Titles[static_cast<size_t>(title)];
    for (size_t p = 0; p < info.pgcs.size(); ++p)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(IfoPgcText(info, int(p)))));
}

void IfoDlg::FillAudioList(int title, int pgc)
{
    HWND list = Item(IDC_IFO_AUDIO);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (!ValidPgc(m_Titles, title, pgc))
        return;
    // Not const, because BlankLanguage alters the codes inside m_Titles; the names StoreIfoChoice
    // forms later are looked up from the blanked codes.
    DvdTitleInfo& info = m_Titles[static_cast<size_t>(title)];
    const DvdTitleInfo::Pgc& p = info.pgcs[static_cast<size_t>(pgc)];
    for (size_t i = 0; i < p.audioStreams.size(); ++i) {
        if (p.audioStreams[i].first < 0 || p.audioStreams[i].first >= static_cast<int>(info.audio.size()))
            continue;  // an entry the attribute table does not have
        DvdTitleInfo::Audio& audio = info.audio[static_cast<size_t>(p.audioStreams[i].first)];
        BlankLanguage(audio.language[0], audio.language[1]);
        if (p.audioStreams[i].second >= 0 && p.audioStreams[i].second < static_cast<int>(info.audio.size())) {
            DvdTitleInfo::Audio& named = info.audio[static_cast<size_t>(p.audioStreams[i].second)];
            BlankLanguage(named.language[0], named.language[1]);
        }
        // Skipped entries make row and stream index differ: without stream 0, stream 1 sits in row
        // 0. The index is therefore attached to the row as item data, where OnOK picks it up.
        int row = static_cast<int>(::SendMessageA(list, LB_ADDSTRING, 0,
                                                  reinterpret_cast<LPARAM>(static_cast<const char*>(IfoAudioText(audio)))));
        ::SendMessageA(list, LB_SETITEMDATA, row, static_cast<LPARAM>(i));
    }
}

void IfoDlg::FillSubtitleList(int title, int pgc)
{
    HWND list = Item(IDC_IFO_SUBTITLES);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (!ValidPgc(m_Titles, title, pgc))
        return;
    DvdTitleInfo& info = m_Titles[static_cast<size_t>(title)];
    const size_t available = info.pgcs[static_cast<size_t>(pgc)].subpictureStreams.size();
    // Stops at the shorter list: three streams with two languages give two rows.
    for (size_t j = 0; j < available && j < info.subpictureLanguages.size(); ++j) {
        std::pair<char, char>& language = info.subpictureLanguages[j];
        BlankLanguage(language.first, language.second);
        int row = static_cast<int>(::SendMessageA(
            list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(IfoSubtitleText(int(j), language)))));
        ::SendMessageA(list, LB_SETITEMDATA, row, static_cast<LPARAM>(j));
    }
}

BOOL IfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillTitleList();
    // Filled by hand for position 0, because a selection set by message sends no LBN_SELCHANGE and
    // the handlers would not run.
    FillPgcList(0);
    FillAudioList(0, 0);
    FillSubtitleList(0, 0);
    ::SendMessageA(Item(IDC_IFO_TITLES), LB_SETCURSEL, 0, 0);
    ::SendMessageA(Item(IDC_IFO_PGCS), LB_SETCURSEL, 0, 0);
    HWND modes = Item(IDC_IFO_COPY_MODE);
    // The order must match the indexes OnCopyModeChange tests: 1 quick copy, 2 chain copy, 3
    // shrink. Index 0 sets no flag.
    const struct {
        UINT id;
        const char* text;
    } entries[] = {{IDS_COPY_RECOMPRESS, "Recompress Program Chain"},
                   {IDS_COPY_QUICK, "Quick Copy Program Chain"},
                   {IDS_COPY_PGC, "1:1 Copy Program Chain / Split if needed"},
                   {IDS_COPY_SHRINK, "Shrink DVD to Destination Size"}};
    for (const auto& entry : entries) {
        CString text = TranslateText(entry.id);
        ::SendMessageA(modes, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(text.IsEmpty() ? entry.text : static_cast<const char*>(text)));
    }
    ::SendMessageA(modes, CB_SETCURSEL, 0, 0);
    return TRUE;
}

void IfoDlg::OnTitleSelChange()
{
    int t = Selection(IDC_IFO_TITLES);
    // A new title starts at its first chain, so the streams are filled for chain 0 before that row
    // is selected.
    FillPgcList(t);
    FillAudioList(t, 0);
    FillSubtitleList(t, 0);
    ::SendMessageA(Item(IDC_IFO_PGCS), LB_SETCURSEL, 0, 0);
}

void IfoDlg::OnPgcSelChange()
{
    int t = Selection(IDC_IFO_TITLES);
    int p = Selection(IDC_IFO_PGCS);
    // Refilling drops the user's stream marks; afterwards the first audio row is marked again, but
    // no subtitle.
    FillAudioList(t, p);
    FillSubtitleList(t, p);
    ::SendMessageA(Item(IDC_IFO_AUDIO), LB_SETSEL, TRUE, 0);
}

// Index -1 makes LB_SETSEL act on all rows. The message sends no LBN_SELCHANGE, so
// OnStreamSelChange is not entered from here.
void IfoDlg::SelectAllStreams(bool select)
{
    ::SendMessageA(Item(IDC_IFO_AUDIO), LB_SETSEL, select ? TRUE : FALSE, -1);
    ::SendMessageA(Item(IDC_IFO_SUBTITLES), LB_SETSEL, select ? TRUE : FALSE, -1);
}

void IfoDlg::OnCopyModeChange()
{
    int mode = static_cast<int>(::SendMessageA(Item(IDC_IFO_COPY_MODE), CB_GETCURSEL, 0, 0));
    if (mode < 0)
        return;
    // Cleared first, so that at most one of the three flags is set afterwards.
    m_QuickCopy = m_Shrink = m_CopyPgc = 0;
    if (mode == 1) {
        m_QuickCopy = 1;
        SelectAllStreams(true);
    } else if (mode == 2) {
        m_CopyPgc = 1;
    } else if (mode == 3) {
        m_Shrink = 1;
        SelectAllStreams(true);
    }
}

// During quick copy a changed mark is undone: the flag is cleared so that OnQuickCopy toggles it
// back to 1 and marks all streams again. When the output format rules quick copy out, the flag
// stays 0 and the marks stay as the user left them.
void IfoDlg::OnStreamSelChange()
{
    if (!m_QuickCopy)
        return;
    m_QuickCopy = 0;
    OnQuickCopy();
}

void IfoDlg::OnQuickCopy()
{
    // A negative format passes as well as 83; other values turn quick copy off with a message.
    if (m_OutputFormat >= 0 && m_OutputFormat != 83) {
        m_QuickCopy = 0;
        ::MessageBoxA(m_hWnd, "QuickCopy nur m\xf6glich bei DVD nach DVD - Kopie", "", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_QuickCopy = !m_QuickCopy;
    SelectAllStreams(m_QuickCopy != 0);
}

void IfoDlg::OnTitleDoubleClick()
{
    OnOK();
}

void IfoDlg::OnOK()
{
    IfoChoice choice;
    choice.title = Selection(IDC_IFO_TITLES);
    choice.pgc = Selection(IDC_IFO_PGCS);
    choice.quickCopy = m_QuickCopy != 0;
    choice.shrink = m_Shrink != 0;
    choice.copyPgc = m_CopyPgc != 0;
    const struct {
        int id;
        std::vector<int>* out;
    } lists[] = {{IDC_IFO_AUDIO, &choice.audioPairs}, {IDC_IFO_SUBTITLES, &choice.subtitles}};
    for (const auto& list : lists) {
        HWND box = Item(list.id);
        // Item data is collected, not row numbers, since StoreIfoChoice expects stream indexes. An
        // error count of -1 skips the loop.
        int count = static_cast<int>(::SendMessageA(box, LB_GETCOUNT, 0, 0));
        for (int row = 0; row < count; ++row)
            if (::SendMessageA(box, LB_GETSEL, row, 0) > 0)
                list.out->push_back(static_cast<int>(::SendMessageA(box, LB_GETITEMDATA, row, 0)));
    }
    // A title set without program chains has nothing to convert: the
    // dialog stays open.
    if (!StoreIfoChoice(m_Titles, choice, m_pSource)) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Reached only after the source has been written, so IDOK tells the caller that its title and
    // streams are set.
    EndDialog(IDOK);
}
