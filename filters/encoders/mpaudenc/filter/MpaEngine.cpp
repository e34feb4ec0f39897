/*
 * Loads the audio engine module at run time, binds its two exports and runs the encoding through
 * them. Load must succeed before Prepare, because the engine's init call hands out the block that
 * Prepare fills and Encode passes on. Without a block, Prepare stores only the input format and
 * output rate, and Encode returns an error code. Unload drops the module and the pointers into it
 * together.
 */
#include "MpaEngine.h"

#include <string.h>

#include "DebugTrace.h"

namespace {

const char kOutputName[] = "c:\\out.mpa";

// The folder of the module that holds this code, with its last separator.
std::string OwnFolder()
{
    HMODULE self = nullptr;
    // An address inside this code names the module, so the result is right for a DLL as well as an
    // EXE; the unchanged reference count means no FreeLibrary is owed.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&OwnFolder), &self))
        return std::string();
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut, so it counts as a failure.
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string folder(path, n);
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

template <typename T> T Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

MpaEngine::MpaEngine(const char* fileName) : fileName_(fileName ? fileName : AUDENGINE_DLL_NAME) {}

MpaEngine::~MpaEngine()
{
    Unload();
}

int MpaEngine::Load()
{
    if (module_)
        return Usable;
    const std::string folder = OwnFolder();
    // The altered search path makes the engine's own dependent DLLs resolve from its folder; it
    // needs the full path built here.
    if (!folder.empty())
        module_ = LoadLibraryExA((folder + fileName_).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module_)
        module_ = LoadLibraryA(fileName_.c_str());
    if (!module_) {
        DbgLog((LOG_ERROR, 0, "%s not found", fileName_.c_str()));
        return NotFound;
    }
    encode_ = Resolve<MPEGAudioEncodeOptFn>(module_, "MPEGAudioEncodeOpt");
    init_ = Resolve<MPEGAudioInitFn>(module_, "MPEGAudioInit");
    if (!encode_ || !init_)
        return Wrong;
    block_ = nullptr;
    const int reported = init_(&block_);
    if (reported >= kAudEngineMinimumVersion && block_) {
        version_ = kAudEngineVersion;
        return Usable;
    }
    version_ = reported;
    return Wrong;
}

void MpaEngine::Unload()
{
    if (module_)
        FreeLibrary(module_);
    module_ = nullptr;
    block_ = nullptr;
    init_ = nullptr;
    encode_ = nullptr;
}

void MpaEngine::Prepare(MpaReadSamplesFn read, MpaWriteFn write, const WAVEFORMATEX& in, int resamplingRate)
{
    input_.channels = in.nChannels;
    input_.bytesPerSample = in.wBitsPerSample / 8;
    input_.two = 2;
    input_.sampleRate = (int32_t)in.nSamplesPerSec;
    input_.zero = 0;
    if (resamplingRate) {
        DbgLog((LOG_TRACE, 1, "InternalResampling %d", resamplingRate));
        settings_.outputRate = resamplingRate;
    }
    if (!block_)
        return;
    block_->fileName = kOutputName;
    // The block keeps addresses of members, so this object must outlive any encoding that uses it.
    block_->settings = &settings_;
    block_->input = &input_;
    block_->readSamples = read;
    block_->write = write;
    block_->one = 1;
}

int MpaEngine::Encode()
{
    if (!encode_ || !block_)
        return MPA_ENGINE_BAD_BLOCK;
    return encode_(block_, 0, 0);
}
