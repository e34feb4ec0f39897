// DvCaptureGraph: the DirectShow objects of DV capture: a filter graph with
// a capture graph builder, the first video input device that delivers DV
// with its tape transport, device and time-code interfaces, the video
// window, the preview graph and the graph that records the DV stream into
// an AVI file with separate video and audio streams (type-2 DV AVI).
// Every operation returns the HRESULT of its first failing call; the
// controller reports.
#pragma once

#include "DShowHeaders.h"

// Device types of IAMExtDevice's ED_DEVCAP_DEVICE_TYPE that MinGW lacks.
#ifndef ED_DEVTYPE_CAMERA
#define ED_DEVTYPE_CAMERA 4996
#endif
// The shuttle mode of IAMExtTransport (MinGW lacks it too).
#ifndef ED_MODE_SHUTTLE_DV
#define ED_MODE_SHUTTLE_DV 5029
#endif

class DvCaptureGraph {
public:
    enum { DvModeCamera = 0, DvModeTapePlayer = 1, DvModeUnknown = 2 };

    DvCaptureGraph();
    ~DvCaptureGraph();
    DvCaptureGraph(const DvCaptureGraph&) = delete;
    DvCaptureGraph& operator=(const DvCaptureGraph&) = delete;

    // Graph, builder, the first DV device and its interfaces: S_OK when all
    // of it stands, S_FALSE without any video input device, E_FAIL when no
    // device offers DV.
    HRESULT BuildBasicGraph();
    HRESULT GetDvMode(int* mode);
    HRESULT MakePreviewGraph();
    HRESULT MakeDvToFileGraph_Type2(const char* fileName);
    // Removes every filter downstream of the filter (never the capture
    // filter itself).
    HRESULT RemoveDownstream(IBaseFilter* filter);
    HRESULT Run();
    void Stop();

    IGraphBuilder* m_pGraph;
    ICaptureGraphBuilder2* m_pBuilder;
    IMediaControl* m_pControl;
    IMediaEventEx* m_pEvent;
    IBaseFilter* m_pCapture;
    IBaseFilter* m_pSecondFilter;
    IVideoWindow* m_pVideoWindow;
    IUnknown* m_pFurther;
    IAMExtDevice* m_pDevice;
    IAMExtTransport* m_pTransport;
    IAMTimecodeReader* m_pTimecode;
    char m_szDeviceName[260];
    int m_nDvMode;

private:
    HRESULT FindDevice();
    HRESULT MakeAviWriter(const WCHAR* fileName, IBaseFilter** mux, IFileSinkFilter** sink);
    HRESULT m_hrCom;
};
