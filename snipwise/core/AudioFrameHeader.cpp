/*
 * Decodes the four-byte MPEG audio frame header, moves a file from frame to frame by it, and fills
 * the exported bit rate, sampling rate, layer and AC-3 tables at compile time. The header is kept
 * twice: sync() tests the base class's m_raw while the field readers take their bits from m_data,
 * so setData() fills both, and read() and nextHeader() go through it. bitrate(), freq() and
 * framesize() turn the raw indexes into values through the tables.
 */
#include "snipwise/AudioFrameHeader.h"

#include "mpegcore/AudioRates.h"

#include "snipwise/HugeFile.h"

#include <string.h>

namespace qorv {

// The exported tables of the cut library, in the shapes its callers know,
// filled from the MPEG primitives at compile time.
namespace {

// Bits per second from the primitives' kbit/s; index 15 gives -1 without touching their table.
constexpr int mpeg1BitRate(int index, int layer)
{
    return index == 15 ? -1 : mpegcore::kMpegAudioBitRates[mpegcore::mpegAudioBitRateColumn(true, layer)][index] * 1000;
}
// In kbit/s, unlike the MPEG table, by half the header's six-bit size code. That half can reach
// 31, so 19 and up read 0 instead of running past the rates.
constexpr int ac3BitRate(int index)
{
    return index < 19 ? mpegcore::kAc3BitRates[index] : 0;
}
// Frame length in 16-bit words. Two size codes share each bit rate, and 2 * index picks the even
// one.
constexpr int ac3Words(int fscod, int index)
{
    return index < 19 ? mpegcore::ac3FrameWords(fscod, 2 * index) : 0;
}

}  // namespace

#define SW_BITRATES(i)                                                                                                 \
    {                                                                                                                  \
        mpeg1BitRate(i, 1), mpeg1BitRate(i, 2), mpeg1BitRate(i, 3)                                                     \
    }
const int mpegAudioBitrates[16][3] = {
    SW_BITRATES(0),  SW_BITRATES(1),  SW_BITRATES(2),  SW_BITRATES(3),  SW_BITRATES(4),  SW_BITRATES(5),
    SW_BITRATES(6),  SW_BITRATES(7),  SW_BITRATES(8),  SW_BITRATES(9),  SW_BITRATES(10), SW_BITRATES(11),
    SW_BITRATES(12), SW_BITRATES(13), SW_BITRATES(14), SW_BITRATES(15),
};
#undef SW_BITRATES

// By [sampling index][version]; index 3 (reserved) reads 1 for MPEG-1.
#define SW_RATES(i)                                                                                                    \
    {                                                                                                                  \
        mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg1Audio][i],                                                     \
            mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg2Audio][i],                                                 \
            mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg25Audio][i]                                                 \
    }
const int mpegAudioSamplingRates[4][3] = {SW_RATES(0), SW_RATES(1), SW_RATES(2), {1, 0, 0}};
#undef SW_RATES

// By the two raw layer bits, which count down: 1 is Layer III, 3 is Layer I. The reserved 0 stays
// 0, which bitrate() tests for.
const int mpegAudioLayers[4] = {0, 3, 2, 1};

#define SW_AC3_4(f, i) f(i), f(i + 1), f(i + 2), f(i + 3)
#define SW_AC3_32(f)                                                                                                   \
    SW_AC3_4(f, 0), SW_AC3_4(f, 4), SW_AC3_4(f, 8), SW_AC3_4(f, 12), SW_AC3_4(f, 16), SW_AC3_4(f, 20),                 \
        SW_AC3_4(f, 24), SW_AC3_4(f, 28)
const int ac3BitrateIndexes[32] = {SW_AC3_32(ac3BitRate)};
// SW_AC3_32 hands its macro a single argument, so each row's sampling code is bound in a wrapper.
#define SW_WORDS48(i) ac3Words(0, i)
#define SW_WORDS44(i) ac3Words(1, i)
#define SW_WORDS32(i) ac3Words(2, i)
const int ac3FrameSizes[3][32] = {{SW_AC3_32(SW_WORDS48)}, {SW_AC3_32(SW_WORDS44)}, {SW_AC3_32(SW_WORDS32)}};
#undef SW_WORDS48
#undef SW_WORDS44
#undef SW_WORDS32
#undef SW_AC3_32
#undef SW_AC3_4

// kHz by fscod; 3 is reserved.
const double ac3Frequencies[4] = {mpegcore::kAc3SampleRates[0] / 1000.0, mpegcore::kAc3SampleRates[1] / 1000.0,
                                  mpegcore::kAc3SampleRates[2] / 1000.0, 0.0};

BaseAudioFrameHeader::BaseAudioFrameHeader() : m_headerLength(4)
{
    memset(m_raw, 0, sizeof m_raw);
}

// Null keeps the header already held.
void BaseAudioFrameHeader::setHeader(const unsigned char* bytes)
{
    if (bytes)
        memcpy(m_raw, bytes, m_headerLength);
}

int BaseAudioFrameHeader::read(hugefile* file)
{
    return file ? file->read(m_raw, m_headerLength) : 0;
}

int BaseAudioFrameHeader::write(hugefile* file)
{
    return file ? file->write(m_raw, m_headerLength) : 0;
}

int BaseAudioFrameHeader::sync() const
{
    static int val;
    // The top twelve bits: 0xFF 0xFB gives 0xFF0 | 0xF = 0xFFF, the value inSync() wants.
    val = (m_raw[0] << 4) | (m_raw[1] >> 4);
    return val;
}

AudioFrameHeader::AudioFrameHeader() : m_readSize(4), m_layerIdx(-1)
{
    memset(m_data, 0, sizeof m_data);
}

int AudioFrameHeader::read(hugefile* file)
{
    if (!file)
        return 0;
    // After a short read the missing bytes are zero and the old header is still replaced, so the
    // caller must check the returned count.
    unsigned char bytes[4] = {0, 0, 0, 0};
    int got = file->read(bytes, m_readSize);
    setData(bytes);
    return got;
}

int AudioFrameHeader::write(hugefile* file)
{
    return file ? file->write(m_data, m_readSize) : 0;
}

void AudioFrameHeader::setData(const unsigned char* bytes)
{
    memcpy(m_data, bytes, sizeof m_data);
    setHeader(bytes);
    // The layer of the previous header no longer applies.
    m_layerIdx = -1;
}

bool AudioFrameHeader::inSync() const
{
    return sync() == 0xFFF;
}
int AudioFrameHeader::id() const
{
    return m_data[1] & 0x08;
}

int AudioFrameHeader::layerIdx() const
{
    if (m_layerIdx < 0)
        m_layerIdx = (m_data[1] >> 1) & 3;
    return m_layerIdx;
}

int AudioFrameHeader::layer() const
{
    return mpegAudioLayers[layerIdx()];
}
int AudioFrameHeader::prot() const
{
    return m_data[1] & 1;
}
int AudioFrameHeader::bitrate_idx() const
{
    return m_data[2] >> 4;
}
int AudioFrameHeader::freq_idx() const
{
    return (m_data[2] >> 2) & 3;
}
int AudioFrameHeader::padding() const
{
    return (m_data[2] >> 1) & 1;
}
int AudioFrameHeader::priv() const
{
    return m_data[2] & 1;
}
int AudioFrameHeader::mode() const
{
    return m_data[3] >> 6;
}
int AudioFrameHeader::m_ext() const
{
    return (m_data[3] >> 4) & 3;
}
int AudioFrameHeader::copyright() const
{
    return m_data[3] & 8;
}
int AudioFrameHeader::original() const
{
    return m_data[3] & 4;
}
int AudioFrameHeader::emphasis() const
{
    return m_data[3] & 3;
}
// Reads the MPEG-1 column. The reserved index gives 1, not 0, so framesize() can divide by it.
int AudioFrameHeader::freq() const
{
    return mpegAudioSamplingRates[freq_idx()][0];
}

// Bytes 0xFF 0xFB 0x90 have layer bits 1 (Layer III) and index 9, so the result is 128000.
int AudioFrameHeader::bitrate() const
{
    int l = layer();
    return l ? mpegAudioBitrates[bitrate_idx()][l - 1] : 0;
}

// 144 is 1152 samples over 8 bits per byte. At 128000 bit/s and 44100 Hz the division gives 417
// bytes, 418 with padding.
int AudioFrameHeader::framesize() const
{
    return bitrate() * 144 / freq() + padding();
}

void AudioFrameHeader::nextSync(hugefile& file)
{
    unsigned char pair[2];
    while (file.read(pair, 2) == 2) {
        if (pair[0] == 0xFF && pair[1] >= 0xF0) {
            // Back over the pair, so that a following read() gets the whole header.
            file.skip(-2);
            return;
        }
    }
}

// Unlike nextSync(), loads the header it finds and leaves the file just after its four bytes. At
// the end of the file it returns false and the old header stays.
bool AudioFrameHeader::nextHeader(hugefile& file)
{
    unsigned char b = 0, previous = 0;
    bool havePrevious = false;
    while (file.readByte(&b)) {
        if (havePrevious && previous == 0xFF && b >= 0xF0) {
            unsigned char bytes[4] = {0xFF, b, 0, 0};
            if (file.read(bytes + 2, 2) != 2)
                return false;
            setData(bytes);
            return true;
        }
        previous = b;
        havePrevious = true;
    }
    return false;
}

void AudioFrameHeader::skipFrame(hugefile& file)
{
    if (read(&file) != 4 || !inSync())
        return;
    // A free-format or damaged header gives no usable size: stay after it
    // rather than move backwards.
    int rest = framesize() - 4;
    // The four header bytes are already read: a 417-byte frame leaves 413 to skip.
    if (rest > 0)
        file.skip(rest);
}

std::ostream& AudioFrameHeader::dump(std::ostream& out)
{
    // Hex lasts up to prot; std::dec then stays set on the caller's stream.
    out << std::hex << sync() << ",ID" << id() << ",l" << layer() << ",prot" << prot() << "," << std::dec << bitrate()
        << "bit/s," << freq() << "Hz,pad" << padding() << ",priv" << priv() << ",mode" << mode() << ",ext" << m_ext()
        << ",copy" << copyright() << ",orig" << original() << ",emph" << emphasis();
    return out;
}

}  // namespace qorv
