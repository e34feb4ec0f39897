#include "EngineSettings.h"

#include <algorithm>

namespace mpv2 {
namespace {

enum Interlace { kKeep, kProgressive, kInterlaced };

// One row per preset code. bitRate 0 takes the block's; peak 0 derives the
// peak from the rate control mode.
struct Preset {
    int code;
    bool mpeg1;
    int bitRate;
    int peak;
    int bufferBits;
    bool forceCbr;
    bool intraOnly;
    bool chroma422;
    Interlace interlace;
    bool scanOffset;
    bool forceVbr;
};

const int kMainLevelBuffer = 1835008;  // MP@ML, also DVD and SVCD
const int kHighLevelBuffer = 9781248;  // MP@HL
const int k422Buffer = 9437184;        // 4:2:2 profile at main level
// Peak rates up to this one (VCD's 1.15 and SVCD's 2.52 Mbit/s) re-code
// pictures that do not fit (see recodeToFit).
const int64_t kRecodeToFitPeak = 3000000;

const Preset kPresets[] = {
    {1, true, 1150000, 1150000, 327680, true, false, false, kProgressive, false, false},  // VideoCD
    {2, false, 0, 2520000, kMainLevelBuffer, false, false, false, kKeep, true, false},    // SVCD
    {3, false, 0, 9800000, kMainLevelBuffer, false, false, false, kKeep, false, false},   // DVD
    {4, false, 4000000, 4000000, 475136, false, false, false, kKeep, false, false},       // MP@LL
    {5, false, 8000000, 15000000, kMainLevelBuffer, false, false, false, kKeep, false, false},
    {6, false, 12000000, 80000000, kHighLevelBuffer, false, false, false, kKeep, false, false},
    {7, false, 15000000, 80000000, kHighLevelBuffer, false, false, false, kKeep, false, false},
    {8, false, 30000000, 80000000, kHighLevelBuffer, false, false, false, kKeep, false, false},
    {9, false, 45000000, 80000000, kHighLevelBuffer, false, false, false, kKeep, false, false},
    {10, false, 50000000, 50000000, k422Buffer, true, true, true, kKeep, false, false},  // D-10
    {11, false, 0, 0, kHighLevelBuffer, false, true, false, kKeep, false, false},
    {12, false, 0, 0, k422Buffer, false, true, true, kKeep, false, false},
    {13, false, 0, 0, k422Buffer, false, true, true, kKeep, false, false},
    {14, false, 0, 80000000, kHighLevelBuffer, false, false, false, kProgressive, false, false},
    {15, false, 0, 80000000, kHighLevelBuffer, false, false, false, kInterlaced, false, false},
    {16, true, 2000000, 0, kMainLevelBuffer, false, false, false, kProgressive, false, false},
    {17, true, 3000000, 0, kMainLevelBuffer, false, false, false, kProgressive, false, false},
    {18, true, 4000000, 0, kMainLevelBuffer, false, false, false, kProgressive, false, false},
    {19, true, 6000000, 0, kMainLevelBuffer, false, false, false, kProgressive, false, false},
    {51, true, 0, 0, kMainLevelBuffer, false, false, false, kProgressive, false, true},
    {52, false, 0, 0, kMainLevelBuffer, false, false, false, kKeep, false, true},
};

const Preset* FindPreset(int code)
{
    for (const Preset& p : kPresets)
        if (p.code == code)
            return &p;
    return nullptr;
}

// Frames per 1000 s to the frame_rate_code and the exact fraction the
// sequence header codes (the MPEG primitives sit above this layer).
unsigned FrameRate(int perThousand, int* num, int* den)
{
    switch (perThousand) {
    case 23976:
        *num = 24000;
        *den = 1001;
        return 1;
    case 24000:
        *num = 24;
        *den = 1;
        return 2;
    case 25000:
        *num = 25;
        *den = 1;
        return 3;
    case 29970:
        *num = 30000;
        *den = 1001;
        return 4;
    case 30000:
        *num = 30;
        *den = 1;
        return 5;
    case 50000:
        *num = 50;
        *den = 1;
        return 6;
    case 59940:
        *num = 60000;
        *den = 1001;
        return 7;
    case 60000:
        *num = 60;
        *den = 1;
        return 8;
    }
    return 0;
}

}  // namespace

bool AspectRatio(int code, int* num, int* den)
{
    switch (code) {
    case 1:
        *num = 0;
        *den = 0;
        return true;  // square samples
    case 2:
        *num = 4;
        *den = 3;
        return true;
    case 3:
        *num = 16;
        *den = 9;
        return true;
    case 4:
        *num = 221;
        *den = 100;
        return true;
    }
    return false;
}

int ResolveSettings(const m2vEncParams& b, const mpv2SequenceHeader& header, const mpv2SequenceExtension& extension,
                    EngineSettings* s)
{
    *s = EngineSettings();
    const Preset* preset = FindPreset(b.profile);
    if (b.profile != 0 && !preset)
        return kBadParameters;
    s->mpeg1 = preset ? preset->mpeg1 : b.codec == 1;

    s->width = b.width;
    s->height = b.height;
    // Macroblock rows of 4:2:0 need even sizes; the sequence header holds 12
    // bits of each (MPEG-2's extension adds 2 more).
    const int maxSize = s->mpeg1 ? 4095 : 16383;
    if (s->width < 16 || s->height < 16 || s->width % 2 || s->height % 2 || s->width > maxSize || s->height > maxSize)
        return kBadParameters;
    s->frameRateCode = FrameRate(b.frame_rate, &s->rateNum, &s->rateDen);
    if (!s->frameRateCode)
        return kBadParameters;

    if (b.N < 1 || b.M < 0)
        return kBadParameters;
    s->gop = b.N;
    s->bFrames = b.M > 1 ? b.M - 1 : 0;
    if (preset && preset->intraOnly) {
        s->gop = 1;
        s->bFrames = 0;
    }
    // DVD players expect at most half a second between I pictures.
    if (b.profile == 3)
        s->gop = std::min(s->gop, b.frame_rate == 25000 || b.frame_rate == 50000 ? 15 : 18);
    if (s->bFrames >= s->gop)
        s->bFrames = s->gop > 1 ? s->gop - 1 : 0;
    s->bFrames = std::min(s->bFrames, 4);

    s->chroma422 = b.chroma_code == 422 || extension.chroma_format == 2 || (preset && preset->chroma422);
    if (s->chroma422 && s->mpeg1)
        return kBadParameters;

    int aspectNum, aspectDen;
    if (!AspectRatio(header.aspect_ratio_information, &aspectNum, &aspectDen))
        return kBadParameters;
    s->aspectCode = header.aspect_ratio_information;

    s->interlaced = !s->mpeg1 && b.interlaced != 0;
    if (preset && preset->interlace == kProgressive)
        s->interlaced = false;
    if (preset && preset->interlace == kInterlaced)
        s->interlaced = true;
    s->topFieldFirst = !s->interlaced || b.top_field_first != 0;
    // Film carried at 29.97 or 30 Hz repeats fields by flag; only progressive
    // pictures may do so.
    s->pulldownFlags = !s->mpeg1 && !s->interlaced && (b.frame_rate == 29970 || b.frame_rate == 30000);
    s->scanOffset = preset && preset->scanOffset;

    // Rate control.
    int64_t rate = preset && preset->bitRate ? preset->bitRate : b.bitrate;
    if (rate <= 0)
        return kBadParameters;
    const bool cbr = preset && preset->forceCbr ? true
                     : preset && preset->forceVbr
                         ? false
                         : b.rate_control != MPV2_RC_VBR && b.rate_control != MPV2_RC_SIZE_LIMITED;
    int64_t peak = preset ? preset->peak : 0;
    // The caller's bound (a disc standard's most) holds over any preset.
    if (b.max_bitrate > 0)
        peak = peak ? std::min<int64_t>(peak, b.max_bitrate) : b.max_bitrate;
    if (peak)
        rate = std::min(rate, peak);
    s->bufferBits = preset ? preset->bufferBits : s->mpeg1 && rate <= 1856000 ? 327680 : kMainLevelBuffer;
    if (!preset && !s->mpeg1 && rate > 15000000)
        s->bufferBits = kHighLevelBuffer;
    // 4:2:2 profile at main level: its own buffer and a 50 Mbit/s peak.
    if (!preset && s->chroma422) {
        s->bufferBits = k422Buffer;
        peak = b.max_bitrate > 0 ? std::min<int64_t>(50000000, b.max_bitrate) : 50000000;
        rate = std::min(rate, peak);
    }
    s->bitRate = rate;
    if (cbr) {
        s->maxRate = s->minRate = rate;
    } else {
        // A variable rate may peak at twice its mean unless the preset caps it.
        s->maxRate = peak ? peak : std::min<int64_t>(rate * 2, std::max<int64_t>(rate, 80000000));
        s->minRate = 0;
    }
    if (b.rate_control == MPV2_RC_SIZE_LIMITED) {
        s->sizeLimited = true;
        const int attempt = std::max(0, b.attempt);
        s->quantiser = std::min(31, 2 + attempt);
    }
    // The program's multiplexer, at its variable rate, decodes the first
    // picture once about half its buffer has come in at the mux rate, rounded
    // down to whole pictures and shared with the audio; a stream counting on
    // more before its first picture comes late there. Three eighths leaves
    // room for the rounding at the small discs' rates; at DVD's, where half
    // the buffer takes 2.3 pictures to arrive and the navigation packs and
    // the audio take more of the two pictures' time, a third does. A still
    // coded to a size has no rate to keep.
    s->startBits = s->sizeLimited                  ? s->bufferBits * 3 / 4
                   : s->maxRate > kRecodeToFitPeak ? s->bufferBits / 3
                                                   : s->bufferBits * 3 / 8;
    // At the rates of the small discs (VCD, SVCD) the coarsest quantiser
    // does not hold finely detailed pictures to the rate, and at DVD's it
    // does not hold noise: they would drain the buffer faster than it fills,
    // so such pictures are re-coded with rate-distortion quantisation until
    // they fit. It costs speed (finely detailed DVD pictures take five times
    // as long), so only streams bound to a disc's rate pay it: those the
    // caller bounds and those peaking at the small discs' rates.
    s->recodeToFit = !s->sizeLimited && (s->maxRate <= kRecodeToFitPeak || b.max_bitrate > 0);

    // Effort.
    s->meRange = b.search_range > 0 ? b.search_range : 0;
    if (b.speed & 0x1) {
        s->diaSize = 1;
        s->subpelQuality = 4;
    }
    if (b.speed & 0x2)
        s->mbDecision = 0;
    if (!b.halfpel)
        s->subpelQuality = 1;
    if (b.full_search)
        s->diaSize = 4;
    if (b.capture_mode) {
        s->diaSize = 1;
        s->subpelQuality = 2;
        s->mbDecision = 0;
    }
    s->picturesToEncode = b.pictures_to_encode > 0 ? b.pictures_to_encode : -1;
    return kEncodeOk;
}

}  // namespace mpv2
