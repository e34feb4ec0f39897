/*
 * Builds and edits a DirectShow Editing Services timeline through COM. nAMTimeline creates the
 * groups, iAMTimelineComp::AddTrack puts a track into a group, and nAMTimelineTrack fills the
 * track with sources and cuts ranges out of it. New nodes share one path: CreateEmptyNode gives a
 * reference, the node is set up where needed and handed to its parent, and the local reference is
 * dropped. Node pointers given to callers are therefore borrowed and last only as long as the
 * parent keeps the node. nRenderEngine stands apart and owns its engine outright.
 */
#include "nAMTimeline.h"

#include <vector>

#include "nMediaType.h"

#include <string>

namespace DES {

// Tests for exactly zero, so a negative side, such as a height of -480, counts as a real size.
bool IsSizeEmpty(const SIZE& size)
{
    return size.cx == 0 || size.cy == 0;
}

bool SetSize(SIZE& size, long cx, long cy)
{
    size.cx = cx;
    size.cy = cy;
    return IsSizeEmpty(size);
}

// Wrappers

IAMTimelineObj* iAMTimelineComp::AddTrack(IAMTimeline* timeline)
{
    if (!timeline || !IsValid())
        return nullptr;
    IAMTimelineObj* track = nullptr;
    if (!DirectShow::CheckResult(timeline->CreateEmptyNode(&track, static_cast<TIMELINE_MAJOR_TYPE>(kNodeTrack))) ||
        !track)
        return nullptr;
    // Priority 0 puts the track ahead of those already there. The pointer returned below carries
    // no reference for the caller, who must not release it.
    const bool ok = Call([&](IAMTimelineComp* p) { return p->VTrackInsBefore(track, 0); });
    track->Release();  // the composition holds it now, or it goes
    return ok ? track : nullptr;
}

bool iAMTimelineGroup::SetSmartRecompressFormat(AM_MEDIA_TYPE* type)
{
    if (!type)
        return false;
    // The interface declares a LONG pointer but expects a record: a format id, 0 here, followed
    // directly by the media type, so the order of the two members matters. The type is copied as a
    // plain struct; its format block still belongs to the caller and must live through the call.
    struct {
        LONG id;
        AM_MEDIA_TYPE mt;
    } record = {0, *type};
    return Call([&](IAMTimelineGroup* p) { return p->SetSmartRecompressFormat(reinterpret_cast<LONG*>(&record)); });
}

bool iAMTimelineSrc::SetMediaName(const char* name)
{
    m_MediaName = name ? name : "";
    // The length -1 makes the count include the terminator, so "a.avi" gives 6. If the conversion
    // fails, n is 0: the buffer then has one zero character, the second call writes nothing and
    // the node gets an empty name.
    const int n = MultiByteToWideChar(CP_ACP, 0, m_MediaName, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, m_MediaName, -1, &wide[0], n);
    BSTR b = SysAllocString(wide.c_str());
    const bool ok = Call([&](IAMTimelineSrc* p) { return p->SetMediaName(b); });
    SysFreeString(b);
    return ok;
}

// Returns a borrowed pointer: the reference that the engine adds for the caller is dropped here.
// Code that needs the graph beyond the engine's life must add a reference of its own.
IGraphBuilder* iRenderEngine::GetFilterGraph()
{
    IGraphBuilder* graph = nullptr;
    if (!Call([&](IRenderEngine* p) { return p->GetFilterGraph(&graph); }) || !graph)
        return nullptr;
    graph->Release();  // the engine keeps it alive
    return graph;
}

IPin* iRenderEngine::GetGroupOutputPin(long group)
{
    IPin* pin = nullptr;
    if (!Call([&](IRenderEngine* p) { return p->GetGroupOutputPin(group, &pin); }) || !pin)
        return nullptr;
    pin->Release();  // the engine's filter keeps it alive
    return pin;
}

// Node holders

nAMTimelineGroup::nAMTimelineGroup(IUnknown* node) : m_Obj(node), m_Comp(node), m_Group(node) {}

nAMTimelineGroup::~nAMTimelineGroup()
{
    m_Obj.Release();
    m_Comp.Release();
    m_Group.Release();
}

// The three holders are views of one node through different interfaces, so they are attached
// together; with mixed nodes the format would go to one group and the tracks to another.
void nAMTimelineGroup::Attach(IUnknown* node)
{
    m_Obj.Attach(node);
    m_Comp.Attach(node);
    m_Group.Attach(node);
}

nAMTimelineTrack::nAMTimelineTrack(IUnknown* node) : m_Obj(node), m_Track(node), m_Comp(node) {}

nAMTimelineTrack::~nAMTimelineTrack()
{
    m_Obj.Release();
    m_Track.Release();
    m_Comp.Release();
}

void nAMTimelineTrack::Attach(IUnknown* node)
{
    m_Obj.Attach(node);
    m_Track.Attach(node);
    m_Comp.Attach(node);
}

nAMTimelineSrc::nAMTimelineSrc(IUnknown* node) : m_Obj(node), m_Src(node) {}

nAMTimelineSrc::~nAMTimelineSrc()
{
    m_Obj.Release();
    m_Src.Release();
}

void nAMTimelineSrc::Attach(IUnknown* node)
{
    m_Obj.Attach(node);
    m_Src.Attach(node);
}

long nAMTimelineTrack::GetSourceCount()
{
    LONG count = 0;
    if (!m_Track.IsValid() || FAILED(static_cast<IAMTimelineTrack*>(m_Track)->GetSourcesCount(&count)))
        return 0;
    return count;
}

IAMTimelineObj* nAMTimelineTrack::GetSource(long index)
{
    if (index < 0 || !m_Track.IsValid())
        return nullptr;
    // In the track's order, one source after the other: a walk by times
    // from one source's stop to the next start would pass over a source
    // that starts inside another.
    IAMTimelineTrack* track = m_Track;
    IAMTimelineObj* found = nullptr;
    // A null predecessor asks for the first source, so index 2 takes three steps. The reference on
    // the current source is dropped only after its successor has been fetched, since GetNextSrcEx
    // starts from it.
    for (long i = 0; i <= index; i++) {
        IAMTimelineObj* next = nullptr;
        const HRESULT hr = track->GetNextSrcEx(found, &next);
        if (found)
            found->Release();
        found = next;
        if (hr != S_OK || !found)
            return nullptr;
    }
    found->Release();  // the track holds it
    return found;
}

IAMTimelineObj* nAMTimelineTrack::AddSource(IAMTimeline* timeline, const char* file, MediaTimes* mediaTimes,
                                            MediaTimes* timelineTimes, int stretchMode)
{
    if (!timeline || !mediaTimes || !m_Track.IsValid())
        return nullptr;
    IAMTimelineObj* node = nullptr;
    if (!DirectShow::CheckResult(timeline->CreateEmptyNode(&node, static_cast<TIMELINE_MAJOR_TYPE>(kNodeSource))) ||
        !node)
        return nullptr;
    nAMTimelineSrc source(node);
    MediaTimes place;
    // Without usable timeline times the source is appended. If the last source stops at 5 s and
    // the media range is 3 s long, the new one is placed from 5 s to 8 s. The start must be set
    // before the length, because the stop is reckoned from it.
    if (!timelineTimes || timelineTimes->GetLength() <= 0) {
        const long count = GetSourceCount();
        if (count > 0) {
            iAMTimelineObj last(GetSource(count - 1));
            place.m_Start = last.GetStartStop().m_Stop;
        }
        place.SetLength(mediaTimes->GetLength());
    } else {
        place = *timelineTimes;
    }
    // The first step that fails ends the chain, and SrcAdd below runs only when all of them
    // succeeded, so the track never receives a half-described source.
    bool ok = source.m_Obj.SetStartStop(&place) && source.m_Src.SetMediaName(file) &&
              source.m_Src.SetMediaTimes(mediaTimes);
    if (ok && stretchMode != 0)
        ok = source.m_Src.SetStretchMode(stretchMode);
    if (ok)
        ok = DirectShow::CheckResult(static_cast<IAMTimelineTrack*>(m_Track)->SrcAdd(node));
    node->Release();  // the track holds it now, or it goes
    return ok ? node : nullptr;
}

bool nAMTimelineTrack::RemoveRange(MediaTimes* range)
{
    if (!range || !m_Track.IsValid())
        return false;
    IAMTimelineTrack* track = m_Track;
    // ZeroBetween blanks the range and splits a source that spans it: with a cut from 10 to 14, a
    // source from 8 to 20 leaves pieces at 8 to 10 and 14 to 20. It has to run before the walk, so
    // that the second piece is found and moved as well.
    if (!DirectShow::CheckResult(track->ZeroBetween(range->m_Start, range->m_Stop)))
        return false;
    // Cutting 10 to 14 gives a shift of 4: a source at 14 to 20 goes to 10 to 16, and one at 16 to
    // 18 goes to 12 to 14. Sources that start before 14 stay in place.
    const LONGLONG shift = range->GetLength();
    // Every source that starts at or after the range moves, overlapping
    // ones too: they are gathered before the first one moves, as a moved
    // source changes the track's order and a walk from one stop to the next
    // start would skip a source that starts inside another.
    std::vector<IAMTimelineObj*> later;
    IAMTimelineObj* last = nullptr;
    IAMTimelineObj* next = nullptr;
    while (track->GetNextSrcEx(last, &next) == S_OK && next) {
        if (last)
            last->Release();
        last = next;
        if (iAMTimelineObj(next).GetStartStop().m_Start >= range->m_Stop) {
            // The list needs its own reference, as the walk drops the one it got on its next step.
            // The loop that moves the sources gives it back.
            next->AddRef();
            later.push_back(next);
        }
        next = nullptr;
    }
    if (last)
        last->Release();
    // The earliest source moves first, into the gap left by the cut, and so makes room for the one
    // behind it.
    for (IAMTimelineObj* source : later) {
        iAMTimelineObj obj(source);
        MediaTimes t = obj.GetStartStop();
        MediaTimes moved(t.m_Start - shift, t.m_Stop - shift);
        obj.SetStartStop(&moved);
        obj.Release();
        source->Release();
    }
    return true;
}

// Timeline

nAMTimeline::~nAMTimeline()
{
    if (m_pTimeline)
        m_pTimeline->Release();
}

// The old timeline goes first, so node pointers borrowed from it must not be used after this call.
// On failure the object holds no timeline, and the group functions return null.
bool nAMTimeline::Create()
{
    if (m_pTimeline) {
        m_pTimeline->Release();
        m_pTimeline = nullptr;
    }
    IAMTimeline* timeline = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                  reinterpret_cast<void**>(&timeline));
    if (!DirectShow::CheckResult(hr) || !timeline)
        return false;
    m_pTimeline = timeline;
    return true;
}

LONGLONG nAMTimeline::GetDuration()
{
    REFERENCE_TIME d = 0;
    if (!m_pTimeline || FAILED(m_pTimeline->GetDuration(&d)))
        return 0;
    return d;
}

IAMTimelineObj* nAMTimeline::NewGroup()
{
    if (!m_pTimeline)
        return nullptr;
    IAMTimelineObj* node = nullptr;
    if (!DirectShow::CheckResult(m_pTimeline->CreateEmptyNode(&node, static_cast<TIMELINE_MAJOR_TYPE>(kNodeGroup))))
        return nullptr;
    return node;
}

// Takes over the reference that NewGroup returned and gives back a borrowed pointer. m_pTimeline
// is not tested: callers get their node from NewGroup, which yields null without a timeline.
IAMTimelineObj* nAMTimeline::FinishGroup(IAMTimelineObj* node)
{
    const bool ok = DirectShow::CheckResult(m_pTimeline->AddGroup(node));
    node->Release();  // the timeline holds it now, or it goes
    return ok ? node : nullptr;
}

IAMTimelineObj* nAMTimeline::AddGroup(int sampleRate)
{
    IAMTimelineObj* node = NewGroup();
    if (!node)
        return nullptr;
    nAMTimelineGroup group(node);
    DirectShow::nMediaType type;
    type.SetPCMAudio(sampleRate);
    group.m_Group.SetMediaType(&type);
    return FinishGroup(node);
}

IAMTimelineObj* nAMTimeline::AddVideoGroup(int bitCount, SIZE size, double framesPerSecond)
{
    IAMTimelineObj* node = NewGroup();
    if (!node)
        return nullptr;
    nAMTimelineGroup group(node);
    // The renderers and the compression section behind the group expect
    // frames of exactly this size and depth, so the group carries them.
    DirectShow::nMediaType type;
    type.SetRGBVideo(bitCount, size);
    if (framesPerSecond != 0)
        type.SetFrameRate(framesPerSecond);
    group.m_Group.SetMediaType(&type);
    // The rate is given twice: the media type describes the frames, while the group's output rate
    // sets the timing at which they are rendered.
    if (framesPerSecond != 0)
        group.m_Group.SetOutputFPS(framesPerSecond);
    return FinishGroup(node);
}

IAMTimelineObj* nAMTimeline::AddRecompressGroup(DirectShow::nMediaType* type)
{
    if (!type)
        return nullptr;
    IAMTimelineObj* node = NewGroup();
    if (!node)
        return nullptr;
    nAMTimelineGroup group(node);
    group.m_Group.SetSmartRecompressFormat(type);
    const double fps = type->GetFrameRate();
    // A type that states no frame rate leaves the group at its own default rate.
    if (fps > 0)
        group.m_Group.SetOutputFPS(fps);
    group.m_Group.SetMediaType(type);
    return FinishGroup(node);
}

bool nAMTimeline::ProcessTracks(MediaTimes* range)
{
    if (!m_pTimeline || !range)
        return true;
    LONG groups = 0;
    m_pTimeline->GetGroupCount(&groups);
    for (LONG i = 0; i < groups; i++) {
        IAMTimelineObj* node = nullptr;
        if (FAILED(m_pTimeline->GetGroup(&node, i)) || !node)
            continue;
        nAMTimelineGroup group(node);
        // Both counts start at 0, so a group whose composition interface is missing or whose query
        // fails simply has no tracks to cut. The recursive lookup numbers tracks across nested
        // compositions too, to match the count.
        LONG tracks = 0, withComps = 0;
        if (group.m_Comp.IsValid())
            static_cast<IAMTimelineComp*>(group.m_Comp)
                ->GetCountOfType(&tracks, &withComps, static_cast<TIMELINE_MAJOR_TYPE>(kNodeTrack));
        for (LONG t = 0; t < tracks; t++) {
            IAMTimelineObj* trackNode = nullptr;
            static_cast<IAMTimelineComp*>(group.m_Comp)
                ->GetRecursiveLayerOfType(&trackNode, t, static_cast<TIMELINE_MAJOR_TYPE>(kNodeTrack));
            if (!trackNode)
                continue;
            nAMTimelineTrack track(trackNode);
            track.RemoveRange(range);
            trackNode->Release();  // the group holds it
        }
        node->Release();  // the timeline holds it
    }
    return true;
}

// Render engine

nRenderEngine::~nRenderEngine()
{
    nRenderEngine::Release();
}

bool nRenderEngine::Release()
{
    if (!m_pHeld) {
        m_pOwner = nullptr;
        return false;
    }
    // ScrapIt makes the engine tear down the graph it built; releasing the interface alone does
    // not ensure that. Graph and pin pointers borrowed from the engine end here.
    m_pHeld->ScrapIt();
    m_pHeld->Release();
    m_pHeld = nullptr;
    m_pOwner = nullptr;
    return true;
}

bool nRenderEngine::Create()
{
    // Needed before CoCreateInstance, which writes straight over m_pHeld and would lose an engine
    // still held there.
    Release();
    HRESULT hr = CoCreateInstance(CLSID_RenderEngine, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IRenderEngine, reinterpret_cast<void**>(&m_pHeld));
    if (FAILED(hr)) {
        m_pHeld = nullptr;
        DirectShow::ThrowIfSwitched(hr);
        return false;
    }
    return true;
}

}  // namespace DES
