// The audio enhancer: +6 dB doubles a -12 dBFS sine through the graph, set
// by the interface's second method as the conversion graph calls it; the
// gain clips at full scale instead of wrapping; 8-bit PCM is refused.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <preprocessing_filters.h>

#include "PcmGain.h"

#include <mmreg.h>
#include <uuids.h>

#include <cmath>
#include <cstring>

namespace {

// Declare it before anything that holds COM objects. Locals are destroyed in reverse order, so COM
// is then closed after the chain has let go of its filters.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

CMediaType PcmType(WORD bits, DWORD rate = 48000, WORD channels = 1)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = bits;
    // Block size and byte rate follow from the other fields: 16-bit mono at 48000 Hz gives 2 bytes
    // a block and 96000 bytes a second.
    wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    mt.SetFormat(reinterpret_cast<BYTE*>(&wfx), sizeof wfx);
    mt.SetSampleSize(wfx.nBlockAlign);
    return mt;
}

// Root mean square of the samples, summed in double so that long signals don't overflow. The
// vector must not be empty, as the sum is divided by its size.
double Rms(const std::vector<int16_t>& v)
{
    double sum = 0;
    for (int16_t s : v)
        sum += double(s) * s;
    return std::sqrt(sum / v.size());
}

TEST(AudioEnhancer, SixDecibelsDoubleASineThroughTheGraph)
{
    ComScope com;
    // 0.5 s of 1 kHz at -12 dBFS in 10 blocks of 2400 samples.
    const double amplitude = 32767.0 * std::pow(10.0, -12.0 / 20.0);
    // The peak is about 8231, so doubling it reaches about 16423. That stays well below full
    // scale, and clipping can't distort the measured ratio.
    std::vector<int16_t> sine(24000);
    for (size_t i = 0; i < sine.size(); i++)
        sine[i] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * 3.14159265358979323846 * 1000.0 * i / 48000.0)));
    kit::PushSourceConfig sc;
    sc.types = {PcmType(16)};
    // 2400 samples of 2 bytes are 4800 bytes and last 50 ms, which is 500000 units of 100 ns in
    // the start and stop times.
    sc.bufferSize = 4800;
    for (int b = 0; b < 10; b++) {
        kit::SampleScript s;
        s.data.resize(4800);
        std::memcpy(s.data.data(), sine.data() + b * 2400, 4800);
        s.start = b * 500000LL;
        s.stop = (b + 1) * 500000LL;
        s.sync = true;
        sc.samples.push_back(s);
    }
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Audio;

    kit::KitChain chain;
    ASSERT_EQ(chain.Build(sc, CLSID_AudioEnhancer), S_OK);
    IAudioEnhancer* enh = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_IAudioEnhancer, reinterpret_cast<void**>(&enh)), S_OK);
    // The conversion graph knows only "the second method, a double".
    using SecondMethod = HRESULT(STDMETHODCALLTYPE*)(void*, double);
    // A COM interface pointer points at its method table. The three IUnknown methods come first,
    // so the interface's second own method is slot 4. Reordering the interface's methods would
    // break this call.
    void** vtable = *reinterpret_cast<void***>(enh);
    EXPECT_EQ(reinterpret_cast<SecondMethod>(vtable[3 + 1])(enh, 6.0), S_OK);
    double gain = 0;
    enh->GetVolume(&gain);
    EXPECT_EQ(gain, 6.0);
    EXPECT_EQ(enh->SetVolume(200.0), E_INVALIDARG);
    enh->Release();

    kit::CaptureSink* sink = chain.AddSink(kc);
    ASSERT_EQ(chain.ConnectSource(), S_OK);
    ASSERT_EQ(chain.ConnectOutput(0, sink), S_OK);
    ASSERT_TRUE(chain.RunToEnd());
    std::vector<int16_t> out;
    for (const auto& s : sink->Samples()) {
        // Blocks are joined by their actual byte size, so the comparison doesn't depend on how the
        // filter divides its output.
        const size_t n = s.data.size() / 2;
        const size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, s.data.data(), n * 2);
    }
    ASSERT_EQ(out.size(), sine.size());
    // 6 dB is a factor of 1.9953, not exactly 2, hence the margin.
    EXPECT_NEAR(Rms(out) / Rms(sine), 2.0, 0.02);
}

TEST(AudioEnhancer, GainClipsAtFullScale)
{
    struct Case {
        int16_t in;
        double db;
        int16_t out;
    };
    // At 6 dB 20000 would become about 39905 and stops at 32767. The factor for -6.0206 dB is one
    // half, so 1000 gives 500.
    const Case cases[] = {
        {20000, 6.0, 32767}, {-20000, 6.0, -32768}, {1000, 0.0, 1000}, {1000, -6.0206, 500}, {-32768, 20.0, -32768},
    };
    for (const Case& c : cases) {
        int16_t s = c.in;
        ApplyPcmGain(&s, 1, GainFactor(c.db));
        EXPECT_EQ(s, c.out) << c.in << " at " << c.db << " dB";
    }
}

TEST(AudioEnhancer, RefusesEightBitPcm)
{
    ComScope com;
    kit::PushSourceConfig sc;
    sc.types = {PcmType(8)};
    kit::KitChain chain;
    ASSERT_EQ(chain.Build(sc, CLSID_AudioEnhancer), S_OK);
    // The chain builds with the filter in it; the refusal has to come when the 8-bit source is
    // connected.
    EXPECT_TRUE(FAILED(chain.ConnectSource()));
}

}  // namespace
