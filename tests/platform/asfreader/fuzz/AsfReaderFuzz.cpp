// Damage target of the WM ASF Reader stand-in: a file loaded through its
// IFileSourceFilter as the program's source section loads it, then the
// first picture and sound its pins would deliver.
#include "support/fuzz/FuzzTarget.h"

#include "AsfReaderFilter.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("asf.bin");
    if (!file.write(data, size))
        return 0;
    const std::string narrow = file.path();
    const std::wstring path(narrow.begin(), narrow.end());
    AsfStreams streams;
    std::string error;
    if (!ReadAsfStreams(path, streams, error))
        return 0;
    HRESULT hr = S_OK;
    CUnknown* object = CAsfReaderFilter::CreateInstance(nullptr, &hr);
    if (!object)
        return 0;
    object->NonDelegatingAddRef();
    IFileSourceFilter* source = nullptr;
    object->NonDelegatingQueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source));
    if (source) {
        source->Load(path.c_str(), nullptr);
        source->Release();
    }
    object->NonDelegatingRelease();
    if (streams.video) {
        ClipReader reader;
        std::vector<BYTE> picture(((streams.width * 3 + 3) & ~3) * streams.height);
        if (reader.Open(path, ClipReader::Video))
            reader.DrawFrame(0, picture.data(), streams.width, streams.height, 24, 0);
    }
    if (streams.audio) {
        ClipReader reader;
        std::vector<int16_t> pcm(4410 * 2);
        if (reader.Open(path, ClipReader::Audio) && reader.StartAudio(0, streams.rate, streams.channels))
            reader.ReadAudio(pcm.data(), 4410);
    }
    return 0;
}
