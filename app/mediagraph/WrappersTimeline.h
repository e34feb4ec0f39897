// The editing timeline wrappers: one DSIntWrapper per timeline interface,
// and MediaTimes, the start/stop pair (100-ns units) they pass around.
#pragma once

#include <windows.h>
#include "DShowHeaders.h"

#include "AfxString.h"
#include "DSIntWrapper.h"
#include "qedit_supplement.h"

namespace DES {

struct MediaTimes {
    LONGLONG m_Start = 0;
    LONGLONG m_Stop = 0;

    MediaTimes() = default;
    MediaTimes(LONGLONG start, LONGLONG stop) : m_Start(start), m_Stop(stop) {}
    LONGLONG GetLength() const { return m_Stop - m_Start; }
    void SetLength(LONGLONG length) { m_Stop = m_Start + length; }
    bool IsEmpty() const { return m_Stop - m_Start <= 0; }
};

class iAMTimelineObj : public DirectShow::DSIntWrapper<IAMTimelineObj, IID_IAMTimelineObj> {
    MVX_DS_WRAPPER(iAMTimelineObj, IAMTimelineObj)

    bool SetStartStop(const MediaTimes* times)
    {
        return times && Call([&](IAMTimelineObj* p) { return p->SetStartStop(times->m_Start, times->m_Stop); });
    }
    // (0, 0) without the interface or when the call fails.
    MediaTimes GetStartStop()
    {
        MediaTimes t;
        REFERENCE_TIME start = 0, stop = 0;
        if (Call([&](IAMTimelineObj* p) { return p->GetStartStop(&start, &stop); }))
            t = MediaTimes(start, stop);
        return t;
    }

    CString m_Text;
};

class iAMTimelineComp : public DirectShow::DSIntWrapper<IAMTimelineComp, IID_IAMTimelineComp> {
    MVX_DS_WRAPPER(iAMTimelineComp, IAMTimelineComp)

    // A new empty track inserted into this composition at priority 0; the
    // composition holds it, the caller gets no reference. Null without the
    // interface or when a step fails.
    IAMTimelineObj* AddTrack(IAMTimeline* timeline);
};

class iAMTimelineGroup : public DirectShow::DSIntWrapper<IAMTimelineGroup, IID_IAMTimelineGroup> {
    MVX_DS_WRAPPER(iAMTimelineGroup, IAMTimelineGroup)

    bool SetOutputFPS(double fps)
    {
        return Call([&](IAMTimelineGroup* p) { return p->SetOutputFPS(fps); });
    }
    bool SetMediaType(AM_MEDIA_TYPE* type)
    {
        return Call([&](IAMTimelineGroup* p) { return p->SetMediaType(type); });
    }
    bool GetMediaType(AM_MEDIA_TYPE* type)
    {
        return Call([&](IAMTimelineGroup* p) { return p->GetMediaType(type); });
    }
    // Passes the record {format id 0, the whole type}.
    bool SetSmartRecompressFormat(AM_MEDIA_TYPE* type);
};

class iAMTimelineTrack : public DirectShow::DSIntWrapper<IAMTimelineTrack, IID_IAMTimelineTrack> {
    MVX_DS_WRAPPER(iAMTimelineTrack, IAMTimelineTrack)
};

class iAMTimelineSrc : public DirectShow::DSIntWrapper<IAMTimelineSrc, IID_IAMTimelineSrc> {
    MVX_DS_WRAPPER(iAMTimelineSrc, IAMTimelineSrc)

    // Keeps the name and passes it on.
    bool SetMediaName(const char* name);
    bool SetMediaTimes(const MediaTimes* times)
    {
        return times && Call([&](IAMTimelineSrc* p) { return p->SetMediaTimes(times->m_Start, times->m_Stop); });
    }
    bool SetStretchMode(int mode)
    {
        return Call([&](IAMTimelineSrc* p) { return p->SetStretchMode(mode); });
    }

    CString m_MediaName;
};

class iRenderEngine : public DirectShow::DSIntWrapper<IRenderEngine, IID_IRenderEngine> {
    MVX_DS_WRAPPER(iRenderEngine, IRenderEngine)

    bool SetTimelineObject(IAMTimeline* timeline)
    {
        return Call([&](IRenderEngine* p) { return p->SetTimelineObject(timeline); });
    }
    bool ConnectFrontEnd()
    {
        return Call([](IRenderEngine* p) { return p->ConnectFrontEnd(); });
    }
    bool RenderOutputPins()
    {
        return Call([](IRenderEngine* p) { return p->RenderOutputPins(); });
    }
    // The engine's graph; the engine keeps it alive, the caller gets no
    // reference. Null without one.
    IGraphBuilder* GetFilterGraph();
    // The output pin of group 0 (video) or 1 (audio), without a reference.
    IPin* GetGroupOutputPin(long group);
};

}  // namespace DES
