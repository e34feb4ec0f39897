// What MinGW-w64's DirectShow headers lack of DirectShow Editing Services
// and the platform's sample grabber and null renderer: the class ids (their
// values are in MinGW's strmiids library, which every module links) and the
// timeline track, composition, virtual track and render engine interfaces,
// declared in their documented method order.  Each declaration steps aside
// when a newer MinGW brings its own.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

// Gives a module what it needs to create the editing services' objects by class id and call them
// through typed vtables, with no implementation of its own. A timeline, built from compositions
// and tracks, goes to a render engine, which turns it into a filter graph. The ids here are plain
// extern declarations that the linker resolves, so a module that uses one without the library
// fails at link time. The interfaces that follow are binary contracts: a call finds its method by
// position, so reordering, inserting or dropping a method would redirect later calls without a
// compile error.
EXTERN_C const CLSID CLSID_SampleGrabber;      // {C1F400A0-3F08-11D3-9F0B-006008039E37}
// A sink that discards the samples it receives, for a graph whose stream has to run but needs no
// display or file.
EXTERN_C const CLSID CLSID_NullRenderer;       // {C1F400A4-3F08-11D3-9F0B-006008039E37}
EXTERN_C const CLSID CLSID_RenderEngine;       // {64D8A8E0-80A2-11D2-8CF3-00A0C9441E20}
// Also driven through IRenderEngine; it differs from the plain engine in being able to pass
// compressed source material on without recompressing it where the formats allow.
EXTERN_C const CLSID CLSID_SmartRenderEngine;  // {498B0949-BBE9-4072-98BE-6CCAEB79DC6F}
// The names for explicit QueryInterface calls. The same four values are written out again in the
// interface declarations below, and the two must agree, or a request by name and one by __uuidof
// would ask for different interfaces.
EXTERN_C const IID IID_IAMTimelineComp;
EXTERN_C const IID IID_IAMTimelineTrack;
EXTERN_C const IID IID_IAMTimelineVirtualTrack;
EXTERN_C const IID IID_IRenderEngine;

// The render engine's graph-cache callback; only passed through.
#ifndef __IGrfCache_FWD_DEFINED__
#define __IGrfCache_FWD_DEFINED__
// An incomplete type is enough because SetSourceConnectCallback takes only a pointer. Code that
// implements or calls the callback needs the full definition first.
struct IGrfCache;
#endif

#ifndef __IAMTimelineComp_INTERFACE_DEFINED__
#define __IAMTimelineComp_INTERFACE_DEFINED__
// A composition: an ordered stack of virtual tracks (tracks and nested
// compositions), highest priority last.
MIDL_INTERFACE("EAE58536-622E-11D2-8CAD-00A024580902")
IAMTimelineComp : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE VTrackInsBefore(IAMTimelineObj * pVirtualTrack, LONG priority) = 0;
    virtual HRESULT STDMETHODCALLTYPE VTrackSwapPriorities(LONG virtualTrackA, LONG virtualTrackB) = 0;
    virtual HRESULT STDMETHODCALLTYPE VTrackGetCount(LONG * pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVTrack(IAMTimelineObj * *ppVirtualTrack, LONG which) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCountOfType(LONG * pVal, LONG * pValWithComps,
                                                     TIMELINE_MAJOR_TYPE majorType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecursiveLayerOfType(IAMTimelineObj * *ppVirtualTrack, LONG whichLayer,
                                                              TIMELINE_MAJOR_TYPE type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecursiveLayerOfTypeI(IAMTimelineObj * *ppVirtualTrack, LONG * pWhichLayer,
                                                               TIMELINE_MAJOR_TYPE type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextVTrack(IAMTimelineObj * pVirtualTrack,
                                                    IAMTimelineObj * *ppNextVirtualTrack) = 0;
};
// Ties the id to the type for __uuidof, and so for IID_PPV_ARGS, because MinGW's MIDL_INTERFACE
// ignores its string. It stays inside the guard: a header that brings its own declaration brings
// this line too, and a second one would be a redefinition.
__CRT_UUID_DECL(IAMTimelineComp, 0xEAE58536, 0x622E, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02)
#endif

#ifndef __IAMTimelineTrack_INTERFACE_DEFINED__
#define __IAMTimelineTrack_INTERFACE_DEFINED__
// A track: sources laid out in time.  The "2" variants take seconds.
MIDL_INTERFACE("EAE58538-622E-11D2-8CAD-00A024580902")
IAMTimelineTrack : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE SrcAdd(IAMTimelineObj * pSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextSrc(IAMTimelineObj * *ppSrc, REFERENCE_TIME * pInOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextSrc2(IAMTimelineObj * *ppSrc, REFTIME * pInOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEverythingBy(REFERENCE_TIME start, REFERENCE_TIME moveBy) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEverythingBy2(REFTIME start, REFTIME moveBy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourcesCount(LONG * pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE AreYouBlank(LONG * pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSrcAtTime(IAMTimelineObj * *ppSrc, REFERENCE_TIME time,
                                                   LONG searchDirection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSrcAtTime2(IAMTimelineObj * *ppSrc, REFTIME time, LONG searchDirection) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertSpace(REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertSpace2(REFTIME rtStart, REFTIME rtEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE ZeroBetween(REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE ZeroBetween2(REFTIME rtStart, REFTIME rtEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextSrcEx(IAMTimelineObj * pLast, IAMTimelineObj * *ppNext) = 0;
};
// REFERENCE_TIME counts 100-nanosecond units and REFTIME is a double in seconds, so 1.5 seconds is
// 15000000 for InsertSpace and 1.5 for InsertSpace2. Both are arithmetic types that convert
// silently, so choosing the wrong variant still compiles.
__CRT_UUID_DECL(IAMTimelineTrack, 0xEAE58538, 0x622E, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02)
#endif

#ifndef __IAMTimelineVirtualTrack_INTERFACE_DEFINED__
#define __IAMTimelineVirtualTrack_INTERFACE_DEFINED__
// What tracks and compositions share as layers of a composition.
MIDL_INTERFACE("A8ED5F80-C2C7-11D2-8D39-00A0C9441E20")
IAMTimelineVirtualTrack : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE TrackGetPriority(LONG * pPriority) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTrackDirty() = 0;
};
// The last two groups of the string become eight single bytes in written order: 8D39-00A0C9441E20
// gives 0x8D, 0x39, 0x00, 0xA0 and so on. The interface derives from IUnknown alone, so it is
// reached from a track or composition by QueryInterface, not by a cast.
__CRT_UUID_DECL(IAMTimelineVirtualTrack, 0xA8ED5F80, 0xC2C7, 0x11D2, 0x8D, 0x39, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20)
#endif

#ifndef __IRenderEngine_INTERFACE_DEFINED__
#define __IRenderEngine_INTERFACE_DEFINED__
// Builds and renders the filter graph of a timeline.
MIDL_INTERFACE("6BEE3A81-66C9-11D2-918F-00C0DF10D434")
IRenderEngine : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE SetTimelineObject(IAMTimeline * pTimeline) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimelineObject(IAMTimeline * *ppTimeline) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilterGraph(IGraphBuilder * *ppFG) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilterGraph(IGraphBuilder * pFG) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInterestRange(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInterestRange2(REFTIME start, REFTIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRenderRange(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRenderRange2(REFTIME start, REFTIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGroupOutputPin(LONG group, IPin * *ppRenderPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrapIt() = 0;
    virtual HRESULT STDMETHODCALLTYPE RenderOutputPins() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVendorString(BSTR * pVendorID) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectFrontEnd() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSourceConnectCallback(IGrfCache * pCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDynamicReconnectLevel(LONG level) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoSmartRecompression() = 0;
    virtual HRESULT STDMETHODCALLTYPE UseInSmartRecompressionGraph() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSourceNameValidation(BSTR filterString, IMediaLocator * pOverride,
                                                              LONG flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaps(LONG index, LONG * pReturn) = 0;
};
// The usual order of calls is SetTimelineObject, ConnectFrontEnd to build the graph up to the
// group outputs, then RenderOutputPins or the caller's own filters on GetGroupOutputPin;
// GetFilterGraph then gives the graph to run.
__CRT_UUID_DECL(IRenderEngine, 0x6BEE3A81, 0x66C9, 0x11D2, 0x91, 0x8F, 0x00, 0xC0, 0xDF, 0x10, 0xD4, 0x34)
#endif
