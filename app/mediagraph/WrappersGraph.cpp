/*
 * Carries out the graph-level calls that need more than a plain forward: adding and finding
 * filters, reading state, seeking by position or fraction, taking events, and reading volume and
 * video size. Methods that use m_pHeld directly test IsValid() first. The plain getters turn a
 * failure into a neutral value such as 0, while AddSourceFilter hands its failures to CheckResult.
 */
#include "WrappersGraph.h"

#include "GraphEnumeration.h"
#include "GraphUtilities.h"
#include "WrappersFilter.h"

namespace DirectShow {

// ---- iGraphBuilder ---------------------------------------------------------------

iBaseFilter iGraphBuilder::AddSourceFilter(const char* fileName, const char* filterName)
{
    iBaseFilter filter;
    if (!IsValid())
        return filter;
    if (!fileName) {
        // The graph manager would follow a null file name.
        CheckResult(E_POINTER);
        return filter;
    }
    AnsiBstr file(fileName);
    AnsiBstr name(filterName ? filterName : fileName);
    IBaseFilter* source = nullptr;
    HRESULT hr = m_pHeld->AddSourceFilter(file, name, &source);
    // Success without a filter counts as a failure too and is passed on as E_FAIL.
    if (SUCCEEDED(hr) && source)
        *filter.HeldAddress() = source;  // the reference the call handed out
    else
        CheckResult(FAILED(hr) ? hr : E_FAIL);
    return filter;
}

IBaseFilter* iGraphBuilder::FindFilterInterface(REFIID riid)
{
    if (!IsValid())
        return nullptr;
    IBaseFilter* found = nullptr;
    ForEachFilter(m_pHeld, [&](iBaseFilter& filter) {
        void* answer = nullptr;
        if (filter.GetInterface(riid, &answer)) {
            // Only the fact that the filter answers matters, so the reference from the query is
            // given back at once.
            static_cast<IUnknown*>(answer)->Release();
            found = filter.GetHeld();  // the graph keeps the filter alive
        }
        // True goes on to the next filter; false ends the walk at the first match.
        return found == nullptr;
    });
    return found;
}

// ---- iMediaControl ---------------------------------------------------------------

long iMediaControl::GetState(long timeoutMs)
{
    if (!IsValid())
        return -1;
    // Preset so that a call that reports nothing reads as stopped. The HRESULT is not looked at,
    // so a state still in transition when timeoutMs runs out is returned like a settled one.
    OAFilterState state = State_Stopped;
    m_pHeld->GetState(timeoutMs, &state);
    return static_cast<long>(state);
}

// ---- iMediaSeeking ---------------------------------------------------------------

DWORD iMediaSeeking::GetCapabilities()
{
    DWORD capabilities = 0;
    if (!IsValid() || FAILED(m_pHeld->GetCapabilities(&capabilities)))
        return 0;
    return capabilities;
}

LONGLONG iMediaSeeking::GetDuration()
{
    LONGLONG duration = 0;
    if (!IsValid() || FAILED(m_pHeld->GetDuration(&duration)))
        return 0;
    return duration;
}

LONGLONG iMediaSeeking::GetCurrentPosition()
{
    LONGLONG position = 0;
    if (!IsValid() || FAILED(m_pHeld->GetCurrentPosition(&position)))
        return 0;
    return position;
}

double iMediaSeeking::GetPositionFraction()
{
    LONGLONG position = GetCurrentPosition();
    LONGLONG duration = GetDuration();
    // Keeps a zero duration out of the division; position 25 of 100 gives 0.25.
    if (position == 0 || duration == 0)
        return 0.0;
    return static_cast<double>(position) / static_cast<double>(duration);
}

bool iMediaSeeking::SetPositions(LONGLONG position, DWORD flags)
{
    return Call([&](IMediaSeeking* p) {
        // The interface takes a pointer and may write through it, depending on the flags, so it
        // gets a local copy.
        LONGLONG current = position;
        return p->SetPositions(&current, flags, nullptr, AM_SEEKING_NoPositioning);
    });
}

bool iMediaSeeking::SetPositionFraction(double fraction)
{
    if (!IsValid())
        return false;
    // A duration of 600 and a fraction of 0.25 give 150, in the current time format; the cast
    // drops any remainder. A failed duration query counts as 0, which makes the target the start.
    LONGLONG target = static_cast<LONGLONG>(static_cast<double>(GetDuration()) * fraction);
    SetPositions(target, AM_SEEKING_AbsolutePositioning);
    return true;
}

void iMediaSeeking::GetTimeFormats(bool formats[6])
{
    if (!IsValid())
        return;
    const GUID* kFormats[6] = {&TIME_FORMAT_NONE,  &TIME_FORMAT_FRAME, &TIME_FORMAT_SAMPLE,
                               &TIME_FORMAT_FIELD, &TIME_FORMAT_BYTE,  &TIME_FORMAT_MEDIA_TIME};
    // An unsupported format answers S_FALSE, which SUCCEEDED would accept, hence the comparison
    // with S_OK.
    for (int i = 0; i < 6; ++i)
        formats[i] = m_pHeld->IsFormatSupported(kFormats[i]) == S_OK;
}

// ---- iMediaEventEx ---------------------------------------------------------------

bool iMediaEventEx::GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs)
{
    long ev = 0;
    LONG_PTR p1 = 0, p2 = 0;
    bool taken = false;
    m_EventLock.Lock();
    // The query happens under the lock too, so an owner that polls without
    // a notify window gets its events, and a wrapper being released (its
    // owner already cleared) is never asked.
    if (IsValid() && m_pHeld->GetEvent(&ev, &p1, &p2, timeoutMs) == S_OK) {
        // Each event taken must be freed once. A string or interface behind p1 or p2 may be gone
        // afterwards, so callers must not dereference them.
        m_pHeld->FreeEventParams(ev, p1, p2);
        taken = true;
    }
    m_EventLock.Unlock();
    if (code)
        *code = taken ? ev : 0;
    if (param1)
        *param1 = taken ? p1 : 0;
    if (param2)
        *param2 = taken ? p2 : 0;
    return taken;
}

// ---- iBasicAudio, iBasicVideo2 ---------------------------------------------------

long iBasicAudio::get_Volume()
{
    long volume = 0;
    // 0 is also full volume, so the caller cannot tell a failure from it.
    if (!IsValid() || FAILED(m_pHeld->get_Volume(&volume)))
        return 0;
    return volume;
}

SIZE iBasicVideo2::GetVideoSize()
{
    SIZE size = {0, 0};
    long width = 0, height = 0;
    // The size is filled only after success, so a failed call leaves 0 × 0.
    if (IsValid() && SUCCEEDED(m_pHeld->GetVideoSize(&width, &height))) {
        size.cx = width;
        size.cy = height;
    }
    return size;
}

}  // namespace DirectShow
