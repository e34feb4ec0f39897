// The filter's hold on the audio engine: the module, found beside the
// filter's own module first and else on the DLL search path, its two
// exports, its block, and the settings and input format the block points
// at.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <string>

#include <audengine.h>

class MpaEngine {
public:
    // Load results.
    enum { Usable = 0, NotFound = 1, Wrong = 4 };

    explicit MpaEngine(const char* fileName = AUDENGINE_DLL_NAME);
    ~MpaEngine();
    MpaEngine(const MpaEngine&) = delete;
    MpaEngine& operator=(const MpaEngine&) = delete;

    // Usable (also when already loaded), NotFound or Wrong (an export
    // missing, or a version below 4101).
    int Load();
    void Unload();
    // Fills the block for a run: file name, settings, input format,
    // callbacks; a resampling rate other than 0 becomes the output rate.
    void Prepare(MpaReadSamplesFn read, MpaWriteFn write, const WAVEFORMATEX& input, int resamplingRate);
    // The whole encoding, on the encoder thread.
    int Encode();

    HMODULE Module() const { return module_; }
    MpaEngineBlock* Block() const { return block_; }
    // 4102 when usable, else what the engine reported; 0 before loading.
    int Version() const { return version_; }
    MpaEncoderSettings& Settings() { return settings_; }
    const MpaInputFormat& InputFormat() const { return input_; }

private:
    std::string fileName_;
    HMODULE module_ = nullptr;
    MpaEngineBlock* block_ = nullptr;
    int version_ = 0;
    MPEGAudioInitFn init_ = nullptr;
    MPEGAudioEncodeOptFn encode_ = nullptr;
    MpaEncoderSettings settings_ = {};
    MpaInputFormat input_ = {};
};
