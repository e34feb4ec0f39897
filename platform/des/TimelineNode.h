// A node of the editing timeline: group, composition, track or source, one
// class whose type decides which node interfaces it answers. A group and a
// composition hold tracks (highest priority last); a track holds sources,
// kept in start order. Nodes reference their children; a child knows its
// parent and the timeline without a reference.
#pragma once

#include "qedit_supplement.h"

#include <string>
#include <vector>

// Each of the six interfaces brings its own IUnknown, so code that needs a plain interface pointer
// casts to a named base, usually IAMTimelineObj. All node types share one layout: the group and
// source fields exist in every node but have meaning only for their type, and QueryInterface keeps
// clients from reaching interfaces of another type.
class TimelineNode : public IAMTimelineObj,
                     public IAMTimelineGroup,
                     public IAMTimelineComp,
                     public IAMTimelineTrack,
                     public IAMTimelineVirtualTrack,
                     public IAMTimelineSrc {
public:
    // The new node carries one reference that belongs to the creator. The timeline pointer is
    // borrowed and may be replaced when the node joins a parent.
    TimelineNode(TIMELINE_MAJOR_TYPE type, IAMTimeline* timeline);
    // A copy would share child pointers and format blocks without holding references of its own,
    // and both copies would release them.
    TimelineNode(const TimelineNode&) = delete;
    TimelineNode& operator=(const TimelineNode&) = delete;

    // The node behind an interface of one of ours; null for a foreign one.
    static TimelineNode* From(IUnknown* unknown);

    // What the render engine reads.
    TIMELINE_MAJOR_TYPE Type() const { return m_type; }
    // Plain stored values. For a group, composition or track they do not give the extent of the
    // contents; GetStartStop or LastStop does.
    REFERENCE_TIME Start() const { return m_start; }
    REFERENCE_TIME Stop() const { return m_stop; }
    REFERENCE_TIME MediaStart() const { return m_mediaStart; }
    REFERENCE_TIME MediaStop() const { return m_mediaStop; }
    // Refers to the member itself, so it is valid while the node lives and shows a later
    // SetMediaName.
    const std::wstring& MediaName() const { return m_mediaName; }
    int StretchMode() const { return m_stretchMode; }
    double OutputFps() const { return m_fps; }
    // Still owned by the node: callers must not free it, and SetMediaType replaces its format
    // block.
    const AM_MEDIA_TYPE& GroupType() const { return m_groupType; }
    // The smart-recompress type, null when none is set.
    const AM_MEDIA_TYPE* RecompressType() const { return m_hasRecompress ? &m_recompress : nullptr; }
    // Tracks of a group or composition, depth first, lowest priority first.
    void CollectTracks(std::vector<TimelineNode*>& out);
    // Sources of a track, in start order.
    const std::vector<TimelineNode*>& SortedSources();
    // The latest stop among the node's sources (recursively).
    REFERENCE_TIME LastStop();
    // The timeline is going: the node and its children forget it.
    void ForgetTimeline();

    // IUnknown (one for all the node interfaces).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    // Creation, each interface handed out by QueryInterface and each parent's child list account
    // for one reference. Pointers from From, CollectTracks and SortedSources account for none.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IAMTimelineObj
    HRESULT STDMETHODCALLTYPE GetStartStop(REFERENCE_TIME *start, REFERENCE_TIME *stop) override;
    HRESULT STDMETHODCALLTYPE GetStartStop2(REFTIME *start, REFTIME *stop) override;
    // The unsupported calls in this class return E_NOTIMPL and write nothing to their arguments.
    HRESULT STDMETHODCALLTYPE FixTimes(REFERENCE_TIME *, REFERENCE_TIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FixTimes2(REFTIME *, REFTIME *) override { return E_NOTIMPL; }
    // Refuses a stop before the start. Neither overlap with neighbouring sources nor the media
    // times are looked at.
    HRESULT STDMETHODCALLTYPE SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop) override;
    HRESULT STDMETHODCALLTYPE SetStartStop2(REFTIME start, REFTIME stop) override;
    HRESULT STDMETHODCALLTYPE GetPropertySetter(IPropertySetter **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropertySetter(IPropertySetter *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubObject(IUnknown **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSubObject(IUnknown *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSubObjectGUID(GUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSubObjectGUIDB(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubObjectGUID(GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubObjectGUIDB(BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubObjectLoaded(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimelineType(TIMELINE_MAJOR_TYPE *type) override;
    // Succeeds only when asked for the type the node already has.
    HRESULT STDMETHODCALLTYPE SetTimelineType(TIMELINE_MAJOR_TYPE type) override;
    HRESULT STDMETHODCALLTYPE GetUserID(LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUserID(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGenID(LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE SetUserName(BSTR name) override;
    HRESULT STDMETHODCALLTYPE GetUserData(BYTE *, LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUserData(BYTE *, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMuted(WINBOOL *muted) override;
    // The flag is stored and handed to the second half when a source is split; it does not affect
    // the times reported here.
    HRESULT STDMETHODCALLTYPE SetMuted(WINBOOL muted) override;
    HRESULT STDMETHODCALLTYPE GetLocked(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLocked(WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDirtyRange(REFERENCE_TIME *, REFERENCE_TIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDirtyRange2(REFTIME *, REFTIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDirtyRange(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDirtyRange2(REFTIME, REFTIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Remove() override { return E_NOTIMPL; }
    // Takes the node out of its parent, which may drop the last reference, so a caller needs its
    // own reference to go on using the node.
    HRESULT STDMETHODCALLTYPE RemoveAll() override;
    // The one getter for the timeline that adds no reference; compare GetTimeline.
    HRESULT STDMETHODCALLTYPE GetTimelineNoRef(IAMTimeline **timeline) override;
    // Climbs the parent links and returns S_FALSE with null for a node not yet under a group.
    HRESULT STDMETHODCALLTYPE GetGroupIBelongTo(IAMTimelineGroup **group) override;
    HRESULT STDMETHODCALLTYPE GetEmbedDepth(LONG *) override { return E_NOTIMPL; }

    // IAMTimelineGroup
    HRESULT STDMETHODCALLTYPE SetTimeline(IAMTimeline *timeline) override;
    HRESULT STDMETHODCALLTYPE GetTimeline(IAMTimeline **timeline) override;
    HRESULT STDMETHODCALLTYPE GetPriority(LONG *priority) override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE *a) override;
    // Copies the type, which must be video or audio; the caller keeps its own.
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE *a) override;
    HRESULT STDMETHODCALLTYPE SetOutputFPS(double fps) override;
    HRESULT STDMETHODCALLTYPE GetOutputFPS(double *fps) override;
    HRESULT STDMETHODCALLTYPE SetGroupName(BSTR name) override;
    HRESULT STDMETHODCALLTYPE GetGroupName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE SetPreviewMode(WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreviewMode(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMediaTypeForVB(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputBuffering(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOutputBuffering(int) override { return E_NOTIMPL; }
    // The LONG pointer really leads to a record with an id and a media type.
    HRESULT STDMETHODCALLTYPE SetSmartRecompressFormat(LONG *format) override;
    // Allocates a new record for the caller to free, or gives null with S_FALSE when no format is
    // set.
    HRESULT STDMETHODCALLTYPE GetSmartRecompressFormat(LONG **format) override;
    HRESULT STDMETHODCALLTYPE IsSmartRecompressFormatSet(WINBOOL *set) override;
    HRESULT STDMETHODCALLTYPE IsRecompressFormatDirty(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearRecompressFormatDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRecompFormatFromSource(IAMTimelineSrc *) override { return E_NOTIMPL; }

    // IAMTimelineComp
    HRESULT STDMETHODCALLTYPE VTrackInsBefore(IAMTimelineObj * pVirtualTrack, LONG priority) override;
    HRESULT STDMETHODCALLTYPE VTrackSwapPriorities(LONG, LONG) override { return E_NOTIMPL; }
    // Direct children only, the same range that GetVTrack indexes.
    HRESULT STDMETHODCALLTYPE VTrackGetCount(LONG * pVal) override;
    HRESULT STDMETHODCALLTYPE GetVTrack(IAMTimelineObj * *ppVirtualTrack, LONG which) override;
    // Supports the track type alone and answers E_NOTIMPL for others.
    HRESULT STDMETHODCALLTYPE GetCountOfType(LONG * pVal, LONG * pValWithComps, TIMELINE_MAJOR_TYPE majorType) override;
    // Takes an index from 0 up to, but not including, the count from GetCountOfType, and returns a
    // referenced track.
    HRESULT STDMETHODCALLTYPE GetRecursiveLayerOfType(IAMTimelineObj * *ppVirtualTrack, LONG whichLayer, TIMELINE_MAJOR_TYPE type) override;
    HRESULT STDMETHODCALLTYPE GetRecursiveLayerOfTypeI(IAMTimelineObj * *, LONG *, TIMELINE_MAJOR_TYPE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNextVTrack(IAMTimelineObj *, IAMTimelineObj * *) override { return E_NOTIMPL; }

    // IAMTimelineTrack
    HRESULT STDMETHODCALLTYPE SrcAdd(IAMTimelineObj * pSource) override;
    // pInOut is both the time to search from and, on success, the stop of the source found. It is
    // left alone when nothing is found.
    HRESULT STDMETHODCALLTYPE GetNextSrc(IAMTimelineObj * *ppSrc, REFERENCE_TIME * pInOut) override;
    HRESULT STDMETHODCALLTYPE GetNextSrc2(IAMTimelineObj * *, REFTIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveEverythingBy(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveEverythingBy2(REFTIME, REFTIME) override { return E_NOTIMPL; }
    // Splitting a source in ZeroBetween can raise this count.
    HRESULT STDMETHODCALLTYPE GetSourcesCount(LONG * pVal) override;
    HRESULT STDMETHODCALLTYPE AreYouBlank(LONG * pVal) override;
    HRESULT STDMETHODCALLTYPE GetSrcAtTime(IAMTimelineObj * *, REFERENCE_TIME, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSrcAtTime2(IAMTimelineObj * *, REFTIME, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InsertSpace(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InsertSpace2(REFTIME, REFTIME) override { return E_NOTIMPL; }
    // Removes, trims or splits sources so that nothing lies inside the range. An empty range
    // succeeds without change and a reversed one is refused.
    HRESULT STDMETHODCALLTYPE ZeroBetween(REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd) override;
    HRESULT STDMETHODCALLTYPE ZeroBetween2(REFTIME rtStart, REFTIME rtEnd) override;
    // Safe to use with sources that share a start time, since it goes by position and not by time.
    HRESULT STDMETHODCALLTYPE GetNextSrcEx(IAMTimelineObj * pLast, IAMTimelineObj * *ppNext) override;

    // IAMTimelineVirtualTrack
    HRESULT STDMETHODCALLTYPE TrackGetPriority(LONG * pPriority) override;
    HRESULT STDMETHODCALLTYPE SetTrackDirty() override { return E_NOTIMPL; }

    // IAMTimelineSrc
    HRESULT STDMETHODCALLTYPE GetMediaTimes(REFERENCE_TIME *start, REFERENCE_TIME *stop) override;
    HRESULT STDMETHODCALLTYPE GetMediaTimes2(REFTIME *start, REFTIME *stop) override;
    HRESULT STDMETHODCALLTYPE ModifyStopTime(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ModifyStopTime2(REFTIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FixMediaTimes(REFERENCE_TIME *, REFERENCE_TIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FixMediaTimes2(REFTIME *, REFTIME *) override { return E_NOTIMPL; }
    // Sets which part of the media plays. Together with the placement from SetStartStop it fixes
    // the playing rate: 4 s of media on 2 s of timeline is a rate of 2.
    HRESULT STDMETHODCALLTYPE SetMediaTimes(REFERENCE_TIME Start, REFERENCE_TIME Stop) override;
    HRESULT STDMETHODCALLTYPE SetMediaTimes2(REFTIME Start, REFTIME Stop) override;
    HRESULT STDMETHODCALLTYPE SetMediaLength(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMediaLength2(REFTIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMediaLength(REFERENCE_TIME *length) override;
    HRESULT STDMETHODCALLTYPE GetMediaLength2(REFTIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMediaName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE SetMediaName(BSTR name) override;
    HRESULT STDMETHODCALLTYPE SpliceWithNext(IAMTimelineObj *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamNumber(LONG *num) override;
    HRESULT STDMETHODCALLTYPE SetStreamNumber(LONG num) override;
    HRESULT STDMETHODCALLTYPE IsNormalRate(WINBOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultFPS(double *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultFPS(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStretchMode(int *mode) override;
    // Takes 0 to 3.
    HRESULT STDMETHODCALLTYPE SetStretchMode(int mode) override;

private:
    // Private, so that nodes cannot live on the stack or be deleted directly; Release is the way
    // they end.
    virtual ~TimelineNode();
    // Groups and compositions both hold tracks and share the IAMTimelineComp methods. The
    // difference is that a group cannot be put inside another node.
    bool IsComp() const { return m_type == TIMELINE_MAJOR_TYPE_GROUP || m_type == TIMELINE_MAJOR_TYPE_COMPOSITE; }
    bool IsTrack() const { return m_type == TIMELINE_MAJOR_TYPE_TRACK; }
    // The media time at a timeline time inside the source (linear map).
    REFERENCE_TIME MediaAt(REFERENCE_TIME t) const;
    // Unlinks the child and drops this node's reference, which may destroy it.
    void RemoveChild(TimelineNode* child);

    // Starts at 1 for the creator and is changed only through the interlocked calls in AddRef and
    // Release.
    volatile LONG m_ref = 1;
    // Set by the constructor and not changed afterwards; the answers of QueryInterface depend on
    // that.
    TIMELINE_MAJOR_TYPE m_type;
    // Has to be cleared by ForgetTimeline before the timeline is destroyed.
    IAMTimeline* m_timeline;          // not referenced
    // Null for a node outside any parent, which is also the condition for being added to one.
    // Cleared whenever the parent lets go of the node.
    TimelineNode* m_parent = nullptr;  // not referenced
    // One reference is held per entry. For tracks the order is by start time only after
    // SortedSources has run; for groups and compositions the position is the priority and must not
    // be sorted.
    std::vector<TimelineNode*> m_children;
    // Placement on the timeline in 100 ns units, with the stop at or after the start.
    REFERENCE_TIME m_start = 0, m_stop = 0;
    BOOL m_muted = FALSE;
    std::wstring m_userName;
    // Group
    AM_MEDIA_TYPE m_groupType{};
    // Frames per second, kept above zero by SetOutputFPS.
    double m_fps = 15.0;
    std::wstring m_groupName;
    // Tells whether m_recompress holds a usable type; readers must test it first.
    bool m_hasRecompress = false;
    // Zeroed at the start, like m_groupType, so that freeing it before any type was set does no
    // harm.
    AM_MEDIA_TYPE m_recompress{};
    // Source
    REFERENCE_TIME m_mediaStart = 0, m_mediaStop = 0;
    // Copied to the new node when a source is split, as are the stream number and the stretch
    // mode.
    std::wstring m_mediaName;
    // Zero or more, as SetStreamNumber refuses negative values.
    LONG m_streamNumber = 0;
    int m_stretchMode = 0;
};
