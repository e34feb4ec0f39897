// Damage target of the encoders' reading of upstream media types: the input
// is the format block of each video format type in turn (the block ends
// where the input does), read for its bitmap header and picture geometry
// as the input pin, buffer sizing and the output type do; the geometry
// then sizes an input frame and its conversion to I420, as Receive would.
#include "support/fuzz/FuzzTarget.h"

#include <VideoGeometry.h>
#include <VideoProcessing.h>

#include <dvdmedia.h>
#include <uuids.h>

#include <cstring>
#include <vector>

namespace {

void Read(const GUID& format, const std::uint8_t* data, std::size_t size)
{
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.formattype = format;
    mt.cbFormat = ULONG(size);
    // Only read: the block ends at the guard page after the input.
    mt.pbFormat = const_cast<BYTE*>(data);
    BitmapHeaderOf(&mt);
    PictureGeometry g;
    if (!GeometryOf(&mt, &g))
        return;
    // Small pictures only: the point is the sizes, not the time.
    if (g.width <= 0 || g.height <= 0 || g.width > 256 || g.height > 256)
        return;
    UMC::VideoData in, out;
    if (in.Init(g.width, g.height, UMC::RGB24) != UMC::UMC_OK || in.Alloc() != UMC::UMC_OK)
        return;
    out.Init(g.width, g.height, UMC::YUV420);
    out.Alloc();
    UMC::VideoProcessing pp;
    UMC::VideoProcessingParams params;
    params.deinterlacing = 1;
    pp.Init(&params);
    pp.GetFrame(&in, &out);
}

// Blocks an upstream filter hands over: a VIDEOINFOHEADER2 with aspect and
// an MPEG-2 block with a sequence header (both readable as any of the four).
void MakeFormatSeeds(mvxfuzz::SeedList& seeds)
{
    std::vector<std::uint8_t> v2(sizeof(VIDEOINFOHEADER2));
    auto* h2 = reinterpret_cast<VIDEOINFOHEADER2*>(v2.data());
    h2->bmiHeader.biWidth = 176;
    h2->bmiHeader.biHeight = -144;
    h2->dwPictAspectRatioX = 16;
    h2->dwPictAspectRatioY = 9;
    seeds.push_back(v2);
    std::vector<std::uint8_t> m2(sizeof(MPEG2VIDEOINFO) + 8);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(m2.data());
    info->hdr.bmiHeader.biWidth = 64;
    info->hdr.bmiHeader.biHeight = 48;
    info->cbSequenceHeader = 12;
    const std::uint8_t seq[12] = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x33, 0, 0, 0, 0};
    std::memcpy(info->dwSequenceHeader, seq, sizeof seq);
    seeds.push_back(m2);
}

}  // namespace

MVX_FUZZ_SEEDS(MakeFormatSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const GUID* f : {&FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_MPEGVideo, &FORMAT_MPEG2Video})
        Read(*f, size ? data : nullptr, size);
    return 0;
}
