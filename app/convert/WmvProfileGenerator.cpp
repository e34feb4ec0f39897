/*
 * Turns five plain settings into the XML text of a Windows Media profile with one audio and one
 * video stream. The audio and frame-rate settings are indexes into the tables below, while video
 * bit rate, width and height are written as they stand. The index setters accept any number and
 * the fields are public, so the look-ups check their bounds themselves. BuildProfile works from
 * the current fields on every call and keeps nothing between calls.
 */
#include "WmvProfileGenerator.h"

namespace {

// kbps is the rounded figure for display; bitrate is the exact one and equals avgBytesPerSec times
// 8, as in 8003 * 8 = 64024 for the 64 kBits row.
struct AudioSetting {
    const char* text;
    int kbps;
    int bitrate, channels, samplesPerSec, avgBytesPerSec, blockAlign;
    const char* codecData;
};

// The row number is the stored setting, so reordering rows would change what saved profiles mean.
// The row count has to match AudioSettingCount, which is the bound AudioOf checks.
const AudioSetting kAudio[] = {
    {"8 kBits Mono", 8, 8000, 1, 8000, 1000, 640, "00220000260080070000"},
    {"16 kBits Mono", 16, 16000, 1, 16000, 2000, 640, "002200002E0080070000"},
    {"20 kBits Stereo", 20, 20000, 2, 16000, 2500, 800, "00220000360060090000"},
    {"40 kBits Stereo", 40, 40000, 2, 32000, 5000, 1920, "00880000170080250000"},
    {"64 kBits Stereo", 64, 64024, 2, 44100, 8003, 2973, "008800000F00752E0000"},
    {"128 kBits Stereo", 128, 128016, 2, 44100, 16002, 5945, "008800000F00E55C0000"},
};

// Frame times in 100 ns units, indexed by enmFps: 10,000,000 / 25 = 400000 at index 4. They are
// kept as text so that an invalid setting can be written as an empty value.
const char* const kFrameTimes[] = {"1000000", "666666", "500000", "416666", "400000", "333333"};

const AudioSetting* AudioOf(int setting)
{
    return setting >= 0 && setting < WmvProfileGenerator::AudioSettingCount ? &kAudio[setting] : nullptr;
}

// The member pointer picks the column, so one function serves all numeric fields. A null record
// gives an empty string and thus an empty attribute.
CString Number(const AudioSetting* audio, int AudioSetting::*field)
{
    CString text;
    if (audio)
        text.Format("%d", audio->*field);
    return text;
}

}  // namespace

// Nine modes fold into six settings: 23.97 Hz (mode 5) shares setting 3 with 24 Hz, 29.97 Hz (mode
// 6) shares 5 with 30 Hz, and Auto (mode 8) becomes 25 Hz, setting 4.
int WmvFpsFromFramerate(int framerateMode)
{
    // 10, 15, 20, 24, 25, 23.97, 29.97, 30 Hz and Auto.
    static const int kMap[] = {0, 1, 2, 3, 4, 3, 5, 5, 4};
    // A mode passed through, such as 9 or -1, also lies outside kFrameTimes, so BuildProfile
    // writes an empty frame time for it.
    if (framerateMode < 0 || framerateMode > 8)
        return framerateMode;
    return kMap[framerateMode];
}

void WmvProfileGenerator::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "enmAudiobitrate", enmAudiobitrate);
    SerializeBinary(archive, "lVideobitrate", lVideobitrate);
    SerializeBinary(archive, "enmFps", enmFps);
    SerializeBinary(archive, "iVideoformatWidth", iVideoformatWidth);
    SerializeBinary(archive, "iVideoformatHeight", iVideoformatHeight);
}

bool WmvProfileGenerator::SetVideoBitrate(int bitsPerSecond)
{
    if (bitsPerSecond < 18000 || bitsPerSecond > 7000000)
        return false;
    lVideobitrate = bitsPerSecond;
    return true;
}

bool WmvProfileGenerator::SetWidth(int pixels)
{
    if (pixels < 64 || pixels > 720)
        return false;
    iVideoformatWidth = pixels;
    return true;
}

bool WmvProfileGenerator::SetHeight(int pixels)
{
    if (pixels < 64 || pixels > 576)
        return false;
    iVideoformatHeight = pixels;
    return true;
}

int WmvProfileGenerator::GetAudioKbps() const
{
    const AudioSetting* audio = AudioOf(enmAudiobitrate);
    return audio ? audio->kbps : 0;
}

const char* WmvProfileGenerator::AudioText(int setting)
{
    const AudioSetting* audio = AudioOf(setting);
    return audio ? audio->text : "";
}

CString WmvProfileGenerator::BuildProfile() const
{
    const AudioSetting* audio = AudioOf(enmAudiobitrate);
    const char* frameTime = enmFps >= 0 && enmFps < FpsSettingCount ? kFrameTimes[enmFps] : "";
    const int width = iVideoformatWidth;
    const int height = iVideoformatHeight;
    const int video = lVideobitrate;

    CString text;
    // The literals go through Format, so a percent sign added to them would have to be doubled.
    text.Format("<profile version=\"589824\" storageformat=\"1\" name=\"WM9 - Custom\" "
                "description=\"Streams: 1 audio 1 video\">\r\n");
    text.AppendFormat("  <streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" "
                      "streamname=\"Audio1\" inputname=\"\" bitrate=\"%s\" bufferwindow=\"3000\" "
                      "reliabletransport=\"0\" decodercomplexity=\"\" rfc1766langid=\"de\">\r\n",
                      static_cast<const char*>(Number(audio, &AudioSetting::bitrate)));
    // The subtype begins with the format tag in hexadecimal: 0x161 is the 353 of wFormatTag below.
    // The two have to change together.
    text.AppendFormat("    <wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\" bfixedsizesamples=\"1\" "
                      "btemporalcompression=\"0\" lsamplesize=\"0\">\r\n");
    // The temporary strings from Number live until the end of this statement, so their pointers
    // remain valid throughout the call.
    text.AppendFormat("      <waveformatex wFormatTag=\"353\" nChannels=\"%s\" nSamplesPerSec=\"%s\" "
                      "nAvgBytesPerSec=\"%s\" nBlockAlign=\"%s\" wBitsPerSample=\"16\" codecdata=\"%s\"/>\r\n",
                      static_cast<const char*>(Number(audio, &AudioSetting::channels)),
                      static_cast<const char*>(Number(audio, &AudioSetting::samplesPerSec)),
                      static_cast<const char*>(Number(audio, &AudioSetting::avgBytesPerSec)),
                      static_cast<const char*>(Number(audio, &AudioSetting::blockAlign)),
                      audio ? audio->codecData : "");
    text += "    </wmmediatype>\r\n  </streamconfig>\r\n";
    text.AppendFormat("  <streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" streamnumber=\"2\" "
                      "streamname=\"Video2\" inputname=\"\" bitrate=\"%d\" bufferwindow=\"3000\" "
                      "reliabletransport=\"0\" decodercomplexity=\"\" rfc1766langid=\"de\">\r\n",
                      video);
    // The key frame distance is in 100 ns units: 80000000 is 8 seconds.
    text += "    <videomediaprops maxkeyframespacing=\"80000000\" quality=\"100\"/>\r\n";
    // 33564D57 holds the characters "WMV3" in little-endian order and has to agree with
    // bicompression below.
    text += "    <wmmediatype subtype=\"{33564D57-0000-0010-8000-00AA00389B71}\" bfixedsizesamples=\"0\" "
            "btemporalcompression=\"1\" lsamplesize=\"0\">\r\n";
    // The bit rate appears here and in the streamconfig element; both come from the same local and
    // so cannot differ.
    text.AppendFormat("      <videoinfoheader dwbitrate=\"%d\" dwbiterrorrate=\"0\" avgtimeperframe=\"%s\">\r\n", video,
                      frameTime);
    text.AppendFormat("        <rcsource left=\"0\" top=\"0\" right=\"%d\" bottom=\"%d\"/>\r\n", width, height);
    text.AppendFormat("        <rctarget left=\"0\" top=\"0\" right=\"%d\" bottom=\"%d\"/>\r\n", width, height);
    text.AppendFormat("        <bitmapinfoheader biwidth=\"%d\" biheight=\"%d\" biplanes=\"1\" bibitcount=\"24\" "
                      "bicompression=\"WMV3\" bisizeimage=\"0\" bixpelspermeter=\"0\" biypelspermeter=\"0\" "
                      "biclrused=\"0\" biclrimportant=\"0\"/>\r\n",
                      width, height);
    text += "      </videoinfoheader>\r\n    </wmmediatype>\r\n  </streamconfig>\r\n</profile>\r\n";
    return text;
}
