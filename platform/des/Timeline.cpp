/*
 * Keeps an ordered list of group nodes, makes the empty nodes a timeline is built from, and works
 * out the timeline's length from that list. A group node, once added, is held by one reference and
 * points back to the timeline. Removing one group or clearing them all cuts that pointer before
 * giving up the reference.
 */
#include "Timeline.h"

#include <algorithm>

namespace {
// Answers with the timeline itself, for the render engines.
// {9A0F3C12-6E47-4B1D-8C25-3F81D6A0B7E4}
const GUID IID_TimelineSelf = {0x9a0f3c12, 0x6e47, 0x4b1d, {0x8c, 0x25, 0x3f, 0x81, 0xd6, 0xa0, 0xb7, 0xe4}};
}  // namespace

Timeline::Timeline(LPUNKNOWN outer) : CUnknown("Timeline", outer)
{
}

Timeline::~Timeline()
{
    ClearAllGroups();
}

STDMETHODIMP Timeline::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMTimeline)
        return GetInterface(static_cast<IAMTimeline*>(this), ppv);
    if (riid == IID_TimelineSelf && ppv) {
        *ppv = this;  // no reference
        return S_OK;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Gets the object behind an interface pointer by asking for the private IID; null for a null
// pointer or a failed query. The result carries no reference, so the caller must not release it
// and must keep the timeline alive while using it.
Timeline* Timeline::From(IAMTimeline* timeline)
{
    void* self = nullptr;
    if (!timeline || FAILED(timeline->QueryInterface(IID_TimelineSelf, &self)))
        return nullptr;
    return static_cast<Timeline*>(self);
}

HRESULT Timeline::CreateEmptyNode(IAMTimelineObj** obj, TIMELINE_MAJOR_TYPE type)
{
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    switch (type) {
    case TIMELINE_MAJOR_TYPE_GROUP:
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
    case TIMELINE_MAJOR_TYPE_TRACK:
    case TIMELINE_MAJOR_TYPE_SOURCE:
        break;
    default:
        return E_NOTIMPL;  // no effects or transitions
    }
    auto* node = new (std::nothrow) TimelineNode(type, this);
    if (!node)
        return E_OUTOFMEMORY;
    *obj = static_cast<IAMTimelineObj*>(node);
    return S_OK;
}

HRESULT Timeline::AddGroup(IAMTimelineObj* group)
{
    TimelineNode* n = TimelineNode::From(group);
    if (!n || n->Type() != TIMELINE_MAJOR_TYPE_GROUP)
        return E_INVALIDARG;
    // The list compares node objects, so a group is listed, and its reference taken, only once.
    if (std::find(m_groups.begin(), m_groups.end(), n) != m_groups.end())
        return E_INVALIDARG;
    group->AddRef();
    static_cast<IAMTimelineGroup*>(n)->SetTimeline(this);
    m_groups.push_back(n);
    return S_OK;
}

HRESULT Timeline::RemGroupFromList(IAMTimelineObj* group)
{
    TimelineNode* n = TimelineNode::From(group);
    // The list holds no null entries, so a null node also ends in E_INVALIDARG.
    auto it = std::find(m_groups.begin(), m_groups.end(), n);
    if (it == m_groups.end())
        return E_INVALIDARG;
    m_groups.erase(it);
    // Must come before Release, which may delete the node.
    n->ForgetTimeline();
    static_cast<IAMTimelineObj*>(n)->Release();
    return S_OK;
}

HRESULT Timeline::GetGroup(IAMTimelineObj** group, LONG index)
{
    if (!group)
        return E_POINTER;
    *group = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_groups.size())
        return E_INVALIDARG;
    *group = static_cast<IAMTimelineObj*>(m_groups[index]);
    (*group)->AddRef();
    return S_OK;
}

HRESULT Timeline::GetGroupCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_groups.size());
    return S_OK;
}

HRESULT Timeline::ClearAllGroups()
{
    std::vector<TimelineNode*> groups;
    // The member list is already empty when the first node is released, so nothing reached from
    // there sees a half-cleared list.
    groups.swap(m_groups);
    // Nodes others still hold must not point at a timeline that may go.
    for (TimelineNode* g : groups) {
        g->ForgetTimeline();
        static_cast<IAMTimelineObj*>(g)->Release();
    }
    return S_OK;
}

HRESULT Timeline::GetDuration(REFERENCE_TIME* duration)
{
    if (!duration)
        return E_POINTER;
    // Starting from 0 gives an empty timeline length 0; groups ending at 30,000,000 and 50,000,000
    // give 50,000,000.
    REFERENCE_TIME d = 0;
    for (TimelineNode* g : m_groups)
        d = std::max(d, g->LastStop());
    *duration = d;
    return S_OK;
}

HRESULT Timeline::GetDuration2(double* duration)
{
    if (!duration)
        return E_POINTER;
    REFERENCE_TIME d = 0;
    // Cannot fail with a non-null pointer; 50,000,000 units of 100 ns become 5.0 seconds.
    GetDuration(&d);
    *duration = d / 10000000.0;
    return S_OK;
}

HRESULT Timeline::SetDefaultFPS(double fps)
{
    // A rejected rate leaves the former one in place.
    if (fps <= 0)
        return E_INVALIDARG;
    m_defaultFps = fps;
    return S_OK;
}

HRESULT Timeline::GetDefaultFPS(double* fps)
{
    if (!fps)
        return E_POINTER;
    *fps = m_defaultFps;
    return S_OK;
}

HRESULT Timeline::GetCountOfType(LONG group, LONG* value, LONG* valueWithComps, TIMELINE_MAJOR_TYPE type)
{
    // Only the group index is checked here; the group's node does the counting through its
    // composite interface.
    if (group < 0 || static_cast<size_t>(group) >= m_groups.size())
        return E_INVALIDARG;
    return static_cast<IAMTimelineComp*>(m_groups[group])->GetCountOfType(value, valueWithComps, type);
}
