// dsuAVICompressProfile: one AVI sub-profile: the video and audio
// compressors and whether they are used, the preprocessing settings, the
// bit rates the size calculation assumes, and the run-time values of a
// two-pass XviD encode. Its graph builder comes with the conversion graphs.
//
//   dsuAVICompressProfile avi("AVI Standard", true);
//   avi.m_VideoCompressor.Configure(moniker);
//   avi.CompressVideo = true;
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "CBitrateCalculation.h"
#include "CPreprocessing.h"
#include "dsuVideoCompressor.h"
#include "iDisplayItem.h"

struct IPin;
namespace DirectShow {
class iPin;
}  // namespace DirectShow

class dsuAVICompressProfile : public iDisplayItem, public CBitrateCalculation {
public:
    explicit dsuAVICompressProfile(const char* profileName = "", bool isStandard = false);
    dsuAVICompressProfile(const dsuAVICompressProfile& other) : dsuAVICompressProfile() { *this = other; }
    ~dsuAVICompressProfile() override = default;
    // Settings, compressors and bit rates; the run-time values
    // (m_DesiredVideoSize, m_StatsFile, m_Pass) stay the target's.
    dsuAVICompressProfile& operator=(const dsuAVICompressProfile& other);

    // Own keys, "vc", "ac", the preprocessing keys and the bit-rate keys,
    // all in the profile's element. The run-time values are not stored.
    void Serialize(iArchive* archive) override;
    const char* GetText(int column) override;

    // The writing half of a conversion graph in the graph of videoPin's
    // filter: the AVI multiplexer into the file writer of outputFile, with
    // the compressors and the audio decoders the source audio needs; teeOut
    // (may be null) receives a second copy of the compressed video. 0
    // built; 1 writer, 3 video compressor input, 4 to 6 its output, 7 plain
    // video, 8 audio compressor input, 9 its output, 10 plain audio.
    int BuildGraph(const char* outputFile, IPin* videoPin, IPin* audioPin, int masterStream, int option,
                   DirectShow::iPin* teeOut);

    dsuVideoCompressor m_VideoCompressor;
    dsuAudioCompressor m_AudioCompressor;
    bool CompressVideo = false;
    bool CompressAudio = false;
    int32_t MasterStream = -1;
    CPreprocessing m_Preprocessing;
    CString name;
    bool standard;
    int32_t m_AudioBitrate = 0;      // bit/s
    int64_t m_DesiredVideoSize = 0;  // KB, from the bit-rate calculation
    CString m_StatsFile;             // first-pass statistics file
    int32_t m_Pass = 0;              // 0 single, 1 first, 2 second pass
};
