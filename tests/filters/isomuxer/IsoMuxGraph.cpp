/*
 * Feeds elementary stream files through the MPEG-4 multiplexer in a DirectShow graph and reports
 * how the run ended. LoadStream cuts a file into timed samples with a matching media type, and
 * Connect wraps that script in a push source joined to a multiplexer pin. Create has to succeed
 * before the other graph methods, which use the graph and multiplexer pointers unchecked. MuxFiles
 * shows the whole order: create, connect, set options and file name, run. The interface pointers
 * gathered on the way are held until the destructor, which also cleans up after a setup that
 * stopped halfway.
 */
#include "IsoMuxGraph.h"

#include <TestFiles.h>

#include <dvdmedia.h>
#include <mmreg.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

const GUID kFormatMpeg2Video = {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
const GUID kSubtypeMpeg2Video = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

// In units of 100 ns: 400000 is 40 ms, one frame at 25 frames per second.
constexpr REFERENCE_TIME kFrame25 = 400000;

// Puts a wave format tag or a FourCC into the first field of the common media subtype GUID; tag
// 0x50 gives 00000050-0000-0010-8000-00AA00389B71.
GUID Sub(DWORD tag)
{
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Packs the first letter into the lowest byte, so "H264" becomes 0x34363248. The uint8_t casts
// keep a negative char from spreading its sign over the upper bytes, and the array type admits
// only four letters plus the terminator.
constexpr DWORD Four(const char (&s)[5])
{
    return DWORD(uint8_t(s[0])) | DWORD(uint8_t(s[1])) << 8 | DWORD(uint8_t(s[2])) << 16 | DWORD(uint8_t(s[3])) << 24;
}

// Size and frame rate are fixed at 320 by 240 and 25 per second, not read from the stream, so a
// fixture of another shape would be announced wrongly. Any codec but Mpeg2 and H264 is announced
// as MP4V.
CMediaType VideoType(StreamCodec c)
{
    CMediaType mt(&MEDIATYPE_Video);
    if (c == StreamCodec::Mpeg2) {
        mt.SetSubtype(&kSubtypeMpeg2Video);
        mt.SetFormatType(&kFormatMpeg2Video);
        auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(mt.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
        ZeroMemory(info, sizeof *info);
        info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->hdr.bmiHeader.biWidth = 320;
        info->hdr.bmiHeader.biHeight = 240;
        info->hdr.AvgTimePerFrame = kFrame25;
        return mt;
    }
    const GUID sub = Sub(c == StreamCodec::H264 ? Four("H264") : Four("MP4V"));
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(vih, sizeof *vih);
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 320;
    vih->bmiHeader.biHeight = 240;
    vih->bmiHeader.biCompression = c == StreamCodec::H264 ? Four("H264") : Four("MP4V");
    vih->AvgTimePerFrame = kFrame25;
    return mt;
}

// Zero bits marks a compressed stream without a fixed sample size: block align becomes 1 and the
// byte rate 0. For 48000 Hz, two channels and 16 bits they are 4 and 192000. The extra bytes
// follow the WAVEFORMATEX directly, and cbSize tells a reader how many there are.
CMediaType AudioType(WORD tag, int rate, int channels, int bits, const std::vector<uint8_t>& extra)
{
    CMediaType mt(&MEDIATYPE_Audio);
    const GUID sub = Sub(tag);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    BYTE* p = mt.AllocFormatBuffer(ULONG(sizeof(WAVEFORMATEX) + extra.size()));
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(p);
    ZeroMemory(wfx, sizeof *wfx);
    wfx->wFormatTag = tag;
    wfx->nChannels = WORD(channels);
    wfx->nSamplesPerSec = DWORD(rate);
    wfx->wBitsPerSample = WORD(bits);
    wfx->nBlockAlign = WORD(bits ? channels * bits / 8 : 1);
    wfx->nAvgBytesPerSec = bits ? DWORD(rate * channels * bits / 8) : 0;
    wfx->cbSize = WORD(extra.size());
    if (!extra.empty())
        std::memcpy(p + sizeof(WAVEFORMATEX), extra.data(), extra.size());
    return mt;
}

// Frame starts from the .idx ffprobe wrote: "pos,flags" per packet.
std::vector<std::pair<size_t, bool>> ReadIndex(const std::string& path)
{
    std::vector<std::pair<size_t, bool>> out;
    std::istringstream in(mvxtest::readWholeText(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // A line "4096,K__" gives position 4096 and a key frame; any other first flag letter gives
        // false. The position has to be a number, since stoull throws otherwise.
        out.emplace_back(size_t(std::stoull(line.substr(0, comma))), line[comma + 1] == 'K');
    }
    if (!out.empty())
        out.front().first = 0;  // whatever leads the first frame goes with it
    return out;
}

// Copies the bytes from "from" up to but not including "to" into a sample with a start time and no
// stop time. The buffer size grows with the largest sample, so that each one fits into a single
// buffer.
void AddSample(kit::PushSourceConfig* c, const std::vector<uint8_t>& data, size_t from, size_t to, REFERENCE_TIME start,
               bool sync)
{
    kit::SampleScript s;
    s.data.assign(data.begin() + long(from), data.begin() + long(to));
    s.start = start;
    s.hasStop = false;
    s.sync = sync;
    c->samples.push_back(std::move(s));
    c->bufferSize = std::max<long>(c->bufferSize, long(to - from));
}

}  // namespace

std::string IsoFixture(const std::string& name)
{
    return mvxtest::fixturePath("isomuxer", name);
}

std::string AmrFixture()
{
    return mvxtest::fixturePath("medialibs", "out/audio.amr");
}

std::string IsoOutput(const std::string& name)
{
    return mvxtest::fixturePath("isomuxer", "out/" + name);
}

// Sample times are computed from the frame number, never read from the stream. AAC and AMR parsing
// stops at a frame cut off by the end of the file, and AAC data shorter than one 7-byte header
// leaves the config without a type or samples.
kit::PushSourceConfig LoadStream(const std::string& path, StreamCodec codec)
{
    kit::PushSourceConfig c;
    c.buffers = 8;
    c.bufferSize = 4096;
    const std::vector<uint8_t> data = mvxtest::readWholeFile(path);
    switch (codec) {
    case StreamCodec::H264:
    case StreamCodec::Mpeg4:
    case StreamCodec::Mpeg2:
    case StreamCodec::Mp2: {
        const bool video = codec != StreamCodec::Mp2;
        if (video)
            c.types.push_back(VideoType(codec));
        else
            c.types.push_back(AudioType(0x50, 48000, 2, 0, {}));
        // An MPEG audio frame holds 1152 samples, which at 48000 Hz makes 240000 units or 24 ms.
        const REFERENCE_TIME step = video ? kFrame25 : 1152LL * 10000000 / 48000;
        const auto index = ReadIndex(path + ".idx");
        for (size_t i = 0; i < index.size(); ++i) {
            // A frame runs to the start of the next one, the last to the end of the file, so no
            // byte after the first frame start is lost.
            const size_t end = i + 1 < index.size() ? index[i + 1].first : data.size();
            AddSample(&c, data, index[i].first, end, REFERENCE_TIME(i) * step, video ? index[i].second : true);
        }
        break;
    }
    case StreamCodec::Aac: {
        // The AudioSpecificConfig after the WAVEFORMATEX, as an encoder gives it.
        if (data.size() < 7)
            break;
        // These fields come from the first ADTS header and describe the whole stream. Object type
        // 2, rate index 3 (48000 Hz) and 2 channels pack into 0x1190, stored high byte first as
        // 0x11, 0x90.
        const int object = ((data[2] >> 6) & 3) + 1, rateIndex = (data[2] >> 2) & 0xF;
        const int channels = ((data[2] & 1) << 2) | (data[3] >> 6);
        static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
        const uint16_t asc = uint16_t(object << 11 | rateIndex << 7 | channels << 3);
        c.types.push_back(AudioType(0xFF, rates[rateIndex], channels, 16, {uint8_t(asc >> 8), uint8_t(asc)}));
        size_t at = 0;
        for (int i = 0; at + 7 <= data.size(); ++i) {
            // The 13-bit frame length is spread over three bytes and includes the header. A value
            // under 7 is therefore invalid, and a zero would keep the loop in place.
            const size_t len = size_t((data[at + 3] & 3) << 11 | data[at + 4] << 3 | data[at + 5] >> 5);
            if (len < 7 || at + len > data.size())
                break;
            // Multiplying before dividing keeps rounding from adding up: at 48000 Hz frame 3
            // starts at 640000, where three rounded steps of 213333 would give 639999.
            AddSample(&c, data, at, at + len, REFERENCE_TIME(i) * 1024 * 10000000 / rates[rateIndex], true);
            at += len;
        }
        break;
    }
    case StreamCodec::Amr: {
        c.types.push_back(AudioType(0xFE, 8000, 1, 16, {}));
        // Payload bytes by frame type, without the header byte. A header of 0x3C has type 7, so
        // the frame takes 31 + 1 = 32 bytes; types with size 0 still advance by their header.
        static const int sizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
        size_t at = data.size() >= 6 && std::memcmp(data.data(), "#!AMR\n", 6) == 0 ? 6 : 0;
        size_t from = 0;  // the magic goes with the first frame
        for (int i = 0; at < data.size(); ++i) {
            const size_t len = size_t(sizes[(data[at] >> 3) & 0xF]) + 1;
            if (at + len > data.size())
                break;
            AddSample(&c, data, from, at + len, REFERENCE_TIME(i) * 200000, true);
            at += len;
            from = at;
        }
        break;
    }
    case StreamCodec::Pcm: {
        c.types.push_back(AudioType(WAVE_FORMAT_PCM, 48000, 2, 16, {}));
        // 4608 bytes are 1152 stereo 16-bit samples, or 24 ms at 48000 Hz, which matches the step
        // of 240000. The last piece may be shorter.
        const size_t piece = 4608;
        for (size_t at = 0, i = 0; at < data.size(); at += piece, ++i)
            AddSample(&c, data, at, std::min(data.size(), at + piece), REFERENCE_TIME(i) * 240000, true);
        break;
    }
    }
    return c;
}

// Works on a graph at any stage of setup, as each pointer is checked. Filters are stopped, then
// removed from the graph, and only then are this object's own references released.
IsoMuxGraph::~IsoMuxGraph()
{
    if (m_imux)
        m_imux->Release();
    if (m_graph) {
        IMediaControl* control = nullptr;
        if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->Stop();
            control->Release();
        }
        // A start that failed at the multiplexer leaves Wine's graph
        // stopped but the sources it paused before running: stop them too.
        for (IBaseFilter* f : m_sources)
            f->Stop();
        for (IBaseFilter* f : m_sources)
            m_graph->RemoveFilter(f);
        if (m_mux)
            m_graph->RemoveFilter(m_mux);
    }
    for (IBaseFilter* f : m_sources)
        f->Release();
    if (m_mux)
        m_mux->Release();
    if (m_graph)
        m_graph->Release();
}

// In process, the multiplexer class linked into the test is built directly and m_object gives
// access to it; otherwise COM creates the registered one and m_object is not set. On failure, what
// was already made is left to the destructor.
HRESULT IsoMuxGraph::Create(bool inProcess)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_graph));
    if (FAILED(hr))
        return hr;
    if (inProcess) {
        CUnknown* u = CFilterMP4Muxer::CreateInstance(nullptr, &hr);
        if (!u)
            return hr;
        m_object = static_cast<CFilterMP4Muxer*>(u);
        // The new object has no references yet; this query takes the first one, which m_mux owns.
        // The destructor does not release m_object, which points to the same object.
        hr = u->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&m_mux));
    } else {
        hr = CoCreateInstance(CLSID_Mp4Muxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&m_mux));
    }
    if (FAILED(hr))
        return hr;
    return m_graph->AddFilter(m_mux, L"vexaPEG MPEG-4 Muxer");
}

HRESULT IsoMuxGraph::Connect(const kit::PushSourceConfig& config, bool video)
{
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(config, &hr);
    if (!source)
        return hr;
    IBaseFilter* f = nullptr;
    source->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&f));
    // Stored before the steps that can fail, so the destructor releases the source whatever
    // happens next.
    m_sources.push_back(f);
    if (FAILED(hr = m_graph->AddFilter(f, video ? L"Video" : L"Audio")))
        return hr;
    IPin* in = nullptr;
    if (FAILED(hr = m_mux->FindPin(video ? L"Video In" : L"Audio In", &in)))
        return hr;
    // A direct connection inserts no other filter: the two pins must agree on a type themselves.
    hr = m_graph->ConnectDirect(source->Pin(), in, nullptr);
    in->Release();
    return hr;
}

// The interface is queried once and kept. The caller borrows it and must not release it, since the
// destructor does.
IMP4Mux* IsoMuxGraph::Mux()
{
    if (!m_imux)
        m_mux->QueryInterface(IID_IMP4Mux, reinterpret_cast<void**>(&m_imux));
    return m_imux;
}

HRESULT IsoMuxGraph::SetFileName(const std::string& path)
{
    IFileSinkFilter* sink = nullptr;
    HRESULT hr = m_mux->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    if (FAILED(hr))
        return hr;
    std::wstring w(path.begin(), path.end());
    hr = sink->SetFileName(w.c_str(), nullptr);
    sink->Release();
    return hr;
}

HRESULT IsoMuxGraph::Pause()
{
    IMediaControl* control = nullptr;
    HRESULT hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(hr))
        return hr;
    hr = control->Pause();
    control->Release();
    return hr;
}

// Empties the event queue without waiting and counts the completions in it. Other events are
// discarded too, and a second call sees only what arrived since. Returns -1 if the graph gives no
// event interface.
int IsoMuxGraph::TakeCompletions()
{
    IMediaEvent* events = nullptr;
    if (FAILED(m_graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))))
        return -1;
    int n = 0;
    long ev = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK) {
        if (ev == EC_COMPLETE)
            ++n;
        events->FreeEventParams(ev, p1, p2);
    }
    events->Release();
    return n;
}

// The result of Run goes into r.pause. An end code of 0 after a successful start means that the
// timeout passed with neither a completion nor an abort.
MuxRun IsoMuxGraph::RunToEnd(DWORD timeoutMs)
{
    MuxRun r;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    m_graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    r.pause = control->Run();
    if (SUCCEEDED(r.pause)) {
        const DWORD deadline = GetTickCount() + timeoutMs;
        DWORD quietUntil = 0;
        // The signed difference survives the wrap of the tick counter: a deadline of 5 seen at
        // 0xFFFFFFF0 still leaves 21 ms. After the first end event the loop listens on for 300 ms,
        // but not beyond the deadline.
        while (LONG(deadline - GetTickCount()) > 0 && (r.endCode == 0 || LONG(quietUntil - GetTickCount()) > 0)) {
            long ev = 0;
            LONG_PTR p1 = 0, p2 = 0;
            if (events->GetEvent(&ev, &p1, &p2, 0) != S_OK) {
                Sleep(10);
                continue;
            }
            if (ev == EC_COMPLETE)
                ++r.completions;
            // Only the first end event sets the code; later completions are just counted. For an
            // abort, the first parameter is the error's HRESULT.
            if ((ev == EC_COMPLETE || ev == EC_ERRORABORT) && r.endCode == 0) {
                r.endCode = ev;
                if (ev == EC_ERRORABORT)
                    r.endError = HRESULT(p1);
                quietUntil = GetTickCount() + 300;  // a second completion would come now
            }
            events->FreeEventParams(ev, p1, p2);
        }
    }
    // Reached after a failed start and a timeout as well, when parts of the graph may still be
    // active.
    control->Stop();
    events->Release();
    control->Release();
    return r;
}

// A null stream is left out of the graph. The first setup step that fails returns early with its
// result in r.pause, the field that otherwise holds the result of the start.
MuxRun MuxFiles(const std::string& out, int kind, const kit::PushSourceConfig* video,
                const kit::PushSourceConfig* audio, int avSync)
{
    IsoMuxGraph g;
    MuxRun r;
    if (FAILED(r.pause = g.Create()))
        return r;
    if (video && FAILED(r.pause = g.Connect(*video, true)))
        return r;
    if (audio && FAILED(r.pause = g.Connect(*audio, false)))
        return r;
    g.Mux()->SetOutputFormat(kind);
    g.Mux()->SetAVSync(avSync);
    if (FAILED(r.pause = g.SetFileName(out)))
        return r;
    return g.RunToEnd();
}
