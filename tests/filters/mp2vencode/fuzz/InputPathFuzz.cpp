// Damage target of the encoder's input path. The first bytes pick the
// subtype, the format type, the format block's length and the options
// (resizing, 4:2:2); a well-formed header of a small picture is laid
// under the damage, so that sizes and depths of every kind reach the
// checks. An input type the input pin accepts sizes the working planes as
// a start does, and the rest of the bytes, in a guard-page buffer, is
// converted into the engine's planes as the sample of that type.
#include "support/fuzz/FuzzTarget.h"

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <GuardedBuffer.h>

#include <vector>

#include "M2vEncoderFilter.h"
#include "M2vFilterSettings.h"
#include "M2vProcessOptions.h"
#include "PlanarYuvConverters.h"

namespace {

int AnswerOk(const char*, const char*, UINT)
{
    return IDOK;
}

m2vEnc* Filter()
{
    static m2vEnc* filter = [] {
        mp2vencode_SetMessageBoxHandler(AnswerOk);
        HRESULT hr = S_OK;
        m2vEnc* f = static_cast<m2vEnc*>(m2vEnc::CreateInstance(nullptr, &hr));
        if (f)
            f->NonDelegatingAddRef();
        return f;
    }();
    return filter;
}

const GUID* const kSubtypes[] = {&MEDIASUBTYPE_YUY2,  &MEDIASUBTYPE_UYVY,     &MEDIASUBTYPE_YV12,
                                 &MEDIASUBTYPE_IYUV,  &MEDIASUBTYPE_I420,     &MEDIASUBTYPE_RGB24,
                                 &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_YUV420SE, &MEDIASUBTYPE_NV12};
const WORD kBits[] = {16, 16, 12, 12, 12, 24, 32, 24, 12};
const GUID* const kFormats[] = {&FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_None, &FORMAT_MPEG2Video};

// Every subtype in both format types, 32 x 32, with its whole picture:
// as it is, resized, and as 4:2:2 interlaced.
void MakeInputSeeds(mvxfuzz::SeedList& seeds)
{
    for (uint8_t subtype = 0; subtype < sizeof kSubtypes / sizeof kSubtypes[0]; ++subtype)
        for (uint8_t format = 0; format < 2; ++format)
            for (uint8_t options : {0x00, 0x01, 0x0E}) {
                std::vector<uint8_t> seed = {subtype, format, 0x80, options, 8, 8, 1, 1};
                const size_t bytes = 32 * 32 * kBits[subtype] / 8;
                for (size_t i = 0; i < bytes; ++i)
                    seed.push_back(static_cast<uint8_t>(i * 13 + subtype));
                seeds.push_back(seed);
            }
}

}  // namespace

MVX_FUZZ_SEEDS(MakeInputSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8 || !Filter())
        return 0;
    const size_t subtype = data[0] % (sizeof kSubtypes / sizeof kSubtypes[0]);
    const GUID& format = *kFormats[data[1] % 4];
    const bool info2 = format == FORMAT_VideoInfo2;
    const size_t full = info2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
    const size_t length = data[2] & 0x80 ? full : full * (data[2] & 0x7F) / 127;

    // A small picture's header, then the damage over it.
    std::vector<BYTE> block(full + 64, 0);
    BITMAPINFOHEADER* bmi = info2 ? &reinterpret_cast<VIDEOINFOHEADER2*>(block.data())->bmiHeader
                                  : &reinterpret_cast<VIDEOINFOHEADER*>(block.data())->bmiHeader;
    bmi->biSize = sizeof *bmi;
    bmi->biWidth = 16 + 2 * (data[4] % 64);
    bmi->biHeight = 16 + 2 * (data[5] % 64);
    bmi->biBitCount = kBits[subtype];
    size_t at = 8;
    if (data[3] & 0x80) {
        const size_t damage = (data[6] % 16) + 1;
        for (size_t i = 0; i < damage && at < size; ++i, ++at)
            block[data[7] % full] ^= data[at] << (i % 8);
    }
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(kSubtypes[subtype]);
    mt.SetFormatType(&format);
    if (length)
        mt.SetFormat(block.data(), static_cast<ULONG>(length));

    m2vOptions* o = M2vProcessOptions();
    o->width = o->height = 0;
    o->resize = data[3] & 0x03;
    o->chroma422 = (data[3] >> 2) & 1;
    o->interlaced = (data[3] >> 3) & 1;
    if (o->resize) {
        o->width = 16 + 16 * (data[6] % 8);
        o->height = 16 + 16 * (data[7] % 8);
    }
    if (Filter()->InputPin()->CheckMediaType(&mt) != S_OK)
        return 0;
    const BITMAPINFOHEADER& h = Filter()->InputHeader();
    const int cw = o->width > 0 ? o->width : h.biWidth, ch = o->height > 0 ? o->height : h.biHeight;
    if (!M2vAllocPlanes(h.biWidth, h.biHeight, cw, ch))
        return 0;
    // The engine's planes of the coded size, with 4:2:2 chroma.
    std::vector<uint16_t> y(static_cast<size_t>(cw) * ch + 64), u(static_cast<size_t>(cw / 2 + 1) * ch + 64),
        v(u.size());
    uint16_t* planes[3] = {y.data(), u.data(), v.data()};
    mvxtest::GuardedBuffer picture(std::vector<uint8_t>(data + at, data + size));
    M2vConvertInput(*kSubtypes[subtype], h, picture.data(), static_cast<LONG>(picture.size()), cw, ch, planes);
    return 0;
}
