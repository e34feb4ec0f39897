// The AAC and AMR-NB encoders: the engine's framing and configuration
// bytes, and the filters in Wine's graph between a PCM push source and
// the MP4 writer, whose files the host judges with ffprobe.
#include "GraphWait.h"
#include "KitChain.h"
#include "PcmSource.h"
#include "PushSource.h"
#include "TestFiles.h"

#include <PcmEncoder.h>
#include <imp4mux.h>
#include <pcm_encoders.h>

#include <mmreg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Exercises the encoders at two levels. The engine tests feed CPcmEncoder a generated sine in
// pieces, flush it and inspect the frames collected in one vector. The filter tests build a graph
// around a push source, hand the encoder filter its option block, join it to the MP4 muxer and run
// to the end of the stream. Each filter test declares a ComScope first, so that COM is left only
// after every chain and interface of the test is gone.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

std::vector<int16_t> Sine(int rate, int channels, double seconds)
{
    const size_t frames = size_t(rate * seconds);
    std::vector<int16_t> pcm(frames * size_t(channels));
    // Samples are interleaved, and channel c carries 440 + 220 * c Hz, so the two sides of a
    // stereo stream differ (440 and 660 Hz).
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * size_t(channels) + size_t(c)] = int16_t(8000 * std::sin(2 * 3.14159265358979 * (440 + 220 * c) * double(i) / rate));
    return pcm;
}

// Pieces of an odd length: frames of the encoder straddle them.
kit::PushSourceConfig PcmSource(int rate, int channels, double seconds)
{
    return kit::PcmSourceConfig(rate, channels, seconds, 3001);
}

std::string Output(const std::string& name)
{
    return mvxtest::fixturePath("pcmencoders", name);
}

// Source -> encoder (configured with the block) -> MP4 writer of the kind.
template <class Block>
void EncodeToFile(const CLSID& encoderClass, const Block& block, int rate, int channels, int kind,
                  const std::string& name)
{
    // The result is ignored because the folder may remain from an earlier run.
    CreateDirectoryA(mvxtest::fixturePath("pcmencoders", "").c_str(), nullptr);
    const std::string path = Output(name);
    // An old output must go first, or the check for the file at the end could pass on a leftover.
    DeleteFileA(path.c_str());
    kit::KitChain chain;
    ASSERT_EQ(S_OK, chain.Build(PcmSource(rate, channels, 3.0), encoderClass));
    IVexaCodecOpts* opts = nullptr;
    ASSERT_EQ(S_OK, chain.filter->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts)));
    Block copy = block;
    // A null block is refused with E_POINTER, and the filter must still take a proper block
    // afterwards.
    EXPECT_EQ(E_POINTER, opts->SetOptions(nullptr, 0));
    EXPECT_EQ(S_OK, opts->SetOptions(&copy, 0));
    opts->Release();
    ASSERT_EQ(S_OK, chain.ConnectSource());

    IBaseFilter* mux = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Mp4Muxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&mux)));
    ASSERT_EQ(S_OK, chain.graph->AddFilter(mux, L"mux"));
    IMP4Mux* kindSetter = nullptr;
    ASSERT_EQ(S_OK, mux->QueryInterface(IID_IMP4Mux, reinterpret_cast<void**>(&kindSetter)));
    kindSetter->SetOutputFormat(kind);
    kindSetter->Release();
    IFileSinkFilter* sink = nullptr;
    ASSERT_EQ(S_OK, mux->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)));
    // The path must be plain ASCII: each char is widened on its own, with no code page conversion.
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(S_OK, sink->SetFileName(wide.c_str(), nullptr));
    sink->Release();
    IPin* out = kit::FilterPin(chain.filter, PINDIR_OUTPUT);
    IPin* in = kit::FilterPin(mux, PINDIR_INPUT, 1);
    ASSERT_TRUE(out && in);
    AM_MEDIA_TYPE offered = {};
    // With no media type given the two pins agree on one themselves, and ConnectDirect puts no
    // other filter between them. The agreed type is then read back from the output pin.
    ASSERT_EQ(S_OK, chain.graph->ConnectDirect(out, in, nullptr));
    ASSERT_EQ(S_OK, out->ConnectionMediaType(&offered));
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(offered.pbFormat);
    // This check has to precede FreeMediaType, which frees the format block that wf points into.
    EXPECT_EQ(encoderClass == CLSID_AacEncoder ? 0xFF : 0xFE, wf->wFormatTag);
    FreeMediaType(offered);
    out->Release();
    in->Release();
    EXPECT_TRUE(chain.RunToEnd(60000));
    // The end code tells a normal end of the stream from a run that was aborted by an error.
    EXPECT_EQ(EC_COMPLETE, chain.endCode);
    mux->Release();
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}

}  // namespace

TEST(PcmEncoder, AacFramesTheResampledStreamAndDescribesIt)
{
    CPcmEncoder enc(PcmCodec::Aac, 44100, 2, 128000);
    // The constructor takes the wanted output and Open the format of the input, so this run goes
    // from 48000 Hz mono to 44100 Hz stereo.
    ASSERT_TRUE(enc.Open(48000, 1)) << enc.LastError();
    EXPECT_EQ(1024, enc.FrameSamples());
    // AAC-LC, 44100 Hz (index 4), two channels.
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x10}), enc.DecoderConfig());
    const std::vector<int16_t> pcm = Sine(48000, 1, 2.0);
    std::vector<EncodedFrame> frames;
    // 777 does not divide the 1024 samples of a frame, so frames span calls. The 96000 samples
    // make 123 full pieces and a last one of 429, which std::min cuts to size. Stepping by samples
    // works only because the input is mono.
    for (size_t at = 0; at < pcm.size(); at += 777)
        ASSERT_TRUE(enc.Encode(pcm.data() + at, std::min<size_t>(777, pcm.size() - at), frames));
    ASSERT_TRUE(enc.Flush(frames));
    // 2 s at 44100 Hz is 86.1 frames, plus the encoder's priming frame.
    EXPECT_GE(frames.size(), 87u);
    // 88200 / 1024 = 86.13 rounds up to 87 frames, 88 with the priming frame, which leaves room
    // for one more.
    EXPECT_LE(frames.size(), 89u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(int64_t(i), frames[i].index);
    EXPECT_FALSE(CPcmEncoder(PcmCodec::Aac, 44100, 2, 128000).Open(0, 2));
}

TEST(PcmEncoder, AmrNbIsNarrowBandMonoWhateverTheInput)
{
    CPcmEncoder enc(PcmCodec::AmrNb, 44100, 2, 12200);
    ASSERT_TRUE(enc.Open(44100, 2)) << enc.LastError();
    EXPECT_EQ(8000, enc.OutputRate());
    EXPECT_EQ(1, enc.OutputChannels());
    EXPECT_TRUE(enc.DecoderConfig().empty());
    const std::vector<int16_t> pcm = Sine(44100, 2, 1.0);
    std::vector<EncodedFrame> frames;
    // The count is in samples per channel: the 88200 interleaved values are 44100 stereo frames.
    ASSERT_TRUE(enc.Encode(pcm.data(), pcm.size() / 2, frames));
    ASSERT_TRUE(enc.Flush(frames));
    ASSERT_GE(frames.size(), 50u);  // 20 ms frames
    for (const EncodedFrame& f : frames) {
        // 12200 bit/s over 20 ms is 244 bits, or 30.5 bytes; rounded up to 31 and with the header
        // that gives 32.
        ASSERT_EQ(32u, f.data.size()) << "a 12.2 kbit/s frame with its header byte";
        EXPECT_EQ(0x3C, f.data[0]);
    }
}

TEST(PcmEncoderFilter, AacAt44100StereoIntoAnMp4)
{
    ComScope com;
    QORV4_AacEncoderParams block = {};
    block.bitrateIndex = 6;     // 128000
    block.sampleRateIndex = 1;  // 44100
    block.channelMode = kAacChannelStereo;
    EncodeToFile(CLSID_AacEncoder, block, 48000, 2, 3, "aac.mp4");
}

TEST(PcmEncoderFilter, AmrNb122IntoA3gp)
{
    ComScope com;
    QORV4_AMRnEncoderParams block = {};
    block.mode = 7;
    EncodeToFile(CLSID_AmrNbEncoder, block, 44100, 2, 2, "amr.3gp");
}

TEST(PcmEncoderFilter, TakesOnlySixteenBitPcm)
{
    ComScope com;
    kit::PushSourceConfig eight = PcmSource(8000, 1, 0.1);
    // Only the bit depth is overwritten; the other format fields stay as PcmSourceConfig filled
    // them.
    reinterpret_cast<WAVEFORMATEX*>(eight.types[0].Format())->wBitsPerSample = 8;
    for (const CLSID* clsid : {&CLSID_AacEncoder, &CLSID_AmrNbEncoder}) {
        kit::KitChain chain;
        // Building the chain succeeds even with this format, as the refusal is due when the source
        // is connected.
        ASSERT_EQ(S_OK, chain.Build(eight, *clsid));
        EXPECT_NE(S_OK, chain.ConnectSource());
    }
}
