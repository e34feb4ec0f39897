// One parameter block's encoding: the records the block points to, the
// codec of the current run, the picture planes handed to getVideo and the
// stream written through writeBitstream.
#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "EngineSettings.h"
#include "mpv2engine.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace mpv2 {

class EncoderSession {
public:
    // Binds the block's state pointer to this session's records.
    explicit EncoderSession(m2vEncParams* block);
    ~EncoderSession();
    EncoderSession(const EncoderSession&) = delete;
    EncoderSession& operator=(const EncoderSession&) = delete;

    // Starts a run: 0, or an EncodeError with nothing written.
    int Encode();
    // Codes up to one GOP: 0 more, 1 finished, above 1 an error.
    int EncodeGop();

    // The size of the engine's bit buffer, in 32-bit words.
    static const int kBitBufferWords = 8192;

private:
    enum Phase { kIdle, kEncoding, kEnded };
    struct PictureFlags {
        bool topFieldFirst;
        bool repeatFirstField;
    };

    // One picture from getVideo into the codec; 0 sent, 1 no more pictures,
    // above 1 a codec error.
    int Pull();
    // Takes every packet the codec has ready (all of them when flushing).
    int Collect(bool flush);
    void SetPictureFlags(AVPacket* packet);
    // Writes the held picture; with closing the sequence end code follows it.
    void WriteHeld(bool closing);
    void WriteChunk(const uint8_t* data, int size);
    // Ends the run with the given result.
    int End(int result);
    void CloseCodec();

    m2vEncParams* block_;
    mpv2EngineState state_;
    mpv2SequenceHeader header_;
    mpv2SequenceExtension extension_;
    mpv2BitBuffer bitBuffer_;

    Phase phase_ = kIdle;
    EngineSettings settings_;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint16_t> planes_[3];
    int chromaWidth_ = 0, chromaHeight_ = 0;
    int64_t nextPts_ = 0;
    bool nextTopFirst_ = true;
    std::map<int64_t, PictureFlags> flags_;  // by presentation number
    // The newest coded picture is held back until the next one arrives, so
    // that the last picture can carry the sequence end code.
    std::vector<uint8_t> held_;
    bool haveHeld_ = false;
    bool refused_ = false;  // a write was answered 0: nothing more is written
};

}  // namespace mpv2
