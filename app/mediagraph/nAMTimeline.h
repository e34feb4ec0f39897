// The editing timeline as the cutter builds it: groups with one track each,
// sources placed one after the other or at given times, ranges cut out of
// every track at once (the material after a cut closes the gap), and a
// render engine that is always scrapped before it is released.
#pragma once

#include "WrappersTimeline.h"

namespace DirectShow {
class nMediaType;
}

namespace DES {

// Timeline node types of CreateEmptyNode.
enum { kNodeComposite = 1, kNodeTrack = 2, kNodeSource = 4, kNodeGroup = 128 };

class nAMTimelineGroup {
public:
    explicit nAMTimelineGroup(IUnknown* node = nullptr);
    virtual ~nAMTimelineGroup();
    virtual void Attach(IUnknown* node);

    iAMTimelineObj m_Obj;
    iAMTimelineComp m_Comp;
    iAMTimelineGroup m_Group;
};

class nAMTimelineTrack {
public:
    explicit nAMTimelineTrack(IUnknown* node = nullptr);
    virtual ~nAMTimelineTrack();
    virtual void Attach(IUnknown* node);

    long GetSourceCount();
    // The index-th source in start order, without a reference; null past the end.
    IAMTimelineObj* GetSource(long index);
    // A new source node of the file: at the given timeline times when they
    // have a length, else right after the last source (0 on an empty track)
    // for the media length. The track holds it; null on failure.
    IAMTimelineObj* AddSource(IAMTimeline* timeline, const char* file, MediaTimes* mediaTimes,
                              MediaTimes* timelineTimes, int stretchMode);
    // Cuts the range out and moves everything after it earlier by its length.
    bool RemoveRange(MediaTimes* range);

    iAMTimelineObj m_Obj;
    iAMTimelineTrack m_Track;
    iAMTimelineComp m_Comp;
};

class nAMTimelineSrc {
public:
    explicit nAMTimelineSrc(IUnknown* node = nullptr);
    virtual ~nAMTimelineSrc();
    virtual void Attach(IUnknown* node);

    iAMTimelineObj m_Obj;
    iAMTimelineSrc m_Src;
};

class nAMTimeline {
public:
    nAMTimeline() = default;
    virtual ~nAMTimeline();
    nAMTimeline(const nAMTimeline&) = delete;
    nAMTimeline& operator=(const nAMTimeline&) = delete;

    bool Create();
    IAMTimeline* GetTimeline() const { return m_pTimeline; }
    LONGLONG GetDuration();

    // The group functions return the new group node; the timeline holds it.
    // 16-bit stereo PCM at the rate.
    IAMTimelineObj* AddGroup(int sampleRate);
    // Uncompressed RGB of the bit count and size, at the rate when it is not 0.
    IAMTimelineObj* AddVideoGroup(int bitCount, SIZE size, double framesPerSecond);
    // The export group: the type as smart-recompress format and group type,
    // at its frame rate.
    IAMTimelineObj* AddRecompressGroup(DirectShow::nMediaType* type);
    // Cuts the range out of every track of every group.
    bool ProcessTracks(MediaTimes* range);

private:
    IAMTimelineObj* NewGroup();
    IAMTimelineObj* FinishGroup(IAMTimelineObj* node);

    IAMTimeline* m_pTimeline = nullptr;
};

class nRenderEngine : public iRenderEngine {
public:
    explicit nRenderEngine(IUnknown* owner = nullptr) : iRenderEngine(owner) {}
    ~nRenderEngine() override;
    // Scraps the held engine, then releases it; false when none is held.
    bool Release() override;
    virtual bool Create();
};

// Stores the size; true when it is empty (either side 0).
bool IsSizeEmpty(const SIZE& size);
bool SetSize(SIZE& size, long cx, long cy);

}  // namespace DES
