// The sample intake without a graph: both streams delivered from one
// thread, as a splitter that reads one file does, a second of each in turn.
// The deliveries never wait for the other stream, every sample reaches the
// file, and with AV sync on the chunks of the two streams interleave within
// the window; without it they follow the deliveries.
#include <gtest/gtest.h>

#include "MemoryOutputFile.h"
#include "Mp4BoxReader.h"

#include <MP4FileWriter.h>
#include <SampleInterleaver.h>
#include <imp4mux.h>

#include <MediaSample.h>
#include <MediaType.h>
#include <mmreg.h>
#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

namespace {

GUID Sub(DWORD tag)
{
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

class Host : public Mp4MuxHost {
public:
    explicit Host(int avSync) : m_avSync(avSync)
    {
        m_video.SetType(&MEDIATYPE_Video);
        const GUID mp4v = Sub(MAKEFOURCC('M', 'P', '4', 'V'));
        m_video.SetSubtype(&mp4v);
        m_video.SetFormatType(&FORMAT_VideoInfo);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(m_video.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        ZeroMemory(vih, sizeof *vih);
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = 320;
        vih->bmiHeader.biHeight = 240;
        vih->AvgTimePerFrame = 400000;
        m_audio.SetType(&MEDIATYPE_Audio);
        const GUID mp2 = Sub(WAVE_FORMAT_MPEG);
        m_audio.SetSubtype(&mp2);
        m_audio.SetFormatType(&FORMAT_WaveFormatEx);
        auto* wfx = reinterpret_cast<WAVEFORMATEX*>(m_audio.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        ZeroMemory(wfx, sizeof *wfx);
        wfx->wFormatTag = WAVE_FORMAT_MPEG;
        wfx->nChannels = 2;
        wfx->nSamplesPerSec = 48000;
        wfx->nAvgBytesPerSec = 24000;
        wfx->nBlockAlign = 1;
    }
    int OutputFormat() override { return MP4_FORMAT_MP4; }
    int AVSync() override { return m_avSync; }
    bool VideoConnected() override { return true; }
    bool AudioConnected() override { return true; }
    // Set when a delivery was held too long, so that a waiting intake lets go.
    bool SyncStopped() override { return stop; }
    bool VideoMediaType(AM_MEDIA_TYPE* mt) override { return SUCCEEDED(CopyMediaType(mt, &m_video)); }
    bool AudioMediaType(AM_MEDIA_TYPE* mt) override { return SUCCEEDED(CopyMediaType(mt, &m_audio)); }

    std::atomic<bool> stop{false};

private:
    int m_avSync;
    CMediaType m_video, m_audio;
};

// The writer's file, kept after the writer closes and drops it.
class SharedFile : public Mp4OutputFile {
public:
    explicit SharedFile(MemoryOutputFile* target) : m_target(target) {}
    HRESULT Create(const char* path) override { return m_target->Create(path); }
    HRESULT Write(const void* p, uint32_t n) override { return m_target->Write(p, n); }
    HRESULT Seek(uint64_t position) override { return m_target->Seek(position); }
    void Close() override { m_target->Close(); }
    bool IsOpen() const override { return m_target->IsOpen(); }

private:
    MemoryOutputFile* m_target;
};

HRESULT Deliver(CMP4FileWriter& w, bool video, REFERENCE_TIME start, uint8_t tag)
{
    BYTE payload[64];
    std::fill(std::begin(payload), std::end(payload), tag);
    HRESULT hr = S_OK;
    CMediaSample* s = new CMediaSample("sample", nullptr, &hr, payload, sizeof payload);
    s->AddRef();
    s->SetActualDataLength(sizeof payload);
    REFERENCE_TIME stop = start + 1;
    s->SetTime(&start, &stop);
    s->SetSyncPoint(TRUE);
    hr = video ? w.ReceiveVideo(s) : w.ReceiveAudio(s);
    s->Release();
    return hr;
}

struct Chunk {
    uint64_t offset;
    int track;
    double first, last;  // seconds
};

// The chunks of both tracks in file order, from their sample tables.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& f, size_t samples[2])
{
    std::vector<Chunk> out;
    for (int t = 0; t < 2; ++t) {
        const std::string trak = "moov/trak[" + std::to_string(t) + "]/mdia/";
        const BoxSpan mdhd = FindPath(f, trak + "mdhd");
        const BoxSpan stbl = FindPath(f, trak + "minf/stbl");
        if (!mdhd.found || !stbl.found)
            return {};
        const double scale = Be32At(f, mdhd.body() + 12);
        const BoxSpan stco = FindChild(f, stbl.body(), stbl.offset + stbl.size, "stco");
        const BoxSpan stsc = FindChild(f, stbl.body(), stbl.offset + stbl.size, "stsc");
        const BoxSpan stts = FindChild(f, stbl.body(), stbl.offset + stbl.size, "stts");
        const std::vector<uint32_t> durations = SttsDurations(f, stts);
        samples[t] = durations.size();
        const uint32_t chunks = Be32At(f, stco.body() + 4), entries = Be32At(f, stsc.body() + 4);
        size_t sample = 0;
        double at = 0;
        for (uint32_t c = 0; c < chunks; ++c) {
            uint32_t perChunk = 0;
            for (uint32_t e = 0; e < entries && Be32At(f, stsc.body() + 8 + 12 * e) <= c + 1; ++e)
                perChunk = Be32At(f, stsc.body() + 12 + 12 * e);
            Chunk k{Be32At(f, stco.body() + 8 + 4 * c), t, at / scale, 0};
            for (uint32_t i = 0; i < perChunk && sample < durations.size(); ++i, ++sample) {
                k.last = at / scale;
                at += durations[sample];
            }
            out.push_back(k);
        }
    }
    std::sort(out.begin(), out.end(), [](const Chunk& a, const Chunk& b) { return a.offset < b.offset; });
    return out;
}

TEST(Mp4FileWriter, BothStreamsFromOneThreadNeverWaitAndInterleave)
{
    const int seconds = 4, frames = 25, audioFrames = 50;
    for (int avSync : {1, 0}) {
        SCOPED_TRACE(avSync);
        Host host(avSync);
        CMP4FileWriter writer(&host);
        MemoryOutputFile file;
        writer.SetFileFactory([&file] { return std::make_unique<SharedFile>(&file); });
        writer.SetFileName(L"memory.mp4");
        ASSERT_EQ(S_OK, writer.Start());
        ASSERT_EQ(2, writer.TrackCount());

        // A second of video, then the same second of audio, from one thread.
        std::promise<void> done;
        std::thread feeder([&] {
            for (int s = 0; s < seconds; ++s) {
                for (int i = 0; i < frames; ++i)
                    Deliver(writer, true, REFERENCE_TIME(s * frames + i) * 400000, uint8_t(i));
                for (int i = 0; i < audioFrames; ++i)
                    Deliver(writer, false, REFERENCE_TIME(s * audioFrames + i) * 200000, uint8_t(i));
            }
            writer.EndOfVideo();
            writer.EndOfAudio();
            done.set_value();
        });
        // An intake that waited for the other stream would take seconds
        // per sample here.
        const bool finished = done.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        host.stop = true;
        feeder.join();
        ASSERT_TRUE(finished) << "a delivery waited for the other stream";
        ASSERT_EQ(S_OK, writer.Finish());

        size_t samples[2] = {0, 0};
        const std::vector<Chunk> chunks = Chunks(file.Flat(), samples);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(size_t(seconds * frames), samples[0]);
        EXPECT_EQ(size_t(seconds * audioFrames), samples[1]);
        if (avSync == 0) {
            // As delivered: a chunk for each second of each stream, and the
            // last sample of each at its end of stream.
            EXPECT_EQ(size_t(2 * seconds + 2), chunks.size());
            continue;
        }
        // A chunk starts no later than the window past the other stream's
        // last sample before it (a unit of the time scales aside).
        double last[2] = {-1, -1};
        for (const Chunk& c : chunks) {
            if (last[1 - c.track] >= 0) {
                EXPECT_LE(c.first - last[1 - c.track], SampleInterleaver::kWindow / 1e6 + 0.001)
                    << "track " << c.track << " chunk at " << c.first;
            }
            last[c.track] = c.last;
        }
        EXPECT_GT(chunks.size(), size_t(2 * seconds)) << "interleaved within the seconds";
    }
}

}  // namespace
