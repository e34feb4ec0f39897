// Damage target: the ".index" side file of a video elementary stream, read
// on its own and as the cut editor reads it while analysing the stream.
// Seeds are index files made here from the ffmpeg elementary stream: one
// line per picture, its type and position.
#include "support/fuzz/FuzzTarget.h"
#include "support/GuardedBuffer.h"

#include "snipwise/MpegEditor.h"
#include "snipwise/MpegIndexFile.h"
#include "snipwise/TimeCode.h"

#include <string>

namespace {

const std::vector<std::uint8_t>& videoStream()
{
    // The first pictures of the stream are enough for the analysis.
    static std::vector<std::uint8_t> video = [] {
        std::vector<std::uint8_t> v = mvxtest::readWholeFile(mvxtest::fixtureDir() + "snipwise\\es2.m2v");
        if (v.size() > 200000)
            v.resize(200000);
        return v;
    }();
    return video;
}

void MakeIndexSeeds(mvxfuzz::SeedList& seeds)
{
    const std::vector<std::uint8_t>& v = videoStream();
    std::string text = "# Tervalis MPEG index file\n# Version 1.2\n# made from the test stream\n";
    int number = 0;
    for (size_t i = 0; i + 5 < v.size(); ++i) {
        if (v[i] || v[i + 1] || v[i + 2] != 1 || v[i + 3] != 0)
            continue;
        const int type = (v[i + 5] >> 3) & 7;
        text += std::to_string(number++) + " " +
                (type == 1   ? "I"
                 : type == 2 ? "P"
                             : "B") +
                " " + std::to_string(i) + " " + std::to_string(i + 4) + "\n";
    }
    seeds.push_back(std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string small = "# Tervalis MPEG index file\n# Version 1.2\n0 I 0 0\n1 B 100 0\n2 P 200 0\n";
    seeds.push_back(std::vector<std::uint8_t>(small.begin(), small.end()));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeIndexSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile source("clip.m2v");
    static const mvxfuzz::ScratchFile index("clip.index");
    static const bool sourceWritten = source.write(videoStream().data(), videoStream().size());
    if (!sourceWritten || !index.write(data, size))
        return 0;
    {
        MpegIndexFile file;
        file.read(source.path());
        int count = 0;
        file.frameCount(&count);
    }
    const mvxfuzz::ScratchFile destination("indexed_cut.m2v");
    VexaEdit editor;
    if (editor.addDestination(destination.path()) != 0 || editor.addSource(source.path()) != 0)
        return 0;
    if (editor.analyseSource(0) < 0)
        return 0;
    const qorv::TimeCode a(0, 0, 0, 3, 0), b(0, 0, 0, 30, 0);
    editor.addInterval(0, &a, &b, 0);
    editor.generateDestination(nullptr, 0);
    return 0;
}
