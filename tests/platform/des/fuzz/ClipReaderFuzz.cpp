// Damage target of the editing services' source readers: a clip file read
// as the render engines read it. The decoding reader draws frames forwards,
// backwards and far ahead in every stretch mode and reads audio at another
// speed; the packet reader takes the file as an MPEG-4 320 x 240 source and
// walks its packets from a key frame on.
#include "support/fuzz/FuzzTarget.h"

#include "ClipReader.h"
#include "PacketReader.h"

#include <dshow.h>

#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* s)
{
    return std::wstring(s, s + std::char_traits<char>::length(s));
}

void DriveVideo(const std::wstring& file)
{
    ClipReader reader;
    if (!reader.Open(file, ClipReader::Video))
        return;
    const int w = 66, h = 50;  // odd halves: borders and crops on both axes
    std::vector<BYTE> picture(((w * 3 + 3) & ~3) * h);
    const REFERENCE_TIME times[] = {0, 10000000, 4000000, 300000000, 0};
    int mode = 0;
    for (REFERENCE_TIME t : times)
        reader.DrawFrame(t, picture.data(), w, h, 24, mode++ % 4);
}

void DriveAudio(const std::wstring& file)
{
    ClipReader reader;
    if (!reader.Open(file, ClipReader::Audio) || !reader.StartAudio(5000000, 44100, 2, 1.5))
        return;
    std::vector<int16_t> pcm(4410 * 2);
    for (int i = 0; i < 3; i++)
        reader.ReadAudio(pcm.data(), 4410);
}

void DrivePackets(const std::wstring& file)
{
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = 400000;
    vih.bmiHeader.biSize = sizeof vih.bmiHeader;
    vih.bmiHeader.biWidth = 320;
    vih.bmiHeader.biHeight = 240;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = MAKEFOURCC('F', 'M', 'P', '4');
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    type.subtype.Data1 = vih.bmiHeader.biCompression;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof vih;
    type.pbFormat = reinterpret_cast<BYTE*>(&vih);
    PacketReader reader;
    if (!reader.Open(file, type) || !reader.Start(10000000))
        return;
    PacketReader::Packet p;
    for (int i = 0; i < 64 && reader.Next(p); i++) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("clip.bin");
    if (!file.write(data, size))
        return 0;
    const std::wstring path = Wide(file.path());
    DriveVideo(path);
    DriveAudio(path);
    DrivePackets(path);
    return 0;
}
