// IAMStreamSelect of the MPEG splitter: the streams of the three lists,
// numbered video first, then audio, then subtitle; enabling one moves its
// kind's pin to it and, in a transport stream, the other pins to the
// streams of the same program.
#include "MpegDemuxFilter.h"

#include <strsafe.h>

// Maps the flat index to a list by adding up the counts of the lists before it. With one video,
// two audio and one subtitle stream, index 2 is past the video range, falls in the audio range 1
// to 2 and gives position 1 of that list. A negative index, one past the last stream or a missing
// parser gives S_FALSE and leaves the outputs untouched.
HRESULT MpegDemuxFilter::FindStream(LONG index, MpegStreamKind& kind, MpegStreamEntry& entry)
{
    if (!parser || index < 0)
        return S_FALSE;
    // Held over the whole walk, so that the counts, the base and the list position belong to one
    // state of the lists.
    CComCritSecLock<CComAutoCriticalSection> lock(parser->StreamLock());
    size_t base = 0;
    for (int k = 0; k < kMpegStreamKindCount; ++k) {
        const CAtlList<MpegStreamEntry>& list = parser->Streams(static_cast<MpegStreamKind>(k));
        const size_t count = list.GetCount();
        if (static_cast<size_t>(index) >= base && static_cast<size_t>(index) < base + count) {
            const POSITION pos = list.FindIndex(static_cast<size_t>(index) - base);
            if (!pos)
                return E_UNEXPECTED;
            kind = static_cast<MpegStreamKind>(k);
            entry.mt = list.GetAt(pos).mt;
            entry.pid = list.GetAt(pos).pid;
            entry.pesId = list.GetAt(pos).pesId;
            entry.subId = list.GetAt(pos).subId;
            return S_OK;
        }
        base += count;
    }
    return S_FALSE;
}

// GetStream ends the loop by returning false past the last entry. After a false result entry holds
// whatever was copied last, so it must be used only after true.
bool MpegDemuxFilter::FirstEntryWithPin(MpegStreamKind kind, MpegStreamEntry& entry)
{
    for (size_t i = 0; parser->GetStream(kind, i, entry); ++i)
        if (FindOutputPin(StreamTrackId(entry)))
            return true;
    return false;
}

STDMETHODIMP MpegDemuxFilter::Count(DWORD* pcStreams)
{
    if (!pcStreams)
        return E_POINTER;
    *pcStreams = 0;
    if (!parser)
        return S_OK;
    for (int k = 0; k < kMpegStreamKindCount; ++k)
        *pcStreams += static_cast<DWORD>(parser->GetStreamCount(static_cast<MpegStreamKind>(k)));
    return S_OK;
}

STDMETHODIMP MpegDemuxFilter::Info(LONG lIndex, AM_MEDIA_TYPE** ppmt, DWORD* pdwFlags, LCID* plcid, DWORD* pdwGroup,
                                   WCHAR** ppszName, IUnknown** ppObject, IUnknown** ppUnk)
{
    MpegStreamKind kind = MpegStreamKind::Video;
    MpegStreamEntry entry;
    const HRESULT found = FindStream(lIndex, kind, entry);
    if (found == E_UNEXPECTED)
        return E_UNEXPECTED;
    if (found != S_OK)
        return S_OK;

    if (ppszName) {
        *ppszName = nullptr;
        constexpr size_t kNameChars = 64;
        WCHAR* name = static_cast<WCHAR*>(CoTaskMemAlloc(kNameChars * sizeof(WCHAR)));
        if (!name)
            return E_OUTOFMEMORY;
        // StringCchPrintfW cuts a longer text and still terminates it, so the fixed 64 characters
        // cannot be overrun. The caller releases the name with CoTaskMemFree.
        StringCchPrintfW(name, kNameChars, L"%ls (%04x,%02x,%02x)", PinName(kind), entry.pid, entry.pesId, entry.subId);
        *ppszName = name;
    }
    if (ppmt) {
        *ppmt = CreateMediaType(&entry.mt);
        if (!*ppmt) {
            // A failing call hands nothing out, so the name made above is released and its pointer
            // cleared first.
            if (ppszName) {
                CoTaskMemFree(*ppszName);
                *ppszName = nullptr;
            }
            return E_OUTOFMEMORY;
        }
    }
    if (pdwFlags)
        *pdwFlags = FindOutputPin(StreamTrackId(entry)) ? AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE : 0;
    if (plcid)
        *plcid = 0;
    if (pdwGroup)
        *pdwGroup = static_cast<DWORD>(kind);
    if (ppObject)
        *ppObject = nullptr;
    if (ppUnk)
        *ppUnk = nullptr;
    return S_OK;
}

STDMETHODIMP MpegDemuxFilter::Enable(LONG lIndex, DWORD dwFlags)
{
    // Flags without the ENABLE bit, 0 included, are refused before any pin is touched.
    if (!(dwFlags & AMSTREAMSELECTENABLE_ENABLE))
        return E_NOTIMPL;
    MpegStreamKind kind = MpegStreamKind::Video;
    MpegStreamEntry to;
    const HRESULT found = FindStream(lIndex, kind, to);
    if (found != S_OK)
        return found;
    MpegStreamEntry from;
    // The pin to move is found through the stream it carries now; without a pin of this kind there
    // is nothing to switch.
    if (!FirstEntryWithPin(kind, from))
        return S_FALSE;
    HRESULT hr = RebindOutputPin(StreamTrackId(from), StreamTrackId(to), &to.mt);
    if (FAILED(hr))
        return hr;

    // Outside transport streams (and for the empty sub-picture entry) there
    // is no program to follow.
    MpegProgram program;
    if (to.pid == 0 || !parser->FindProgramOfPid(to.pid, program))
        return S_OK;
    for (int m = 0; m < kMpegStreamKindCount; ++m) {
        const MpegStreamKind other = static_cast<MpegStreamKind>(m);
        if (other == kind)
            continue;
        MpegStreamEntry f;
        for (size_t i = 0; parser->GetStream(other, i, f); ++i) {
            const DWORD fTrack = StreamTrackId(f);
            if (!FindOutputPin(fTrack))
                continue;
            bool matched = false;
            MpegStreamEntry s;
            for (int p = 0; p < 16 && !matched; ++p) {
                if (!program.pids[p])
                    continue;
                // Testing matched before GetStream keeps the stream found in s when both loops
                // end; the other way round the next entry would overwrite it.
                for (size_t j = 0; !matched && parser->GetStream(other, j, s); ++j)
                    matched = s.pid == program.pids[p];
            }
            // A pin already on the chosen stream stays as it is, which also holds when this loop
            // meets a pin again that it has just moved to a later entry.
            if (matched && StreamTrackId(s) != fTrack)
                RebindOutputPin(fTrack, StreamTrackId(s), &s.mt);
        }
    }
    return S_OK;
}
