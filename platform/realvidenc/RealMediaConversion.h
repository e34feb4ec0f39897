// One conversion of a media file to RealMedia: libavformat reads the
// source, libavcodec decodes it and encodes RealVideo 2 (rv20) and AC-3,
// and the rm muxer writes the result. Progress goes out once per percent;
// the caller's answer to each can stop the run, which then removes the
// partial output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace realvidenc {

struct ConversionSettings {
    std::string source;
    std::string output;
    bool withAudio = true;
    bool keepPictureSize = true;  // else 352 wide at the source's aspect
    bool replaceOutput = true;
    int quality = 3;  // 1 to 5
    int keyFrameSeconds = 10;
    int videoKbps = 0;  // 0: from the quality and the picture
    int audioKbps = 192;
};

// Results, as the exports return them (RVQ_* of realvidenc.h).
enum class ConversionResult { Ok = 0, BadSettings = 1, SourceError = 2, OutputError = 3, EncodeError = 4, Stopped = 5 };

struct ConversionHooks {
    // Called with 1, 2, ... 100 in turn; true asks to stop.
    std::function<bool(int percent)> progress;
    // Checked between packets; true asks to stop.
    std::function<bool()> stopRequested;
    std::function<void(const std::string&)> info;
    std::function<void(const std::string&)> error;
    // The output could not be written: the system's error code of the write.
    std::function<void(unsigned long systemError)> outputError;
};

ConversionResult ConvertToRealMedia(const ConversionSettings& settings, const ConversionHooks& hooks);

// The video bit rate a quality gives a picture (bit/s).
std::int64_t VideoBitRateFor(int quality, int width, int height, double fps);

}  // namespace realvidenc
