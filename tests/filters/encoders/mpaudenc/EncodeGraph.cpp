#include "EncodeGraph.h"

#include <mmreg.h>

#include <FilterChain.h>
#include <GraphWait.h>

EncodeResult EncodeThroughGraph(const std::vector<BYTE>& pcm, const CMediaType& type, const EncodeOptions& options,
                                int chunk)
{
    EncodeResult result;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    const LONGLONG bytesPerSecond = (LONGLONG)wf->nSamplesPerSec * wf->nBlockAlign;
    kit::PushSourceConfig sc;
    sc.types = {type};
    sc.bufferSize = chunk;
    sc.buffers = 8;
    for (size_t at = 0; at < pcm.size(); at += chunk) {
        kit::SampleScript s;
        const size_t n = pcm.size() - at < (size_t)chunk ? pcm.size() - at : (size_t)chunk;
        s.data.assign(pcm.begin() + at, pcm.begin() + at + n);
        s.start = (REFERENCE_TIME)(at * 10000000LL / bytesPerSecond);
        s.stop = (REFERENCE_TIME)((at + n) * 10000000LL / bytesPerSecond);
        sc.samples.push_back(std::move(s));
    }
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Audio;
    FilterChain chain;
    result.hr = chain.Build(sc, kc, CLSID_MpaEncoder);
    if (FAILED(result.hr))
        return result;
    IAudioEncoderOptions* o = nullptr;
    IAudioEncoderSettings* s = nullptr;
    chain.filter->QueryInterface(IID_IAudioEncoderOptions, reinterpret_cast<void**>(&o));
    chain.filter->QueryInterface(IID_IAudioEncoderSettings, reinterpret_cast<void**>(&s));
    if (!o || !s) {
        result.hr = E_NOINTERFACE;
        return result;
    }
    // As the program sets it up.
    o->SetResampling(options.resampling);
    o->SetSampleRate(options.forcedRate);
    MpaEncoderSettings settings = {};
    s->GetSettings(0, &settings);
    settings.bitrate = options.bitrate;
    settings.channelMode = options.channelMode;
    settings.engine8 = 1;
    s->SetSettings(0, &settings);
    o->Release();
    s->Release();
    result.hr = chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, &sc.types[0]);
    if (SUCCEEDED(result.hr))
        result.hr = chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr);
    if (FAILED(result.hr))
        return result;
    AM_MEDIA_TYPE connected = {};
    if (chain.sinkIn->ConnectionMediaType(&connected) == S_OK) {
        result.outputType = connected;
        FreeMediaType(connected);
    }
    IMediaControl* control = nullptr;
    chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    // On the graph's completion, not the sink's records: a waiter woken by
    // every record would cost a thread switch per output sample.
    result.hr = control->Run();
    long code = 0;
    if (SUCCEEDED(result.hr) && (kit::WaitForGraphEnd(chain.graph, &code, 120000) != S_OK || code != EC_COMPLETE))
        result.hr = E_ABORT;
    control->Stop();
    control->Release();
    for (const kit::CapturedSample& c : chain.sink->Samples()) {
        result.payload.insert(result.payload.end(), c.data.begin(), c.data.end());
        result.samples.push_back(EncodedSample{c.start, c.stop, c.hasTime, c.sync, c.data.size()});
    }
    return result;
}
