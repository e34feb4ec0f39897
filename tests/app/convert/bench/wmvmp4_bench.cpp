// Seconds of the MP4 (H.264 320 x 240, the "iPod  AVC/H.264 320x240"
// preset behind the fast resizer) and WMV ("WMV DSL 512") compress
// sections for a source of 720 x 576 I420 pictures at 25 fps and 48 kHz
// stereo PCM, made on the fly, run to the end in Wine's graph.
// bench_wmvmp4.sh prints them beside ffmpeg making the same files.
//   convert_bench_wmvmp4.exe SECONDS OUTFOLDER
#include <DShowBase.h>
#include <Source.h>
#include <VideoFrameLayout.h>
#include <resize_interfaces.h>

#include <mmreg.h>

#include "GraphWait.h"
#include "WmvRuntime.h"
#include "dsuMPEG4CompressProfile.h"
#include "dsuWMVCompressProfile.h"
#include "kstCompressProfile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// {9346E888-1E1B-4F85-8862-B92BAE5BAC0A} the fast resizer
const CLSID kFastResizer = {0x9346e888, 0x1e1b, 0x4f85, {0x88, 0x62, 0xb9, 0x2b, 0xae, 0x5b, 0xac, 0x0a}};
// The id merely labels the filter in the CSource constructor. PatternSource is made with new in
// AddSource, so no registration or class factory is looked up by it.
const CLSID kPatternSource = {0x5e1f2a10, 0x3b7c, 0x4d21, {0x9a, 0x55, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}};

// One finite track of raw video or PCM. Its unit of work is one buffer, either a picture of 40 ms
// or an audio block of 100 ms, and m_next counts the units already filled.
class PatternPin : public CSourceStream {
public:
    // The length becomes a count of buffers at 10 audio blocks or 25 pictures a second: 60 seconds
    // make 600 blocks or 1500 pictures.
    PatternPin(HRESULT* phr, CSource* filter, bool audio, int seconds)
        : CSourceStream("pattern", phr, filter, audio ? L"Audio" : L"Video"), m_audio(audio),
          m_units(audio ? seconds * 10 : seconds * 25)
    {}
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        // A single type is offered, so position 0 succeeds, a higher one ends the enumeration and
        // a negative one is an error.
        if (position != 0)
            return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
        // The 400000 is in units of 100 ns, which is 40 ms or 25 fps, and agrees with the picture
        // duration used in FillBuffer.
        if (!m_audio) {
            *mt = MakeVideoInfoType(MEDIASUBTYPE_I420, 720, 576, 400000);
            return S_OK;
        }
        // The derived fields must agree: 2 channels of 16 bits make 4 bytes a sample frame, and
        // 48000 of these make 192000 bytes a second.
        WAVEFORMATEX wf = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
        mt->InitMediaType();
        mt->SetType(&MEDIATYPE_Audio);
        mt->SetSubtype(&MEDIASUBTYPE_PCM);
        mt->SetFormatType(&FORMAT_WaveFormatEx);
        mt->SetSampleSize(4);
        mt->SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = 4;
        // FillBuffer writes exactly this much, so the two must change together: 4800 frames of 4
        // bytes are 19200 bytes, and one I420 picture is 622080 bytes.
        request->cbBuffer = m_audio ? 4800 * 4 : 720 * 576 * 3 / 2;
        ALLOCATOR_PROPERTIES actual;
        return alloc->SetProperties(request, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override
    {
        // S_FALSE makes the base class send the end of stream and leave its loop. The graph needs
        // that from both tracks before it can report the EC_COMPLETE that RunSeconds looks for.
        if (m_next >= m_units)
            return S_FALSE;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        REFERENCE_TIME start = m_next * (m_audio ? 1000000 : 400000), stop = start + (m_audio ? 1000000 : 400000);
        if (m_audio) {
            int16_t* s = reinterpret_cast<int16_t*>(p);
            // The phase goes on from the block number, so blocks join without a jump. A step of
            // 0.0523 radians at 48 kHz is a tone of about 400 Hz, the same in both channels.
            for (int i = 0; i < 4800; ++i)
                s[2 * i] = s[2 * i + 1] = int16_t(6000 * std::sin((m_next * 4800 + i) * 0.0523));
            sample->SetActualDataLength(4800 * 4);
        } else {
            // Moving gradients: cheap to make, real work to encode.
            for (int y = 0; y < 576; ++y)
                for (int x = 0; x < 720; ++x)
                    p[y * 720 + x] = BYTE(x + y + m_next * 3);
            // Both chroma planes lie behind the luma and together take half its size. They share
            // one value, which climbs from 128 to 191 and starts over after 64 pictures.
            std::memset(p + 720 * 576, BYTE(128 + m_next % 64), 720 * 576 / 2);
            sample->SetActualDataLength(720 * 576 * 3 / 2);
        }
        sample->SetTime(&start, &stop);
        // Uncompressed data can be decoded from any sample, so each is marked as a sync point.
        sample->SetSyncPoint(TRUE);
        ++m_next;
        return S_OK;
    }
    // Runs on the streaming thread before the first FillBuffer, because a segment has to be
    // announced ahead of its samples. Ten seconds give a stop time of 100000000.
    HRESULT OnThreadStartPlay() override
    {
        DeliverNewSegment(0, REFERENCE_TIME(m_units) * (m_audio ? 1000000 : 400000), 1.0);
        return S_OK;
    }

private:
    bool m_audio;
    int m_units;
    // Nothing sets this back to 0, so a pin plays its track once. A second run needs a new source.
    int m_next = 0;
};

class PatternSource : public CSource {
public:
    PatternSource(bool audio, int seconds, HRESULT* phr) : CSource("pattern", nullptr, kPatternSource, phr)
    {
        // The pin adds itself to the filter in its base constructor and the filter deletes it, so
        // the pointer is not kept.
        new PatternPin(phr, this, audio, seconds);
    }
};

// Returns a pin with a reference that the caller must release. A pin's references count on its
// filter, so the source lives as long as the graph or the caller holds it.
IPin* AddSource(IGraphBuilder* graph, bool audio, int seconds)
{
    HRESULT hr = S_OK;
    PatternSource* source = new PatternSource(audio, seconds, &hr);
    // A new base class object starts with a count of zero. Without this reference, a temporary one
    // taken and released inside AddFilter could destroy it.
    source->AddRef();
    graph->AddFilter(source, audio ? L"audio" : L"video");
    // GetPin hands out the pin without a reference, so one is added for the caller.
    IPin* pin = source->GetPin(0);
    pin->AddRef();
    source->Release();
    return pin;
}

// Gives the wall time from Run to the graph's end, or -1 if the graph did not start, failed or was
// not complete within an hour.
double RunSeconds(IGraphBuilder* graph)
{
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    const auto begin = std::chrono::steady_clock::now();
    long code = 0;
    if (SUCCEEDED(control->Run()))
        kit::WaitForGraphEnd(graph, &code, 3600000);
    // Taken before Stop, so that shutting the graph down is not counted.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    control->Stop();
    control->Release();
    return code == EC_COMPLETE ? s : -1;
}

// Returns the first entry with exactly this name, spaces included, or null. The entry still
// belongs to the list.
template <class T> T* Find(nArray<T*>& list, const char* name)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (std::strcmp(list[i]->name, name) == 0)
            return list[i];
    return nullptr;
}

IGraphBuilder* NewGraph()
{
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    return graph;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string folder = argc > 2 ? argv[2] : ".";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int rc = 0;
    {
        // The profile lives in this inner block so that it is destroyed before CoUninitialize.
        kstCompressProfile profile;
        dsuMPEG4CompressProfile* mp4 = Find(profile.MPEG4Profiles, "iPod  AVC/H.264 320x240");
        dsuWMVCompressProfile* wmv = Find(profile.WMVProfiles, "WMV DSL 512");

        IGraphBuilder* graph = NewGraph();
        IPin* video = AddSource(graph, false, seconds);
        IPin* audio = AddSource(graph, true, seconds);
        IBaseFilter* resizer = nullptr;
        // If the resizer cannot be created the pointer stays null, scaled stays null too, and the
        // MP4 build is reported as -100.
        CoCreateInstance(kFastResizer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&resizer));
        IResize* resize = nullptr;
        IPin* scaled = nullptr;
        if (resizer && SUCCEEDED(resizer->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)))) {
            // The size is set before either pin is connected.
            resize->put_Size(320, 240, ResizeStretch);
            resize->Release();
            graph->AddFilter(resizer, L"resizer");
            IEnumPins* pins = nullptr;
            resizer->EnumPins(&pins);
            IPin* pin = nullptr;
            while (pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                pin->QueryDirection(&dir);
                if (dir == PINDIR_INPUT)
                    graph->ConnectDirect(video, pin, nullptr);
                else if (!scaled)
                    scaled = pin, pin = nullptr;
                // The first output pin was moved to scaled together with its reference, leaving
                // pin null. Other pins are released here.
                if (pin)
                    pin->Release();
            }
            pins->Release();
        }
        // -100 means that the build was not tried; 0 is the one result that lets the graph run.
        const int built = mp4 && scaled ? mp4->BuildGraph((folder + "\\ours.mp4").c_str(), scaled, audio, true) : -100;
        const double mp4Seconds = built == 0 ? RunSeconds(graph) : -1;
        std::printf("ours MP4 H.264 320x240: %.2f s (build %d)\n", mp4Seconds, built);
        if (scaled)
            scaled->Release();
        if (resizer)
            resizer->Release();
        video->Release();
        audio->Release();
        graph->Release();

        // The first pair of sources has run out, so the WMV section gets a new graph and new
        // sources.
        graph = NewGraph();
        video = AddSource(graph, false, seconds);
        audio = AddSource(graph, true, seconds);
        // WMV takes the 720 x 576 pictures directly, without the resizer, and is tried only where
        // the runtime is available.
        const int wmvBuilt = wmv && g_WmvRuntime.IsAvailable()
                                 ? wmv->BuildCompressSection((folder + "\\ours.wmv").c_str(), video, audio, 0, nullptr)
                                 : -100;
        const double wmvSeconds = wmvBuilt == 0 ? RunSeconds(graph) : -1;
        std::printf("ours WMV DSL 512: %.2f s (build %d)\n", wmvSeconds, wmvBuilt);
        video->Release();
        audio->Release();
        graph->Release();
        // A failed or skipped section left -1 here, so the exit code is 0 only when both were
        // timed.
        rc = mp4Seconds > 0 && wmvSeconds > 0 ? 0 : 1;
    }
    CoUninitialize();
    return rc;
}
