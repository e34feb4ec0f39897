// The damage targets of the media file reader's stand-ins: a file loaded
// through a stand-in's IFileSourceFilter as the program's source section
// loads it, then the first picture and sound its pins would deliver.
#pragma once

#include "support/fuzz/FuzzTarget.h"

#include "MediaFileReader.h"

#include <string>
#include <vector>

// file: the target's scratch file; create: the stand-in's factory.
inline int FuzzMediaFileReader(const mvxfuzz::ScratchFile& file, LPFNNewCOMObject create, const std::uint8_t* data,
                               std::size_t size)
{
    if (!file.write(data, size))
        return 0;
    const std::string narrow = file.path();
    const std::wstring path(narrow.begin(), narrow.end());
    MediaStreams streams;
    std::string error;
    if (!ReadMediaStreams(path, streams, error))
        return 0;
    HRESULT hr = S_OK;
    CUnknown* object = create(nullptr, &hr);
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
