// The WM ASF Writer in Wine's graph: configured with a profile of our
// profile manager it offers one input per stream in the profile's order,
// and RGB frames and PCM from push sources become WMV 8 and WMA 2 at the
// profile's size, frame rate, sample rate and channels (judged by ffprobe
// on the host).
#include "GraphWait.h"
#include "KitChain.h"
#include "PcmSource.h"
#include "PushSource.h"
#include "TestFiles.h"

#include <VideoFrameLayout.h>
#include <WmProfileManager.h>
#include <asfwriter.h>

#include <mmreg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Declared first in each test, so it is destroyed last: a KitChain declared after it is gone
// before CoUninitialize runs.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would match at every place and
// the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The program's text for 320 x 240 at 25 fps, 500 kbit/s, with the
// "64 kBits Stereo" audio values.
std::wstring ProfileText()
{
    // Without MVX_SOURCE_DIR the path starts at the current directory. A file that cannot be
    // opened raises no error here and just gives an empty text.
    const char* source = std::getenv("MVX_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/app/convert/golden/new_generator.prx");
    std::stringstream read;
    read << in.rdbuf();
    std::string t = read.str();
    // The replacements match exact text, and one that finds nothing changes nothing without
    // notice, so they have to follow any change of the golden file. The new bit rate agrees with
    // the audio values below: 8003 bytes a second times 8 is 64024.
    t = Replace(t, "bitrate=\"8000\"", "bitrate=\"64024\"");
    t = Replace(t, "nChannels=\"1\" nSamplesPerSec=\"8000\" nAvgBytesPerSec=\"1000\" nBlockAlign=\"640\"",
                "nChannels=\"2\" nSamplesPerSec=\"44100\" nAvgBytesPerSec=\"8003\" nBlockAlign=\"2973\"");
    t = Replace(t, "18600", "500000");
    // As a frame time in units of 100 ns, 1000000 is 10 fps and 400000 is 25 fps.
    t = Replace(t, "1000000", "400000");
    // The quotes keep the number from matching inside a longer one; every quoted 176 in the text
    // is changed.
    t = Replace(t, "\"176\"", "\"320\"");
    t = Replace(t, "\"144\"", "\"240\"");
    return std::wstring(t.begin(), t.end());
}

// The caller owns the returned reference. The manager is released before the return, so the
// profile has to live without the caller holding its manager. The check is an EXPECT because
// gtest's ASSERT cannot be used in a function that returns a value; after a failure the result can
// be null.
IWMProfile* LoadProfile()
{
    CWmProfileManager* manager = new CWmProfileManager;
    IWMProfile* profile = nullptr;
    const std::wstring text = ProfileText();
    EXPECT_EQ(S_OK, manager->LoadProfileByData(text.c_str(), &profile));
    manager->Release();
    return profile;
}

// Builds all frames in memory with time stamps that follow each other without a gap. Rows carry no
// padding, so the width should be a multiple of four, as 352 and 64 are.
kit::PushSourceConfig VideoSource(int width, int height, int frames, REFERENCE_TIME frameTime)
{
    kit::PushSourceConfig c;
    c.types.push_back(MakeVideoInfoType(MEDIASUBTYPE_RGB24, width, height, frameTime));
    c.bufferSize = width * height * 3;
    for (int f = 0; f < frames; ++f) {
        kit::SampleScript s;
        s.data.resize(size_t(width * height * 3));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                BYTE* p = &s.data[size_t((y * width + x) * 3)];
                // The pattern depends on the frame number in blue and red, so successive pictures
                // differ; the BYTE casts let the values wrap at 256.
                p[0] = BYTE(x + f * 4);
                p[1] = BYTE(y * 2);
                p[2] = BYTE((x ^ y) + f);
            }
        // With a frame time of 200000, frame 0 covers 0 to 200000 and frame 149 ends at 30000000,
        // that is 3 s.
        s.start = f * frameTime;
        s.stop = (f + 1) * frameTime;
        s.sync = true;
        c.samples.push_back(std::move(s));
    }
    return c;
}

kit::PushSourceConfig PcmSource(int rate, int channels, double seconds)
{
    return kit::PcmSourceConfig(rate, channels, seconds, rate / 10);
}

std::wstring PinName(IPin* pin)
{
    // The filter in the info comes with a reference of its own, which has to be given back.
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    if (info.pFilter)
        info.pFilter->Release();
    return info.achName;
}

}  // namespace

TEST(AsfWriter, AProfileMakesOneInputPerStreamInItsOrder)
{
    ComScope com;
    IBaseFilter* writer = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WMAsfWriterFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&writer)));
    EXPECT_EQ(nullptr, kit::FilterPin(writer, PINDIR_INPUT)) << "no pins before a profile";
    IConfigAsfWriter* config = nullptr;
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IConfigAsfWriter, reinterpret_cast<void**>(&config)));
    IWMProfile* profile = LoadProfile();
    ASSERT_NE(nullptr, profile);
    EXPECT_EQ(E_POINTER, config->ConfigureFilterUsingProfile(nullptr));
    ASSERT_EQ(S_OK, config->ConfigureFilterUsingProfile(profile));
    // The profile's order decides the index: sound is input 0 and picture input 1. The other tests
    // connect by these numbers.
    IPin* audio = kit::FilterPin(writer, PINDIR_INPUT, 0);
    IPin* video = kit::FilterPin(writer, PINDIR_INPUT, 1);
    ASSERT_TRUE(audio && video);
    EXPECT_EQ(nullptr, kit::FilterPin(writer, PINDIR_INPUT, 2));
    EXPECT_EQ(L"Audio Input 01", PinName(audio));
    EXPECT_EQ(L"Video Input 01", PinName(video));
    // The preferred types are the profile's shapes.
    IEnumMediaTypes* types = nullptr;
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, audio->EnumMediaTypes(&types));
    ASSERT_EQ(S_OK, types->Next(1, &mt, nullptr));
    EXPECT_EQ(MEDIATYPE_Audio, mt->majortype);
    EXPECT_EQ(44100u, reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat)->nSamplesPerSec);
    DeleteMediaType(mt);
    types->Release();
    ASSERT_EQ(S_OK, video->EnumMediaTypes(&types));
    ASSERT_EQ(S_OK, types->Next(1, &mt, nullptr));
    EXPECT_EQ(MEDIATYPE_Video, mt->majortype);
    EXPECT_EQ(320, reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biWidth);
    DeleteMediaType(mt);
    types->Release();
    // Compressed input is refused: the writer encodes itself.
    CMediaType mp3(&MEDIATYPE_Audio);
    GUID tag = MEDIASUBTYPE_PCM;
    // Audio subtypes share one GUID pattern whose Data1 is the wave format tag, so putting 0x55,
    // the tag of MP3, into the PCM subtype makes the MP3 one.
    tag.Data1 = 0x55;
    mp3.SetSubtype(&tag);
    EXPECT_NE(S_OK, audio->QueryAccept(&mp3));
    IWMProfile* current = nullptr;
    EXPECT_EQ(S_OK, config->GetCurrentProfile(&current));
    // The writer hands back the very object it was given, with a reference that the test must
    // release.
    EXPECT_EQ(profile, current);
    current->Release();
    audio->Release();
    video->Release();
    profile->Release();
    config->Release();
    writer->Release();
}

TEST(AsfWriter, RgbFramesAndPcmBecomeAnAsfFileAtTheProfilesShape)
{
    ComScope com;
    // The result is not checked because the directory may exist from an earlier run.
    CreateDirectoryA(mvxtest::fixturePath("asfwriter", "").c_str(), nullptr);
    const std::string path = mvxtest::fixturePath("asfwriter", "av.wmv");
    // Removes the output of an earlier run, so that the size check at the end can only see a file
    // written by this one.
    DeleteFileA(path.c_str());

    // A 352 x 288 source at 50 fps: scaled and thinned to the profile's.
    kit::KitChain chain;
    // 150 frames of 20 ms last 3 s, as long as the sound pushed below. At the profile's 25 fps
    // about 75 of them are needed.
    ASSERT_EQ(S_OK, chain.Build(VideoSource(352, 288, 150, 200000), CLSID_WMAsfWriterFilter));
    IConfigAsfWriter* config = nullptr;
    ASSERT_EQ(S_OK, chain.filter->QueryInterface(IID_IConfigAsfWriter, reinterpret_cast<void**>(&config)));
    IWMProfile* profile = LoadProfile();
    // Has to come before the connections, since the writer has no input pins until it has a
    // profile.
    ASSERT_EQ(S_OK, config->ConfigureFilterUsingProfile(profile));
    profile->Release();
    config->Release();
    IFileSinkFilter* sink = nullptr;
    ASSERT_EQ(S_OK, chain.filter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)));
    const std::wstring wide(path.begin(), path.end());
    // This path has 303 characters, more than MAX_PATH allows. The good name that follows must
    // still be accepted after the refusal.
    EXPECT_NE(S_OK, sink->SetFileName((L"C:\\" + std::wstring(300, L'a')).c_str(), nullptr));
    ASSERT_EQ(S_OK, sink->SetFileName(wide.c_str(), nullptr));
    sink->Release();

    IPin* videoOut = kit::FilterPin(chain.source, PINDIR_OUTPUT);
    IPin* videoIn = kit::FilterPin(chain.filter, PINDIR_INPUT, 1);
    ASSERT_EQ(S_OK, chain.graph->ConnectDirect(videoOut, videoIn, nullptr));
    videoOut->Release();
    videoIn->Release();
    HRESULT hr = S_OK;
    // The source runs at 48000 Hz and the profile asks for 44100, so the sound has to be resampled
    // on its way.
    kit::PushSource* audio = kit::PushSource::Create(PcmSource(48000, 2, 3.0), &hr);
    ASSERT_TRUE(audio);
    ASSERT_EQ(S_OK, chain.graph->AddFilter(audio, L"audio"));
    IPin* audioOut = kit::FilterPin(audio, PINDIR_OUTPUT);
    IPin* audioIn = kit::FilterPin(chain.filter, PINDIR_INPUT, 0);
    ASSERT_EQ(S_OK, chain.graph->ConnectDirect(audioOut, audioIn, nullptr));
    audioOut->Release();
    audioIn->Release();
    EXPECT_TRUE(chain.RunToEnd(120000));
    EXPECT_EQ(EC_COMPLETE, chain.endCode);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    // A rough lower bound: 3 s at 564024 bits a second would be about 211500 bytes, so a file with
    // little more than headers fails while a well compressed one passes.
    EXPECT_GT(data.nFileSizeLow, 20000u);
}

TEST(AsfWriter, NoFileNameNoStart)
{
    ComScope com;
    kit::KitChain chain;
    ASSERT_EQ(S_OK, chain.Build(VideoSource(64, 64, 2, 400000), CLSID_WMAsfWriterFilter));
    IConfigAsfWriter* config = nullptr;
    ASSERT_EQ(S_OK, chain.filter->QueryInterface(IID_IConfigAsfWriter, reinterpret_cast<void**>(&config)));
    IWMProfile* profile = LoadProfile();
    ASSERT_EQ(S_OK, config->ConfigureFilterUsingProfile(profile));
    IPin* out = kit::FilterPin(chain.source, PINDIR_OUTPUT);
    IPin* in = kit::FilterPin(chain.filter, PINDIR_INPUT, 1);
    ASSERT_EQ(S_OK, chain.graph->ConnectDirect(out, in, nullptr));
    // Once an input is connected the profile is fixed, even if the same one is given again.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, config->ConfigureFilterUsingProfile(profile));
    // Pause is called on the writer itself and not through the graph, so the refusal is the
    // writer's own: it has a profile and a connected input, but no file name was set.
    EXPECT_NE(S_OK, chain.filter->Pause());
    out->Release();
    in->Release();
    profile->Release();
    config->Release();
}
