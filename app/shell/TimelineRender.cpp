// The timeline's editing-timeline build (groups, tracks, one source per
// clip and track, back to back), playing it through the default renderers
// and the re-encoding render handed to the output profile.
#include <cstring>

#include "DebugTrace.h"
#include "WrappersFilter.h"
#include "WrappersGraph.h"
#include "kstOptions.h"
#include "kstTimeline.h"
#include "nLogger.h"
#include "nMediaType.h"

int g_nTimelineRequest = 0;

// Made on first use and kept for the life of the program, so the graph outlasts the Render call
// that built it. Playing has an engine of its own and does not disturb a render.
DES::nRenderEngine& TimelineRenderEngine()
{
    static DES::nRenderEngine engine;
    return engine;
}

DES::nRenderEngine& TimelinePlayEngine()
{
    static DES::nRenderEngine engine;
    return engine;
}

// Comes first in a build, before BuildGroups and PopulateTracks: the wrappers drop their old
// tracks and group before the new timeline is created.
bool kstTimeline::CreateTimeline()
{
    m_strName = "Timeline";
    m_VideoTrack.Attach(nullptr);
    m_AudioTrack.Attach(nullptr);
    m_VideoGroup.Attach(nullptr);
    m_Timeline.Create();
    return true;
}

bool kstTimeline::BuildGroups()
{
    SIZE size = m_Profile.GetOutputSize();
    // A profile without a usable size or rate still gets a valid video group: 352 x 288 at 25
    // frames per second.
    if (size.cx == 0 || size.cy == 0)
        size = SIZE{352, 288};
    double fps = m_Profile.GetFrameRate();
    if (fps < 1.0)
        fps = 25.0;
    m_bAutoSize = true;
    // AVI takes the size gathered from the clips when both sides are positive, otherwise it keeps
    // the profile's. SVCD changes only the width: 480 x 576 becomes 704 x 576.
    if (m_Profile.GetVideoFormat() == kstCompressProfile::FormatAVI) {
        SIZE largest = {0, 0};
        DisplayProperty property = {};
        property.pValue = &largest;
        property.nType = DISPPROP_MAX_SIZE;
        if (m_Clips.SumProperty(&property, 0, 0) && largest.cx > 0 && largest.cy > 0)
            size = largest;
    } else if (m_Profile.GetVideoFormat() == kstCompressProfile::FormatSVCD) {
        size.cx = 704;
    }
    m_Size = size;
    m_dFramesPerSecond = fps;

    IAMTimeline* timeline = m_Timeline.GetTimeline();
    // Video must be added before audio, since Render asks for output pin 0 as video and pin 1 as
    // audio.
    m_VideoGroup.Attach(m_Timeline.AddVideoGroup(24, size, fps));
    m_VideoTrack.Attach(m_VideoGroup.m_Comp.AddTrack(timeline));
    DES::nAMTimelineGroup audioGroup(m_Timeline.AddGroup(44100));
    m_AudioTrack.Attach(audioGroup.m_Comp.AddTrack(timeline));
    m_VideoGroup.m_Group.SetOutputFPS(fps);
    audioGroup.m_Group.SetOutputFPS(fps);
    return true;
}

bool kstTimeline::PopulateTracks()
{
    DES::MediaTimes everything(0, m_Timeline.GetDuration());
    if (everything.m_Stop > 0)
        m_Timeline.ProcessTracks(&everything);
    IAMTimeline* timeline = m_Timeline.GetTimeline();
    for (int i = 0; i < m_Clips.GetCount(); ++i) {
        kstClip* clip = m_Clips.GetAtIndex(i);
        if (!clip)
            continue;
        DES::MediaTimes media(*clip->m_pStart, *clip->m_pStop);
        // The duration is read again for each clip, after the previous one was added, which sets
        // them back to back: clips of 10 and 5 seconds land at 0 to 10 and 10 to 15.
        DES::MediaTimes place(m_Timeline.GetDuration(), 0);
        place.SetLength(media.GetLength());
        clip->m_VideoSource.Attach(m_VideoTrack.AddSource(timeline, clip->m_File, &media, &place, 2));
        clip->m_AudioSource.Attach(m_AudioTrack.AddSource(timeline, clip->m_File, &media, &place, 2));
    }
    return true;
}

bool kstTimeline::PlayTimeline()
{
    CreateTimeline();
    BuildGroups();
    PopulateTracks();
    DES::nRenderEngine& engine = TimelinePlayEngine();
    engine.Create();
    engine.SetTimelineObject(m_Timeline.GetTimeline());
    engine.ConnectFrontEnd();
    engine.RenderOutputPins();
    // Only the control interface is released here; the graph stays with the static engine, so
    // playback goes on after the return.
    if (IGraphBuilder* graph = engine.GetFilterGraph()) {
        IMediaControl* control = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->Run();
            control->Release();
        }
    }
    return true;
}

// Starts or stops the render. In lossless mode the export has run to its end before this returns,
// and true says only that this path was taken, since ExportLossless logs its failures itself. When
// re-encoding, true on a start means that Convert accepted the request.
bool kstTimeline::Render(bool start)
{
    if (s_nLosslessMode && UpdateAllowLossless()) {
        if (start)
            ExportLossless();
        return true;
    }
    DES::nRenderEngine& engine = TimelineRenderEngine();
    if (!start) {
        // The wrapper lets go of the graph before the engine that built it is released.
        m_Graph.Release();
        engine.Release();
        m_bRendering = false;
        return true;
    }

    CreateTimeline();
    BuildGroups();
    PopulateTracks();
    engine.Create();
    engine.SetTimelineObject(m_Timeline.GetTimeline());
    engine.ConnectFrontEnd();

    PreviewSource request;
    request.m_OutputPath = m_Target;
    request.m_pNotify = this;
    IPin* videoPin = engine.GetGroupOutputPin(0);
    IPin* audioPin = engine.GetGroupOutputPin(1);
    // The engine keeps its pins; the wrappers query their own references.
    if (videoPin)
        request.m_VideoPin = videoPin;
    if (audioPin)
        request.m_AudioPin = audioPin;
    m_Graph.Create(engine.GetFilterGraph());
    // The request is a local, but the graph it points to is a member and remains after this call.
    request.m_pGraph = &m_Graph;
    request.m_bOverwriteFiles = g_Options.m_bOverwriteFiles;
    request.m_nReserved1 = 0;
    if (videoPin) {
        DirectShow::nMediaType type = request.m_VideoPin.GetPreferredMediaType(false);
        if (!type.IsEmpty() && g_Logger) {
            SIZE size = type.GetImageSize();
            g_Logger->Log("%d %d", static_cast<int>(size.cx), static_cast<int>(size.cy));
        }
    }
    if (DbgCheckModuleLevel(LOG_TRACE, 1) && m_Graph.GetGraphBuilder()) {
        DirectShow::iGraphBuilder saver(m_Graph.GetGraphBuilder());
        saver.SaveGraphFile(L"qz_timeline.grf");
        if (g_Logger)
            g_Logger->Log("FilterGraph:");
    }

    // Raised only around Convert, which runs inside this call, and lowered again whether or not it
    // succeeds.
    g_nTimelineRequest = 1;
    // The target's folder comes first: if it cannot be provided, Convert is not called.
    if (m_Target.EnsureFolder() && Convert(request))
        m_bRendering = true;
    g_nTimelineRequest = 0;
    return m_bRendering;
}
