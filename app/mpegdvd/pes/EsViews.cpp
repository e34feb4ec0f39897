#include "EsViews.h"

namespace qorv {
namespace aes {

namespace {

// Bit rates in kbit/s by [table][index]: MPEG-1 layers I, II, III, then
// MPEG-2 low sampling rates layer I and layers II/III.
const short kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
const int kSampleRates[3] = {44100, 48000, 32000};

} // namespace

int Header::sampleRate() const
{
    const unsigned i = samplingIndex();
    if (i == 3)
        return 1;
    return id() ? kSampleRates[i] : kSampleRates[i] / 2;
}

int Header::bitRate() const
{
    const unsigned i = bitRateIndex();
    if (i == 15)
        return -1;
    const unsigned l = layer();
    if (l == 0)
        return 0;
    int table;
    if (id())
        table = l == 3 ? 0 : l == 2 ? 1 : 2;
    else
        table = l == 3 ? 3 : 4;
    return kBitRates[table][i] * 1000;
}

int Header::samplesPerFrame() const
{
    if (layer() == 3)
        return 384;
    if (layer() == 1 && !id())
        return 576;
    return 1152;
}

int Header::frameLength() const
{
    const int br = bitRate();
    const int sr = sampleRate();
    if (br <= 0 || sr <= 1)
        return 0;
    if (layer() == 3)
        return int((12ll * br / sr + padding()) * 4);
    if (layer() == 1 && !id())
        return int(72ll * br / sr + padding());
    return int(144ll * br / sr + padding());
}

} // namespace aes

namespace ves {

double frameRateOfCode(unsigned code)
{
    static const double kRates[9] = {0.0, 24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0,
                                     60000.0 / 1001.0, 60.0};
    return code >= 1 && code <= 8 ? kRates[code] : 0.0;
}

} // namespace ves

namespace ac3 {

namespace {

const short kAc3Rates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

} // namespace

int Header::frameLength() const
{
    if (!isSync())
        return 0;
    const unsigned code = frmsizecod();
    const unsigned fs = fscod();
    if (code >= 38 || fs == 3)
        return 0;
    const int kbps = kAc3Rates[code >> 1];
    int words;
    switch (fs) {
    case 0: words = kbps * 2; break;                                      // 48 kHz
    case 1: words = kbps * 1536000 / (44100 * 16) + int(code & 1); break;  // 44.1 kHz
    default: words = kbps * 3; break;                                      // 32 kHz
    }
    return words * 2;
}

int Header::bitRate() const
{
    const unsigned code = frmsizecod();
    return code < 38 ? kAc3Rates[code >> 1] * 1000 : 0;
}

} // namespace ac3
} // namespace qorv
