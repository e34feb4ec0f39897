#include "snipwise/AudioFrameHeader.h"

#include "snipwise/HugeFile.h"

#include <string.h>

namespace qorv {

const int mpegAudioBitrates[16][3] = {
    {0, 0, 0},
    {32000, 32000, 32000},
    {64000, 48000, 40000},
    {96000, 56000, 48000},
    {128000, 64000, 56000},
    {160000, 80000, 64000},
    {192000, 96000, 80000},
    {224000, 112000, 96000},
    {256000, 128000, 112000},
    {288000, 160000, 128000},
    {320000, 192000, 160000},
    {352000, 224000, 192000},
    {384000, 256000, 224000},
    {416000, 320000, 256000},
    {448000, 384000, 320000},
    {-1, -1, -1},
};

const int mpegAudioSamplingRates[4][3] = {
    {44100, 22050, 11025},
    {48000, 24000, 12000},
    {32000, 16000, 8000},
    {1, 0, 0},
};

const int mpegAudioLayers[4] = {0, 3, 2, 1};

const int ac3BitrateIndexes[32] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

const int ac3FrameSizes[3][32] = {
    {64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024, 1152, 1280},
    {69, 87, 104, 121, 139, 174, 208, 243, 278, 348, 417, 487, 557, 696, 835, 975, 1114, 1253, 1393},
    {96, 120, 144, 168, 192, 240, 288, 336, 384, 480, 576, 672, 768, 960, 1152, 1344, 1536, 1728, 1920},
};

const double ac3Frequencies[4] = {48.0, 44.1, 32.0, 0.0};

BaseAudioFrameHeader::BaseAudioFrameHeader() : m_headerLength(4) { memset(m_raw, 0, sizeof m_raw); }

void BaseAudioFrameHeader::setHeader(const unsigned char* bytes) {
  if (bytes)
    memcpy(m_raw, bytes, m_headerLength);
}

int BaseAudioFrameHeader::read(hugefile* file) { return file ? file->read(m_raw, m_headerLength) : 0; }

int BaseAudioFrameHeader::write(hugefile* file) { return file ? file->write(m_raw, m_headerLength) : 0; }

int BaseAudioFrameHeader::sync() const {
  static int val;
  val = (m_raw[0] << 4) | (m_raw[1] >> 4);
  return val;
}

AudioFrameHeader::AudioFrameHeader() : m_readSize(4), m_layerIdx(-1) { memset(m_data, 0, sizeof m_data); }

int AudioFrameHeader::read(hugefile* file) {
  if (!file)
    return 0;
  unsigned char bytes[4] = {0, 0, 0, 0};
  int got = file->read(bytes, m_readSize);
  setData(bytes);
  return got;
}

int AudioFrameHeader::write(hugefile* file) { return file ? file->write(m_data, m_readSize) : 0; }

void AudioFrameHeader::setData(const unsigned char* bytes) {
  memcpy(m_data, bytes, sizeof m_data);
  setHeader(bytes);
  // The layer of the previous header no longer applies.
  m_layerIdx = -1;
}

bool AudioFrameHeader::inSync() const { return sync() == 0xFFF; }
int AudioFrameHeader::id() const { return m_data[1] & 0x08; }

int AudioFrameHeader::layerIdx() const {
  if (m_layerIdx < 0)
    m_layerIdx = (m_data[1] >> 1) & 3;
  return m_layerIdx;
}

int AudioFrameHeader::layer() const { return mpegAudioLayers[layerIdx()]; }
int AudioFrameHeader::prot() const { return m_data[1] & 1; }
int AudioFrameHeader::bitrate_idx() const { return m_data[2] >> 4; }
int AudioFrameHeader::freq_idx() const { return (m_data[2] >> 2) & 3; }
int AudioFrameHeader::padding() const { return (m_data[2] >> 1) & 1; }
int AudioFrameHeader::priv() const { return m_data[2] & 1; }
int AudioFrameHeader::mode() const { return m_data[3] >> 6; }
int AudioFrameHeader::m_ext() const { return (m_data[3] >> 4) & 3; }
int AudioFrameHeader::copyright() const { return m_data[3] & 8; }
int AudioFrameHeader::original() const { return m_data[3] & 4; }
int AudioFrameHeader::emphasis() const { return m_data[3] & 3; }
int AudioFrameHeader::freq() const { return mpegAudioSamplingRates[freq_idx()][0]; }

int AudioFrameHeader::bitrate() const {
  int l = layer();
  return l ? mpegAudioBitrates[bitrate_idx()][l - 1] : 0;
}

int AudioFrameHeader::framesize() const { return bitrate() * 144 / freq() + padding(); }

void AudioFrameHeader::nextSync(hugefile& file) {
  unsigned char pair[2];
  while (file.read(pair, 2) == 2) {
    if (pair[0] == 0xFF && pair[1] >= 0xF0) {
      file.skip(-2);
      return;
    }
  }
}

bool AudioFrameHeader::nextHeader(hugefile& file) {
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

void AudioFrameHeader::skipFrame(hugefile& file) {
  if (read(&file) != 4 || !inSync())
    return;
  // A free-format or damaged header gives no usable size: stay after it
  // rather than move backwards.
  int rest = framesize() - 4;
  if (rest > 0)
    file.skip(rest);
}

std::ostream& AudioFrameHeader::dump(std::ostream& out) {
  out << std::hex << sync() << ",ID" << id() << ",l" << layer() << ",prot" << prot() << "," << std::dec << bitrate()
      << "bit/s," << freq() << "Hz,pad" << padding() << ",priv" << priv() << ",mode" << mode() << ",ext" << m_ext()
      << ",copy" << copyright() << ",orig" << original() << ",emph" << emphasis();
  return out;
}

} // namespace qorv
