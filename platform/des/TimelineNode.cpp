/*
 * Implements the tree behind the editing timeline: nodes are linked into parents, give their times
 * and settings to clients, and can be cut by time range. Objects passed in by clients are first
 * turned back into nodes by a private interface id, so only nodes of this class can join the tree.
 * A parent holds one reference on each child, while the links to the parent and the timeline are
 * plain pointers that must be cleared before their targets go. Track contents are sorted when they
 * are read, not when a time changes. Times are kept in 100 ns units; the variants taking seconds
 * convert and, for setters, pass on to the integer versions.
 */
#include "TimelineNode.h"

#include <DShowBase.h>

#include <algorithm>

namespace {

// Answers with the node itself: how one of ours recognises another.
// {5C1E7A41-2B8D-4F0E-9A63-7D4E1B20C951}
const GUID IID_TimelineNodeSelf = {0x5c1e7a41, 0x2b8d, 0x4f0e, {0x9a, 0x63, 0x7d, 0x4e, 0x1b, 0x20, 0xc9, 0x51}};

// Passes the length explicitly, so the copy does not depend on a terminator in the text. The
// caller owns the result and frees it with SysFreeString.
BSTR CopyBstr(const std::wstring& s)
{
    return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

// Converts seconds to 100 ns units, rounding to nearest. The cast truncates toward zero, so the
// half has to carry the sign of the input: 1.5 gives 15000000, and -0.00000006 becomes -0.6, then
// -1.1, then -1.
REFERENCE_TIME ToRef(double seconds)
{
    return static_cast<REFERENCE_TIME>(seconds * 10000000.0 + (seconds < 0 ? -0.5 : 0.5));
}

}  // namespace

TimelineNode::TimelineNode(TIMELINE_MAJOR_TYPE type, IAMTimeline* timeline) : m_type(type), m_timeline(timeline)
{
}

TimelineNode::~TimelineNode()
{
    // Clients may still hold references to children, which then outlive this node. Their parent
    // link is cleared before the release, as it would otherwise point at freed memory.
    for (TimelineNode* c : m_children) {
        c->m_parent = nullptr;
        static_cast<IAMTimelineObj*>(c)->Release();
    }
    // Releases the format blocks owned by the two media types. For types that were never set this
    // does nothing, because both start zeroed.
    FreeMediaType(m_groupType);
    FreeMediaType(m_recompress);
}

TimelineNode* TimelineNode::From(IUnknown* unknown)
{
    // Null is accepted here, so callers can pass client arguments straight in and test just the
    // result.
    if (!unknown)
        return nullptr;
    void* self = nullptr;
    // A foreign object does not know this id and fails the query, which gives null.
    if (FAILED(unknown->QueryInterface(IID_TimelineNodeSelf, &self)) || !self)
        return nullptr;
    return static_cast<TimelineNode*>(self);  // no reference taken
}

// Answers by node type as well as by id: a source refuses the track interface although the class
// derives from it. Because the type is fixed, the set of interfaces a node answers stays the same
// for its life, as COM requires.
HRESULT TimelineNode::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Hands out the TimelineNode pointer itself, not one of its bases, because From casts the void
    // pointer straight back to TimelineNode. No reference is added, so the result must not be
    // released.
    if (riid == IID_TimelineNodeSelf) {
        *ppv = this;
        return S_OK;
    }
    // IUnknown goes through the same base for every query. COM compares IUnknown pointers to tell
    // whether two interfaces belong to one object, and this class has several IUnknown bases at
    // different addresses.
    if (riid == IID_IUnknown || riid == IID_IAMTimelineObj)
        *ppv = static_cast<IAMTimelineObj*>(this);
    else if (riid == IID_IAMTimelineGroup && m_type == TIMELINE_MAJOR_TYPE_GROUP)
        *ppv = static_cast<IAMTimelineGroup*>(this);
    else if (riid == IID_IAMTimelineComp && IsComp())
        *ppv = static_cast<IAMTimelineComp*>(this);
    else if (riid == IID_IAMTimelineTrack && IsTrack())
        *ppv = static_cast<IAMTimelineTrack*>(this);
    else if (riid == IID_IAMTimelineVirtualTrack && (IsTrack() || m_type == TIMELINE_MAJOR_TYPE_COMPOSITE))
        *ppv = static_cast<IAMTimelineVirtualTrack*>(this);
    else if (riid == IID_IAMTimelineSrc && m_type == TIMELINE_MAJOR_TYPE_SOURCE)
        *ppv = static_cast<IAMTimelineSrc*>(this);
    else
        return E_NOINTERFACE;
    // Reached only when an interface was found; the caller owes one Release for it.
    AddRef();
    return S_OK;
}

ULONG TimelineNode::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_ref));
}

ULONG TimelineNode::Release()
{
    // The new count is kept in a local, since m_ref cannot be read once the object is deleted.
    const LONG n = InterlockedDecrement(&m_ref);
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

// Appends to out without clearing it, which is what lets the recursion share one list. Children
// T1, composition (T2, T3), T4 give T1, T2, T3, T4. No references are added, so the list is good
// only while the tree stays unchanged.
void TimelineNode::CollectTracks(std::vector<TimelineNode*>& out)
{
    for (TimelineNode* c : m_children) {
        if (c->IsTrack())
            out.push_back(c);
        else if (c->IsComp())
            c->CollectTracks(out);
    }
}

// Sorts m_children in place and returns it, so the reference shows later changes to the track. The
// sort is stable: sources with equal starts keep their order, which lets GetNextSrcEx step through
// them one by one.
const std::vector<TimelineNode*>& TimelineNode::SortedSources()
{
    // Times change through the sources' own interfaces, so order on demand.
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const TimelineNode* a, const TimelineNode* b) { return a->m_start < b->m_start; });
    return m_children;
}

// A source counts with its own stop and other children are searched in turn. The result starts at
// 0, so an empty container gives 0; sources ending at 5 s and 8 s give 8 s. Called on a source
// itself it also gives 0, as a source has no children. Muted nodes count like the others.
REFERENCE_TIME TimelineNode::LastStop()
{
    REFERENCE_TIME last = 0;
    for (TimelineNode* c : m_children)
        last = std::max(last, c->m_type == TIMELINE_MAJOR_TYPE_SOURCE ? c->m_stop : c->LastStop());
    return last;
}

// Nodes held by clients can outlive the timeline, and m_timeline carries no reference. Clearing it
// through the whole subtree makes GetTimeline fail instead of using a dead pointer.
void TimelineNode::ForgetTimeline()
{
    m_timeline = nullptr;
    for (TimelineNode* c : m_children)
        c->ForgetTimeline();
}

// Maps the timeline span of a source onto its media span. With the source at 1 s to 3 s and media
// 0 s to 4 s the rate is 2, so t = 2 s gives media time 2 s. It reads all four times, so a caller
// that trims must compute the result before changing any of them.
REFERENCE_TIME TimelineNode::MediaAt(REFERENCE_TIME t) const
{
    const REFERENCE_TIME len = m_stop - m_start;
    // An empty span would divide by zero.
    if (len <= 0)
        return m_mediaStart;
    const double rate = static_cast<double>(m_mediaStop - m_mediaStart) / static_cast<double>(len);
    return m_mediaStart + static_cast<REFERENCE_TIME>(static_cast<double>(t - m_start) * rate + 0.5);
}

// Drops the reference taken when the child was added. A node that is not a child here is ignored.
void TimelineNode::RemoveChild(TimelineNode* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // Unlinked first, because the release may destroy the child and the list must not still hold
    // it.
    m_children.erase(it);
    child->m_parent = nullptr;
    static_cast<IAMTimelineObj*>(child)->Release();
}

// IAMTimelineObj

HRESULT TimelineNode::GetStartStop(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    if (!start || !stop)
        return E_POINTER;
    // Containers report the extent of their contents, from 0 to the last stop, and not their own
    // stored times.
    if (IsComp() || IsTrack()) {
        *start = 0;
        *stop = LastStop();
    } else {
        *start = m_start;
        *stop = m_stop;
    }
    return S_OK;
}

HRESULT TimelineNode::GetStartStop2(REFTIME* start, REFTIME* stop)
{
    REFERENCE_TIME a = 0, b = 0;
    // Null arguments are passed on as null, so GetStartStop rejects them and the writes below
    // happen only when both pointers are valid.
    HRESULT hr = GetStartStop(start ? &a : nullptr, stop ? &b : nullptr);
    if (SUCCEEDED(hr)) {
        *start = a / 10000000.0;
        *stop = b / 10000000.0;
    }
    return hr;
}

HRESULT TimelineNode::SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    // Equal times are allowed and give an empty span, which MediaAt handles.
    if (stop < start)
        return E_INVALIDARG;
    // Only the placement changes: the media times stay, so a new length changes the rate that
    // MediaAt works out. The order in the parent track is restored at its next sorted read.
    m_start = start;
    m_stop = stop;
    return S_OK;
}

HRESULT TimelineNode::SetStartStop2(REFTIME start, REFTIME stop)
{
    return SetStartStop(ToRef(start), ToRef(stop));
}

HRESULT TimelineNode::GetTimelineType(TIMELINE_MAJOR_TYPE* type)
{
    if (!type)
        return E_POINTER;
    *type = m_type;
    return S_OK;
}

HRESULT TimelineNode::SetTimelineType(TIMELINE_MAJOR_TYPE type)
{
    // A node's type is fixed at creation.
    return type == m_type ? S_OK : E_INVALIDARG;
}

HRESULT TimelineNode::GetMuted(WINBOOL* muted)
{
    if (!muted)
        return E_POINTER;
    *muted = m_muted;
    return S_OK;
}

HRESULT TimelineNode::SetMuted(WINBOOL muted)
{
    m_muted = muted;
    return S_OK;
}

// Lends the pointer without a reference, so the caller must not release it. After ForgetTimeline
// the result is null with E_NOINTERFACE.
HRESULT TimelineNode::GetTimelineNoRef(IAMTimeline** timeline)
{
    if (!timeline)
        return E_POINTER;
    *timeline = m_timeline;
    return m_timeline ? S_OK : E_NOINTERFACE;
}

HRESULT TimelineNode::GetGroupIBelongTo(IAMTimelineGroup** group)
{
    if (!group)
        return E_POINTER;
    *group = nullptr;
    // The walk starts at the node itself, so a group answers with itself. A node whose chain of
    // parents ends before a group gives S_FALSE and null.
    TimelineNode* n = this;
    while (n && n->m_type != TIMELINE_MAJOR_TYPE_GROUP)
        n = n->m_parent;
    if (!n)
        return S_FALSE;
    *group = static_cast<IAMTimelineGroup*>(n);
    // The caller receives its own reference and must release it.
    n->AddRef();
    return S_OK;
}

HRESULT TimelineNode::GetUserName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = CopyBstr(m_userName);
    return S_OK;
}

HRESULT TimelineNode::SetUserName(BSTR name)
{
    // A std::wstring cannot be assigned from a null pointer, hence the test. The text is copied,
    // so the caller keeps its BSTR.
    m_userName = name ? name : L"";
    return S_OK;
}

HRESULT TimelineNode::RemoveAll()
{
    // Detaches this node from its parent; its own children stay attached. The parent's reference
    // may be the last one, so no member may be touched after this call. A node without a parent
    // succeeds unchanged.
    if (m_parent)
        m_parent->RemoveChild(this);
    return S_OK;
}

// IAMTimelineGroup

HRESULT TimelineNode::SetTimeline(IAMTimeline* timeline)
{
    m_timeline = timeline;
    return S_OK;
}

HRESULT TimelineNode::GetTimeline(IAMTimeline** timeline)
{
    if (!timeline)
        return E_POINTER;
    *timeline = m_timeline;
    if (!m_timeline)
        return E_FAIL;
    // Unlike GetTimelineNoRef, this gives the caller a reference to release.
    m_timeline->AddRef();
    return S_OK;
}

HRESULT TimelineNode::GetPriority(LONG* priority)
{
    if (!priority)
        return E_POINTER;
    *priority = 0;
    return S_OK;
}

HRESULT TimelineNode::GetMediaType(AM_MEDIA_TYPE* a)
{
    if (!a)
        return E_POINTER;
    // A deep copy: the caller must free the format block with FreeMediaType.
    return CopyMediaType(a, &m_groupType);
}

HRESULT TimelineNode::SetMediaType(AM_MEDIA_TYPE* a)
{
    if (!a)
        return E_POINTER;
    // Checked before the old type is freed, so a rejected type leaves the current one in place.
    if (a->majortype != MEDIATYPE_Video && a->majortype != MEDIATYPE_Audio)
        return E_INVALIDARG;
    // CopyMediaType overwrites its target without freeing it, so the old format block has to go
    // first.
    FreeMediaType(m_groupType);
    return CopyMediaType(&m_groupType, a);
}

HRESULT TimelineNode::SetOutputFPS(double fps)
{
    // Zero is refused along with negative rates.
    if (fps <= 0)
        return E_INVALIDARG;
    m_fps = fps;
    return S_OK;
}

HRESULT TimelineNode::GetOutputFPS(double* fps)
{
    if (!fps)
        return E_POINTER;
    *fps = m_fps;
    return S_OK;
}

HRESULT TimelineNode::SetGroupName(BSTR name)
{
    m_groupName = name ? name : L"";
    return S_OK;
}

HRESULT TimelineNode::GetGroupName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = CopyBstr(m_groupName);
    return S_OK;
}

// The record is {LONG format id, AM_MEDIA_TYPE}; only id 0 exists.
struct RecompressRecord {
    // Comes first, so the LONG pointer in the interface also points at the start of the whole
    // record.
    LONG id;
    // Owns its format block, which has to be freed apart from the record.
    AM_MEDIA_TYPE mt;
};

HRESULT TimelineNode::SetSmartRecompressFormat(LONG* format)
{
    if (!format)
        return E_POINTER;
    // The parameter is typed as a LONG pointer but is read as a whole record, so the caller must
    // supply all of it and not just the id.
    const RecompressRecord* r = reinterpret_cast<const RecompressRecord*>(format);
    if (r->id != 0)
        return E_INVALIDARG;
    FreeMediaType(m_recompress);
    // Cleared before copying and set again only on success, so a failed copy leaves no format set.
    m_hasRecompress = false;
    HRESULT hr = CopyMediaType(&m_recompress, &r->mt);
    if (SUCCEEDED(hr))
        m_hasRecompress = true;
    return hr;
}

HRESULT TimelineNode::GetSmartRecompressFormat(LONG** format)
{
    if (!format)
        return E_POINTER;
    *format = nullptr;
    if (!m_hasRecompress)
        return S_FALSE;
    // The record passes to the caller, who frees the contents of the media type first and then the
    // block with CoTaskMemFree.
    auto* r = static_cast<RecompressRecord*>(CoTaskMemAlloc(sizeof(RecompressRecord)));
    if (!r)
        return E_OUTOFMEMORY;
    r->id = 0;
    HRESULT hr = CopyMediaType(&r->mt, &m_recompress);
    if (FAILED(hr)) {
        // *format is still null here, so on failure the caller has nothing to free.
        CoTaskMemFree(r);
        return hr;
    }
    *format = reinterpret_cast<LONG*>(r);
    return S_OK;
}

HRESULT TimelineNode::IsSmartRecompressFormatSet(WINBOOL* set)
{
    if (!set)
        return E_POINTER;
    *set = m_hasRecompress;
    return S_OK;
}

// IAMTimelineComp

HRESULT TimelineNode::VTrackInsBefore(IAMTimelineObj* track, LONG priority)
{
    TimelineNode* n = From(track);
    // Accepts tracks and compositions of this class that have no parent yet. A node already in the
    // tree must be detached first, as it can hold just one parent link.
    if (!n || !(n->IsTrack() || n->m_type == TIMELINE_MAJOR_TYPE_COMPOSITE) || n->m_parent || n == this)
        return E_INVALIDARG;
    // This reference belongs to the child list and is dropped by RemoveChild or the destructor.
    static_cast<IAMTimelineObj*>(n)->AddRef();
    n->m_parent = this;
    n->m_timeline = m_timeline;
    // A negative or too large priority appends, which makes the node the highest. With three
    // children, 1 inserts between the first two, while -1 and 3 both append.
    if (priority < 0 || static_cast<size_t>(priority) >= m_children.size())
        m_children.push_back(n);
    else
        m_children.insert(m_children.begin() + priority, n);
    return S_OK;
}

// Counts direct children, nested compositions included as one each; GetCountOfType looks inside
// them for tracks.
HRESULT TimelineNode::VTrackGetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_children.size());
    return S_OK;
}

HRESULT TimelineNode::GetVTrack(IAMTimelineObj** track, LONG which)
{
    if (!track)
        return E_POINTER;
    *track = nullptr;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (which < 0 || static_cast<size_t>(which) >= m_children.size())
        return E_INVALIDARG;
    *track = static_cast<IAMTimelineObj*>(m_children[which]);
    (*track)->AddRef();
    return S_OK;
}

HRESULT TimelineNode::GetCountOfType(LONG* count, LONG* countWithComps, TIMELINE_MAJOR_TYPE type)
{
    if (!count || !countWithComps)
        return E_POINTER;
    if (type != TIMELINE_MAJOR_TYPE_TRACK)
        return E_NOTIMPL;
    std::vector<TimelineNode*> tracks;
    CollectTracks(tracks);
    *count = static_cast<LONG>(tracks.size());
    *countWithComps = *count;
    return S_OK;
}

HRESULT TimelineNode::GetRecursiveLayerOfType(IAMTimelineObj** track, LONG which, TIMELINE_MAJOR_TYPE type)
{
    if (!track)
        return E_POINTER;
    *track = nullptr;
    if (type != TIMELINE_MAJOR_TYPE_TRACK)
        return E_NOTIMPL;
    std::vector<TimelineNode*> tracks;
    CollectTracks(tracks);
    // The index refers to the flattened order of CollectTracks, not to the direct children that
    // GetVTrack uses.
    if (which < 0 || static_cast<size_t>(which) >= tracks.size())
        return E_INVALIDARG;
    *track = static_cast<IAMTimelineObj*>(tracks[which]);
    (*track)->AddRef();
    return S_OK;
}

// IAMTimelineTrack

HRESULT TimelineNode::SrcAdd(IAMTimelineObj* source)
{
    TimelineNode* n = From(source);
    // Rejects foreign objects, nodes of other types and sources that already sit in a track.
    if (!n || n->m_type != TIMELINE_MAJOR_TYPE_SOURCE || n->m_parent)
        return E_INVALIDARG;
    static_cast<IAMTimelineObj*>(n)->AddRef();
    n->m_parent = this;
    n->m_timeline = m_timeline;
    // Appended whatever its start time; SortedSources puts it in place when the track is next
    // read.
    m_children.push_back(n);
    return S_OK;
}

// Finds the first source starting at or after *inOut and moves *inOut to its stop, so repeated
// calls walk the track. With sources at 0-5 and 5-8, starting from 0 gives the first and 5, then
// the second and 8, then S_FALSE. A source that began earlier is passed over even if it still runs
// at that time.
HRESULT TimelineNode::GetNextSrc(IAMTimelineObj** source, REFERENCE_TIME* inOut)
{
    if (!source || !inOut)
        return E_POINTER;
    *source = nullptr;
    for (TimelineNode* s : SortedSources()) {
        if (s->m_start >= *inOut) {
            *source = static_cast<IAMTimelineObj*>(s);
            static_cast<IAMTimelineObj*>(s)->AddRef();
            *inOut = s->m_stop;
            return S_OK;
        }
    }
    return S_FALSE;
}

// Steps by position instead of time: null starts at the first source, otherwise the one after last
// is returned. S_FALSE marks the end.
HRESULT TimelineNode::GetNextSrcEx(IAMTimelineObj* last, IAMTimelineObj** next)
{
    if (!next)
        return E_POINTER;
    *next = nullptr;
    const auto& sources = SortedSources();
    size_t i = 0;
    if (last) {
        TimelineNode* n = From(last);
        auto it = std::find(sources.begin(), sources.end(), n);
        // Also catches a foreign object, for which From gives null, and a source of another track.
        if (it == sources.end())
            return E_INVALIDARG;
        i = static_cast<size_t>(it - sources.begin()) + 1;
    }
    if (i >= sources.size())
        return S_FALSE;
    *next = static_cast<IAMTimelineObj*>(sources[i]);
    (*next)->AddRef();
    return S_OK;
}

HRESULT TimelineNode::GetSourcesCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_children.size());
    return S_OK;
}

HRESULT TimelineNode::AreYouBlank(LONG* blank)
{
    if (!blank)
        return E_POINTER;
    *blank = m_children.empty() ? 1 : 0;
    return S_OK;
}

// Empties the range by sorting each source into one of five cases: outside, fully covered,
// spanning, overlapping the start, overlapping the end. Trimmed sources have their media times
// moved along, so what remains plays the same media at the same timeline time.
HRESULT TimelineNode::ZeroBetween(REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd)
{
    if (rtEnd < rtStart)
        return E_INVALIDARG;
    if (rtEnd == rtStart)
        return S_OK;
    std::vector<TimelineNode*> keep;
    std::vector<TimelineNode*> gone;
    for (TimelineNode* s : SortedSources()) {
        // Sources that merely touch the range are kept: with a range of 4-6, one ending at 4 or
        // starting at 6 is unchanged.
        if (s->m_stop <= rtStart || s->m_start >= rtEnd) {
            keep.push_back(s);
        } else if (s->m_start >= rtStart && s->m_stop <= rtEnd) {
            gone.push_back(s);
        } else if (s->m_start < rtStart && s->m_stop > rtEnd) {
            // Spans the range: the part after it becomes a source of its own.
            auto* tail = new TimelineNode(TIMELINE_MAJOR_TYPE_SOURCE, m_timeline);
            // The new node is born with one reference, which becomes the track's, so no AddRef is
            // needed.
            tail->m_parent = this;
            tail->m_mediaName = s->m_mediaName;
            tail->m_streamNumber = s->m_streamNumber;
            tail->m_stretchMode = s->m_stretchMode;
            tail->m_muted = s->m_muted;
            tail->m_start = rtEnd;
            tail->m_stop = s->m_stop;
            // Must come before the source is trimmed, as MediaAt uses its old times. A source at
            // 0-10 with media 0-10, cut at 4-6, leaves 0-4 with media 0-4 and a tail at 6-10 with
            // media 6-10.
            tail->m_mediaStart = s->MediaAt(rtEnd);
            tail->m_mediaStop = s->m_mediaStop;
            // The media stop is worked out before m_stop changes; the other order would map with
            // the shortened length.
            s->m_mediaStop = s->MediaAt(rtStart);
            s->m_stop = rtStart;
            keep.push_back(s);
            keep.push_back(tail);
        } else if (s->m_start < rtStart) {
            // The source runs into the range, so its end is cut: 0-5 with media 0-5 and a range of
            // 4-6 becomes 0-4 with media 0-4.
            s->m_mediaStop = s->MediaAt(rtStart);
            s->m_stop = rtStart;
            keep.push_back(s);
        } else {
            // The source runs out of the range, so its beginning is cut. At 5-10 with media 0-5
            // and a range of 4-6, it becomes 6-10 with media 1-5. Again the media time is computed
            // before m_start moves.
            s->m_mediaStart = s->MediaAt(rtEnd);
            s->m_start = rtEnd;
            keep.push_back(s);
        }
    }
    // The new list is in place before anything is released, so the track holds no pointer to a
    // destroyed source. References of kept sources carry over unchanged.
    m_children = keep;
    for (TimelineNode* s : gone) {
        s->m_parent = nullptr;
        static_cast<IAMTimelineObj*>(s)->Release();
    }
    return S_OK;
}

HRESULT TimelineNode::ZeroBetween2(REFTIME rtStart, REFTIME rtEnd)
{
    return ZeroBetween(ToRef(rtStart), ToRef(rtEnd));
}

// IAMTimelineVirtualTrack

HRESULT TimelineNode::TrackGetPriority(LONG* priority)
{
    if (!priority)
        return E_POINTER;
    *priority = 0;
    if (m_parent) {
        // The priority is the position among the parent's children, so 0 is the lowest. It is
        // looked up at each call and shifts when siblings are inserted or removed. A node without
        // a parent reports 0.
        auto it = std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this);
        *priority = static_cast<LONG>(it - m_parent->m_children.begin());
    }
    return S_OK;
}

// IAMTimelineSrc

HRESULT TimelineNode::GetMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    if (!start || !stop)
        return E_POINTER;
    *start = m_mediaStart;
    *stop = m_mediaStop;
    return S_OK;
}

HRESULT TimelineNode::GetMediaTimes2(REFTIME* start, REFTIME* stop)
{
    if (!start || !stop)
        return E_POINTER;
    *start = m_mediaStart / 10000000.0;
    *stop = m_mediaStop / 10000000.0;
    return S_OK;
}

HRESULT TimelineNode::SetMediaTimes(REFERENCE_TIME start, REFERENCE_TIME stop)
{
    // Media cannot run backwards, but an empty media span is accepted.
    if (stop < start)
        return E_INVALIDARG;
    m_mediaStart = start;
    m_mediaStop = stop;
    return S_OK;
}

HRESULT TimelineNode::SetMediaTimes2(REFTIME start, REFTIME stop)
{
    return SetMediaTimes(ToRef(start), ToRef(stop));
}

HRESULT TimelineNode::GetMediaName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = CopyBstr(m_mediaName);
    return S_OK;
}

HRESULT TimelineNode::SetMediaName(BSTR name)
{
    m_mediaName = name ? name : L"";
    return S_OK;
}

HRESULT TimelineNode::GetStreamNumber(LONG* num)
{
    if (!num)
        return E_POINTER;
    *num = m_streamNumber;
    return S_OK;
}

HRESULT TimelineNode::SetStreamNumber(LONG num)
{
    // Stream numbers count from zero.
    if (num < 0)
        return E_INVALIDARG;
    m_streamNumber = num;
    return S_OK;
}

HRESULT TimelineNode::GetStretchMode(int* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_stretchMode;
    return S_OK;
}

HRESULT TimelineNode::SetStretchMode(int mode)
{
    // Values outside 0 to 3 are refused and leave the current mode as it was.
    if (mode < 0 || mode > 3)
        return E_INVALIDARG;
    m_stretchMode = mode;
    return S_OK;
}

HRESULT TimelineNode::GetMediaLength(REFERENCE_TIME* length)
{
    if (!length)
        return E_POINTER;
    *length = m_mediaStop - m_mediaStart;
    return S_OK;
}
