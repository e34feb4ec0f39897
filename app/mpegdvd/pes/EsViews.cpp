/*
 * Turns the raw index fields of audio frame headers into rates, sample counts and byte lengths by
 * way of the shared mpegcore tables. Reserved or forbidden indexes are answered with marker
 * values, which frameLength() tests before it divides.
 */
#include "EsViews.h"

#include "mpegcore/AudioRates.h"
#include "mpegcore/VideoSequence.h"

namespace qorv {
namespace aes {

int Header::sampleRate() const
{
    const unsigned i = samplingIndex();
    if (i == 3)
        return 1;
    const int rate = mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg1Audio][i];
    return id() ? rate : rate / 2;
}

int Header::bitRate() const
{
    const unsigned i = bitRateIndex();
    if (i == 15)
        return -1;
    const unsigned l = layer();
    if (l == 0)
        return 0;
    // Layer bits 3, 2, 1 are Layers I, II, III.
    return mpegcore::kMpegAudioBitRates[mpegcore::mpegAudioBitRateColumn(id() != 0, int(4 - l))][i] * 1000;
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
    // Catches the bit rates 0 and -1 and the sampling rate 1, which stand for headers without a
    // computable length.
    if (br <= 0 || sr <= 1)
        return 0;
    if (layer() == 3)
        return int((12ll * br / sr + padding()) * 4);
    if (layer() == 1 && !id())
        return int(72ll * br / sr + padding());
    return int(144ll * br / sr + padding());
}

}  // namespace aes

namespace ves {

double frameRateOfCode(unsigned code)
{
    return mpegcore::frameRate(code);
}

}  // namespace ves

namespace ac3 {

int Header::frameLength() const
{
    if (!isSync())
        return 0;
    const unsigned code = frmsizecod();
    const unsigned fs = fscod();
    if (code >= 38 || fs == 3)
        return 0;
    return mpegcore::ac3FrameWords(fs, code) * 2;
}

int Header::bitRate() const
{
    const unsigned code = frmsizecod();
    // Codes come in pairs that share a rate: 8 and 9 both use entry 4.
    return code < 38 ? mpegcore::kAc3BitRates[code >> 1] * 1000 : 0;
}

}  // namespace ac3
}  // namespace qorv
