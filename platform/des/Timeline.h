// The editing timeline: its groups in order, and the nodes it creates. Only
// what editing with tracks and sources needs is served; effects,
// transitions and dirty ranges answer E_NOTIMPL.
#pragma once

#include "TimelineNode.h"

#include <DShowBase.h>

#include <vector>

// CUnknown supplies the reference count and the support for aggregation, while the timeline
// interface comes from IAMTimeline. The methods answered inline with E_NOTIMPL leave their output
// arguments untouched, so a caller must check the result before it reads them.
class Timeline : public CUnknown, public IAMTimeline {
public:
    // A non-null outer makes this object part of an aggregate. CUnknown keeps that pointer without
    // a reference, since the outer object owns this one.
    explicit Timeline(LPUNKNOWN outer);
    ~Timeline() override;
    // Forwards the public IUnknown methods to the owner, which is the outer object when
    // aggregated. Interfaces of this object itself are handed out in NonDelegatingQueryInterface.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Groups in order, for the render engines (no references).
    std::vector<TimelineNode*> Groups() const { return m_groups; }
    static Timeline* From(IAMTimeline* timeline);

    HRESULT STDMETHODCALLTYPE CreateEmptyNode(IAMTimelineObj **obj, TIMELINE_MAJOR_TYPE type) override;
    HRESULT STDMETHODCALLTYPE AddGroup(IAMTimelineObj *group) override;
    HRESULT STDMETHODCALLTYPE RemGroupFromList(IAMTimelineObj *group) override;
    HRESULT STDMETHODCALLTYPE GetGroup(IAMTimelineObj **group, LONG index) override;
    HRESULT STDMETHODCALLTYPE GetGroupCount(LONG *count) override;
    HRESULT STDMETHODCALLTYPE ClearAllGroups() override;
    HRESULT STDMETHODCALLTYPE GetInsertMode(LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInsertMode(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableTransitions(WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TransitionsEnabled(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableEffects(WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EffectsEnabled(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInterestRange(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    // REFERENCE_TIME counts units of 100 ns, so one second is 10000000.
    HRESULT STDMETHODCALLTYPE GetDuration(REFERENCE_TIME *duration) override;
    HRESULT STDMETHODCALLTYPE GetDuration2(double *duration) override;
    HRESULT STDMETHODCALLTYPE SetDefaultFPS(double fps) override;
    HRESULT STDMETHODCALLTYPE GetDefaultFPS(double *fps) override;
    HRESULT STDMETHODCALLTYPE IsDirty(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDirtyRange(REFERENCE_TIME *, REFERENCE_TIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCountOfType(LONG group, LONG *value, LONG *value_with_comps, TIMELINE_MAJOR_TYPE type) override;
    HRESULT STDMETHODCALLTYPE ValidateSourceNames(LONG, IMediaLocator *, LONG_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultTransition(GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultTransition(GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultEffect(GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultEffect(GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultTransitionB(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultTransitionB(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultEffectB(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultEffectB(BSTR *) override { return E_NOTIMPL; }

private:
    // Raw pointers: erasing an entry or clearing the vector releases nothing by itself.
    // TimelineNode has a private destructor, so a group can end only through its Release.
    std::vector<TimelineNode*> m_groups;
    // The same number as the initial TimelineNode::m_fps, but the two initialisers are separate:
    // changing one leaves the other as it is.
    double m_defaultFps = 15.0;
};
