// The WMV compress section and the system profile list: the WM ASF Writer
// configured through the Windows Media runtime's profile manager.
#include "dsuWMVCompressProfile.h"

#include <DebugTrace.h>
#include <asfwriter.h>
#include <audio_subtypes.h>
#include <outside_filters.h>

#include <ks.h>
#include <ksmedia.h>
#include <uuids.h>

#include <vector>

#include "WmvRuntime.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"
#include "nLogger.h"

namespace {

// {00000050-0000-0010-8000-00AA00389B71} and the MP3 wave tag.
const GUID kMpeg1AudioTag = WaveTagSubtype(0x0050);
// Built like the tag above, by putting the wave format tag into the first field of the common
// audio subtype GUID. BuildCompressSection compares the source's subtype with it to choose the ACM
// wrapper.
const GUID kMp3Tag = WaveTagSubtype(0x0055);

// WmvListProfiles puts these 13 names ahead of the runtime's own and adds no descriptions for
// them. With two lists that start empty, names[13] therefore belongs to descriptions[0].
const char* const kBuiltInNames[] = {
    "WM9 - Modem",    "WM9 - ISDN",     "WM9 - ISDN 2",      "WM9 - DSL 256", "WM9 - DSL 384",
    "WM9 - DSL 512",  "WM9 - DSL 1M",   "WM9 - Smartphone",  "WM9 - PocketPC", "WM9 - Tungsten T3",
    "WM9 - Archos",   "WM9 - E800",     "WM9 - Custom",
};

// The same limits as the range set in the dsuWMVCompressProfile constructor. BuildCompressSection
// holds the rate within them, so a change belongs in both places.
const int kMinBitrate = 18000;
const int kMaxBitrate = 7000000;

// The format needs exactly one integer conversion such as 0x%x, because hr is the single argument
// passed on. Without a logger the call does nothing.
void Info(const char* format, HRESULT hr)
{
    if (g_Logger)
        g_Logger->Log(format, unsigned(hr));
}

// Asks for the length first and converts on the second call. The length -1 makes the count include
// the closing zero, so "abc" gives n = 4 in a single-byte code page. Text that cannot be converted
// gives n = 0 and an empty string.
CString Ansi(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> buffer(n > 0 ? size_t(n) : 1, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), n, nullptr, nullptr);
    return CString(buffer.data());
}

// Takes the pointer by reference and leaves it null, so a second call on the same variable does
// nothing.
template <class T> void SafeRelease(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Adds the filter (created earlier) under the name and connects the pin
// to its first input; on success the pin moves on to its first output.
void InsertDecoder(DirectShow::nFilterGraph& graph, DirectShow::nBaseFilter& filter, const char* name,
                   DirectShow::iPin& pin)
{
    // No failure is reported: the pin then still names the output it had before, and the caller's
    // final ConnectPins tries that one directly. A filter that was added but not connected stays
    // in the graph.
    if (!filter.IsValid() || !graph.AddFilter(filter, name))
        return;
    if (!graph.ConnectPinToFilter(pin, filter))
        return;
    pin = filter.GetOutputPin(0);
}

}  // namespace

// The major version sits in the upper 16 bits, which is why the log lines shift by 16: 0x00090000
// >> 16 gives 9.
int32_t WmvSystemProfileVersionOf(int32_t wmvVersion)
{
    switch (wmvVersion) {
    case 7:
        return 0x00070000;
    case 8:
        return 0x00080000;
    case 9:
        return 0x00090000;
    default:
        return 0x00040000;
    }
}

// Besides filling the lists, a successful run overwrites g_WmvSystemProfileVersion with the
// version the runtime reports. Entries are appended, so the caller empties the lists beforehand if
// it wants a fresh one.
void WmvListProfiles(int32_t version, nArray<CString, const CString&>* names,
                     nArray<CString, const CString&>* descriptions)
{
    if (!g_WmvRuntime.IsAvailable())
        return;
    if (version >= 0x00090000 && names)
        for (const char* name : kBuiltInNames)
            names->Add(name);

    IWMProfileManager* manager = nullptr;
    HRESULT hr = g_WmvRuntime.CreateProfileManager(&manager);
    if (FAILED(hr) || !manager) {
        Info("WmvListProfiles: Failed to create profile manager!  hr=0x%x\n", hr);
        return;
    }
    IWMProfileManager2* manager2 = nullptr;
    hr = manager->QueryInterface(__uuidof(IWMProfileManager2), reinterpret_cast<void**>(&manager2));
    if (FAILED(hr) || !manager2) {
        Info("WmvListProfiles: Failed to QI IWMProfileManager2!  hr=0x%x\n", hr);
        SafeRelease(manager);
        return;
    }
    // The language interface is optional: without it the failure is logged and the list is still
    // built, in whatever language the runtime has set.
    IWMProfileManagerLanguage* language = nullptr;
    hr = manager->QueryInterface(IID_IWMProfileManagerLanguage, reinterpret_cast<void**>(&language));
    if (FAILED(hr) || !language) {
        Info("WmvListProfiles: Failed to QI IWMProfileManagerLanguage!  hr=0x%x\n", hr);
    } else {
        WORD current = 0;
        if (FAILED(language->GetUserLanguageID(&current)) && g_Logger)
            g_Logger->Log("Wmv: Could not get the current language.\n");
        const WORD app = LANGIDFROMLCID(::GetThreadLocale());
        if (g_Logger)
            g_Logger->Log("Wmv: The current WM language ID is 0x%X, the app language id is 0x%X", unsigned(current),
                          unsigned(app));
        // Has to come before the profiles are loaded, since the language decides in which one
        // their names and descriptions are delivered.
        hr = language->SetUserLanguageID(app);
        if (FAILED(hr))
            Info("WmvListProfiles: Could not set profile language!  hr=0x%x\n", hr);
        SafeRelease(language);
    }

    // The version must be set before the count is read, because the count and the indexes of
    // LoadSystemProfile refer to the version currently set. Reading it back shows what the runtime
    // really uses.
    WMT_VERSION readBack = WMT_VER_4_0;
    hr = manager2->SetSystemProfileVersion(WMT_VERSION(version));
    if (SUCCEEDED(hr))
        hr = manager2->GetSystemProfileVersion(&readBack);
    if (FAILED(hr)) {
        Info("WmvListProfiles: Failed to set system profile version!  hr=0x%x\n", hr);
        SafeRelease(manager2);
        SafeRelease(manager);
        return;
    }
    g_WmvSystemProfileVersion = int32_t(readBack);

    DWORD count = 0;
    hr = manager->GetSystemProfileCount(&count);
    if (FAILED(hr)) {
        Info("WmvListProfiles: Failed to read system profile count!  hr=0x%x\n", hr);
        SafeRelease(manager2);
        SafeRelease(manager);
        return;
    }
    if (g_Logger)
        g_Logger->Log("Wmv: There are %d system profiles available for version %d.\n", int(count),
                      int(g_WmvSystemProfileVersion >> 16));

    // A failing profile leaves the loop with break, not return, so the entries added so far stay
    // and both manager interfaces are still released below.
    for (DWORD i = 0; i < count; ++i) {
        IWMProfile* profile = nullptr;
        hr = manager->LoadSystemProfile(i, &profile);
        if (FAILED(hr) || !profile) {
            Info("WmvListProfiles: Failed to load system profile!  hr=0x%x\n", hr);
            break;
        }
        // GetName is called twice: with a null buffer it writes the needed size into length, then
        // it fills the buffer. The one extra element keeps the text terminated.
        DWORD length = 0;
        hr = profile->GetName(nullptr, &length);
        if (FAILED(hr)) {
            Info("WmvListProfiles: Failed to read profile name size!  hr=0x%x\n", hr);
            SafeRelease(profile);
            break;
        }
        std::vector<WCHAR> name(length + 1, L'\0');
        hr = profile->GetName(name.data(), &length);
        if (FAILED(hr)) {
            Info("WmvListProfiles: Failed to read profile name!  hr=0x%x\n", hr);
            SafeRelease(profile);
            break;
        }
        // length still holds the size of the name and is reset before it serves for the
        // description.
        length = 0;
        hr = profile->GetDescription(nullptr, &length);
        if (FAILED(hr)) {
            Info("WmvListProfiles: Failed to read profile description size!  hr=0x%x\n", hr);
            SafeRelease(profile);
            break;
        }
        std::vector<WCHAR> description(length + 1, L'\0');
        hr = profile->GetDescription(description.data(), &length);
        if (FAILED(hr)) {
            Info("WmvListProfiles: Failed to read profile description!  hr=0x%x\n", hr);
            // A description that cannot be read becomes an empty text instead of ending the list,
            // so that this profile still adds one entry to both lists.
            description.assign(1, L'\0');
        }
        DbgLog((LOG_TRACE, 1, "  %3d:  %ls\n", int(i), name.data()));
        if (names)
            names->Add(Ansi(name.data()));
        if (descriptions)
            descriptions->Add(Ansi(description.data()));
        SafeRelease(profile);
    }
    SafeRelease(manager2);
    SafeRelease(manager);
}

// Works in a fixed order: find the graph, add the writer, configure it with the generated profile,
// and only then look at its input pins, because the writer makes its inputs from the profile's
// streams. Video is connected before audio. A failure returns at once and leaves the filters added
// so far in the graph.
int dsuWMVCompressProfile::BuildCompressSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int,
                                                DirectShow::iPin* previewPin)
{
    // Without the runtime no profile can be made: nothing is added.
    if (!g_WmvRuntime.IsAvailable()) {
        if (g_Logger)
            g_Logger->Error("Wmv: the Windows Media runtime is not available");
        return E_FAIL;
    }
    // The graph is not passed in but found through the filter that owns the video pin, so that
    // filter must already be in a graph. If it is in none, the result is 7, the code a failed
    // direct video connection gives too.
    DirectShow::iPin video(videoPin);
    DirectShow::iBaseFilter owner = video.GetFilter();
    DirectShow::iGraphBuilder builder = owner.GetGraph();
    if (!builder.IsValid())
        return 7;
    DirectShow::nFilterGraph graph(builder.GetHeld());

    // The two audio filters are created here but join the graph only in InsertDecoder, when the
    // source's audio type calls for them.
    DirectShow::nBaseFilter writer(CLSID_WMAsfWriterFilter);
    DirectShow::nBaseFilter audioNull(CLSID_AudioNull);
    DirectShow::nBaseFilter mpegDecoder(CLSID_CMpegAudioCodec);
    DirectShow::iFileSinkFilter sink(writer);
    sink.SetFileName(outputPath, nullptr);
    graph.AddFilter(writer, "WMV writer");

    g_WmvSystemProfileVersion = WmvSystemProfileVersionOf(WmvVersion);

    // From here until the writer is configured, config holds a reference that each early return
    // has to release.
    IConfigAsfWriter* config = nullptr;
    if (!writer.GetInterface(IID_IConfigAsfWriter, reinterpret_cast<void**>(&config)) || !config)
        return -1;

    int width = 0, height = 0;
    if (m_Preprocessing.m_Resolution.GetMode() != CResolution::Auto) {
        width = m_Preprocessing.m_Resolution.GetWidth();
        height = m_Preprocessing.m_Resolution.GetHeight();
    } else {
        const SIZE size = video.GetPreferredMediaType(true).GetImageSize();
        width = size.cx;
        height = size.cy;
    }
    if (!m_WMVProfileGenerator.SetWidth(width)) {
        // The generator reports no HRESULT, so the log shows 0 here and for the height.
        Info("Wmv: Failed to set VideoFormatWidth!  hr=0x%x\n", 0);
        config->Release();
        return 1;
    }
    if (!m_WMVProfileGenerator.SetHeight(height)) {
        Info("Wmv: Failed to set VideoformatHeight!  hr=0x%x\n", 0);
        config->Release();
        return 1;
    }
    // Size, frame rate and bit rate all have to be in the generator before BuildProfile turns them
    // into the profile text.
    m_WMVProfileGenerator.SetFps(WmvFpsFromFramerate(m_Preprocessing.m_StandardFramerates.GetMode()));

    IWMProfileManager* manager = nullptr;
    HRESULT hr = g_WmvRuntime.CreateProfileManager(&manager);
    if (FAILED(hr) || !manager) {
        Info("MapProfile: Failed to create profile manager!  hr=0x%x\n", hr);
        config->Release();
        // A null manager can come with a success code. Returning that code could give 0, which the
        // caller reads as built, so E_FAIL takes its place.
        return FAILED(hr) ? hr : E_FAIL;
    }
    // A rate the generator refuses would leave an unrelated older one in
    // the profile: the nearest rate it takes instead.
    int rate = bitrate;
    // A setting of 12000 becomes 18000 and one of 9000000 becomes 7000000. The clamped value goes
    // to the generator only; the member bitrate keeps the user's number.
    if (rate < kMinBitrate || rate > kMaxBitrate) {
        rate = rate < kMinBitrate ? kMinBitrate : kMaxBitrate;
        if (g_Logger)
            g_Logger->Log("Wmv: bit rate %d outside %d to %d, using %d", bitrate, kMinBitrate, kMaxBitrate, rate);
    }
    m_WMVProfileGenerator.SetVideoBitrate(rate);
    const CString text = m_WMVProfileGenerator.BuildProfile();
    std::vector<WCHAR> wide(4097, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), 4096);
    // The buffer has one element more than the conversion may use, and this sets it to zero, so
    // LoadProfileByData gets a terminated text whatever the conversion wrote.
    wide[4096] = L'\0';
    IWMProfile* profile = nullptr;
    hr = manager->LoadProfileByData(wide.data(), &profile);
    if (FAILED(hr) || !profile) {
        Info("Wmv: Failed to LoadProfileByData!  hr=0x%x\n", hr);
        manager->Release();
        config->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    // All three interfaces are released before hr is examined, so the error return and the rest of
    // the method have nothing left to give back.
    hr = config->ConfigureFilterUsingProfile(profile);
    profile->Release();
    manager->Release();
    config->Release();
    if (FAILED(hr)) {
        Info("Wmv: Failed to configure filter to use profile!  hr=0x%x\n", hr);
        return hr;
    }
    if (g_Logger)
        g_Logger->Log("Wmv: Using version %d system profiles.", int(g_WmvSystemProfileVersion >> 16));

    // Stays empty without a preview. If the tee could not be created, the compressor is connected
    // straight to the writer further down and previewPin is left as it was.
    DirectShow::nBaseFilter tee;
    if (previewPin)
        AddFilterByCLSID(graph, tee, CLSID_InfTee, "Infinite Tee");

    DirectShow::iPin first = writer.GetInputPin(0);
    DirectShow::iPin second = writer.GetInputPin(1);
    // The order of the writer's inputs is not assumed. If the first does not prefer video, the
    // second is taken for video, and the check below confirms that it really is.
    const bool firstIsVideo = first.IsValid() && first.GetPreferredMediaType(false).majortype == MEDIATYPE_Video;
    DirectShow::iPin& writerVideo = firstIsVideo ? first : second;
    DirectShow::iPin& writerAudio = firstIsVideo ? second : first;
    if (!writerVideo.IsValid() ||
        writerVideo.GetPreferredMediaType(false).majortype != MEDIATYPE_Video) {
        if (g_Logger)
            g_Logger->Log("Wmv: No Video Input Pin for WMV Writer");
        return 11;
    }
    // Checked even when audioPin is null, so a source without sound also needs a writer with two
    // inputs.
    if (!writerAudio.IsValid()) {
        if (g_Logger)
            g_Logger->Log("Wmv: No Audio Input Pin for WMV Writer");
        return 12;
    }

    if (CompressVideo) {
        if (!m_VideoCompressor.Create() ||
            !graph.AddFilter(m_VideoCompressor, m_VideoCompressor.m_FriendlyName.IsEmpty()
                                                    ? "Video Compressor"
                                                    : (const char*)m_VideoCompressor.m_FriendlyName))
            return 2;
        if (!graph.ConnectPinToFilter(videoPin, m_VideoCompressor))
            return 3;
        if (previewPin && tee.IsValid()) {
            if (!graph.ConnectFilters(m_VideoCompressor, tee))
                return 4;
            // The writer has to be connected first: an Infinite Tee offers a further output once
            // its last free one is in use, and output 1 taken below is that new pin.
            if (!graph.ConnectFilterToPin(tee, writerVideo))
                return 5;
            *previewPin = tee.GetOutputPin(1);
        } else if (!graph.ConnectFilterToPin(m_VideoCompressor, writerVideo)) {
            return 6;
        }
    } else if (!graph.ConnectPins(videoPin, writerVideo)) {
        static_cast<DirectShow::iGraphBuilder&>(graph).SaveGraphFile(L"WmvErr.grf");
        return 7;
    }

    if (audioPin) {
        if (CompressAudio) {
            m_AudioCompressor.Create();
            graph.AddFilter(m_AudioCompressor, m_AudioCompressor.m_FriendlyName.IsEmpty()
                                                   ? "Audio Compressor"
                                                   : (const char*)m_AudioCompressor.m_FriendlyName);
            if (!graph.ConnectPinToFilter(audioPin, m_AudioCompressor))
                return 8;
            if (!graph.ConnectFilterToPin(m_AudioCompressor, writerAudio))
                return 9;
        } else {
            DirectShow::iPin audio(audioPin);
            audio.QueryInterface();
            nArray<DirectShow::nMediaType> types;
            audio.GetMediaTypes(types);
            // The first type the pin offers decides the decoder. A type with no branch here, PCM
            // for instance, goes to the writer undecoded.
            if (types.GetSize() > 0 && types[0].majortype == MEDIATYPE_Audio) {
                const GUID subtype = types[0].subtype;
                if (subtype == MEDIASUBTYPE_MPEG2_AUDIO) {
                    // Two filters in a row: the first call moves audio on to the null filter's
                    // output, and the decoder is attached there. If the first cannot be inserted,
                    // the decoder is tried on the source pin itself.
                    InsertDecoder(graph, audioNull, "Vexa Audio Null", audio);
                    InsertDecoder(graph, mpegDecoder, "MS MPA Decoder", audio);
                } else if (subtype == kMpeg1AudioTag || subtype == MEDIASUBTYPE_MPEG1Payload ||
                           subtype == MEDIASUBTYPE_MPEG1Packet) {
                    InsertDecoder(graph, mpegDecoder, "MS MPA Decoder", audio);
                } else if (subtype == MEDIASUBTYPE_DOLBY_AC3) {
                    // The local wrapper ends with this block, but the graph holds its own
                    // reference to a filter that was added.
                    DirectShow::nBaseFilter ac3(CLSID_Ac3Decoder);
                    InsertDecoder(graph, ac3, "Audio Decoder 3", audio);
                } else if (subtype == kMp3Tag) {
                    DirectShow::nBaseFilter acm(CLSID_ACMWrapper);
                    InsertDecoder(graph, acm, "ACM Wrapper", audio);
                }
            }
            if (!graph.ConnectPins(audio, writerAudio))
                return 10;
        }
    }
    static_cast<DirectShow::iGraphBuilder&>(graph).SaveGraphFile(L"wmv.grf");
    return 0;
}
