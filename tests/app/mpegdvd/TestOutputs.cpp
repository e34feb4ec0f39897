/*
 * Produces files from the shared fixtures by running the library's writers over them. One function
 * cuts a program stream into parts; the other sends three elementary streams through their packet
 * streams and stores the resulting packs. Both stop at the first failure with a reason in error
 * and leave files already written in place. The directory is joined to file names as it stands, so
 * it must end with a separator.
 */
#include "TestOutputs.h"

#include "support/GuardedBuffer.h"

#include "PacketRun.h"

#include "AudioStream.h"
#include "BufferStream.h"
#include "FileUtil.h"
#include "PrivateStreams.h"
#include "ReadAheadBuffer.h"
#include "SplitWriter.h"
#include "VideoStream.h"

#include <memory>

#include <vector>

namespace mpegdvdtest {

bool writeSplitParts(const std::string& dir, std::string& error)
{
    const std::vector<std::uint8_t> input = mvxtest::readWholeFile(dir + "program2.vob");
    if (input.empty()) {
        error = "no program2.vob";
        return false;
    }
    const std::string out = dir + "split";
    qorv::makeDir(out);
    std::vector<std::string> names;
    // Nine parts of 128 packs have room for 1152 packs, or 2359296 bytes.
    for (int i = 1; i <= 9; ++i)
        names.push_back(out + "\\part_" + std::to_string(i) + ".vob");
    qorv::SplitWriter w(names, 128 * 2048, true);
    // Feeds one 2048-byte pack at a time; the last piece is shorter if the input is not a whole
    // number of packs.
    for (size_t at = 0; at < input.size(); at += 2048) {
        const int n = int(std::min<size_t>(2048, input.size() - at));
        if (w.write(input.data() + at, n) != n) {
            error = "short write";
            return false;
        }
    }
    w.close();
    if (!w.good()) {
        error = "split writer failed";
        return false;
    }
    return true;
}

bool writePacketisedStreams(const std::string& dir, std::string& error)
{
    for (int kind = 0; kind < 3; ++kind) {
        static const char* const kIn[3] = {"video.m2v", "audio.mp2", "audio.ac3"};
        static const char* const kOut[3] = {"pes_video.mpg", "pes_mp2.mpg", "pes_ac3.mpg"};
        const std::vector<std::uint8_t> es = mvxtest::readWholeFile(dir + kIn[kind]);
        if (es.empty()) {
            error = std::string("no ") + kIn[kind];
            return false;
        }
        // Declared before stream so that it is destroyed after it: the stream reads from it
        // through input.
        qorv::BufferStream source(es.data(), int(es.size()));
        auto* input = new qorv::ReadAheadBuffer(&source, qorv::ReadAheadBuffer::kDefaultCapacity);
        std::unique_ptr<qorv::pes::PacketStream> stream;
        if (kind == 0)
            stream.reset(new qorv::pes::VideoStream(input, 0, 20145, 0, nullptr, nullptr));
        else if (kind == 1)
            stream.reset(new qorv::pes::AudioStream(input, 0, 20145));
        else
            stream.reset(new qorv::pes::Ac3Stream(input, 0, 20145, nullptr, nullptr));
        const PacketRun run = runPacketStream(*stream, 2034, true);
        // runPacketStream reports no error for a pack of the wrong size, it just leaves it out, so
        // a missing one shows only in this comparison.
        if (!run.error.empty() || run.packs.size() != run.packets.size() * 2048) {
            error = std::string(kIn[kind]) + ": " + (run.error.empty() ? "a pack was not 2048 bytes" : run.error);
            return false;
        }
        if (qorv::writeFile(dir + kOut[kind], run.packs.data(), int(run.packs.size())) != int(run.packs.size())) {
            error = std::string("cannot write ") + kOut[kind];
            return false;
        }
    }
    return true;
}

}  // namespace mpegdvdtest
