/*
 * Turns a configuration of inputs into one multiplexed file in two steps. The setup step wraps
 * each input in a source, a read-ahead buffer and a packet stream, which the scheduler then owns.
 * The run step draws packs from the scheduler one at a time, writes each before asking for the
 * next, and finally appends the optional sub-picture unit. Inputs are added in configuration
 * order, and the scheduler treats the first as the video that decides where navigation packs go.
 * Failures collect in one flag that both steps set.
 */
#include "DvdMuxer.h"

#include "AudioStream.h"
#include "BufferStream.h"
#include "FileStream.h"
#include "FileWriter.h"
#include "PrivateStreams.h"
#include "ReadAheadBuffer.h"
#include "VideoStream.h"

#include <memory>
#include <vector>

namespace qorv {

DvdMuxer::DvdMuxer()
    : progress_(nullptr), step_(nullptr), videoCount_(0), audioCount_(0), pcmCount_(0), ac3Count_(0),
      subpictureCount_(0), expectedSize_(0), spu_(nullptr), spuSize_(0), failed_(false), stopped_(false)
{}

DvdMuxer::~DvdMuxer() = default;

int DvdMuxer::setup(const MuxConfig& config)
{
    config_ = config;
    expectedSize_ = 0;
    int result = 0;
    for (const MuxInput& in : config_.inputs) {
        if (in.data && in.size > 0) {
            auto* source = new BufferStream(in.data, in.size);
            createStream(in.type, new ReadAheadBuffer(source, ReadAheadBuffer::kDefaultCapacity), in.startPts, in.extra,
                         nullptr);
            expectedSize_ += in.size;
        } else if (!in.file.empty()) {
            auto* source = new FileStream(in.file.c_str());
            if (!source->isOpen()) {
                log_ << "DvdMuxer: cannot open input file \"" << in.file << "\"" << logerror;
                failed_ = true;
                result = 1;
            }
            // A file that failed to open still gets its packet stream and counts as 0 bytes; the
            // loop goes on, so a single call logs each file that cannot be opened.
            const s64 size = source->isOpen() ? source->size() : 0;
            createStream(in.type, new ReadAheadBuffer(source, ReadAheadBuffer::kDefaultCapacity), in.startPts, in.extra,
                         in.timingFile.c_str());
            if (size > 0)
                expectedSize_ += size;
        }
    }
    log_ << "muxsize = " << expectedSize_ << logdebug;
    // Adds 5 percent to the input bytes: 2,048,000 bytes become 2,150,400, from which the run
    // derives 1050 expected packs. It is an estimate for progress only and limits nothing.
    expectedSize_ = s64(double(expectedSize_) * 1.05);
    return result;
}

void DvdMuxer::createStream(int type, ReadAheadBuffer* input, int startPts, int extra, const char* timingFile)
{
    pes::PacketStream* stream = nullptr;
    // Each elementary type numbers its streams from 0 on its own counter, so two AC-3 inputs get 0
    // and 1 whatever lies between them.
    switch (type) {
    case MUX_VIDEO:
        stream = new pes::VideoStream(input, videoCount_++, startPts, extra, log_.callback, nullptr);
        break;
    case MUX_MPEG_AUDIO:
        stream = new pes::AudioStream(input, audioCount_++, startPts);
        break;
    case MUX_LPCM:
        stream = new pes::PcmStream(input, pcmCount_++, startPts);
        break;
    case MUX_AC3:
        stream = new pes::Ac3Stream(input, ac3Count_++, startPts, log_.callback, nullptr);
        break;
    case MUX_SUBPICTURE:
        stream = new pes::SubpictureStream(input, subpictureCount_++, startPts, log_.callback,
                                           timingFile && *timingFile ? timingFile : nullptr);
        break;
    case MUX_PROGRAM:
        stream = new pes::PrsStream(input, 0, startPts);
        break;
    default:
        if (input) {
            // The source pointer has to be read before the buffer that holds it is deleted; the
            // source is then closed and deleted separately, as the scheduler's destructor does.
            Stream* source = input->source();
            delete input;
            if (source) {
                source->close();
                delete source;
            }
        }
        return;
    }
    scheduler_.addStream(stream);
}

int DvdMuxer::run()
{
    // The scheduler builds pack and system headers inside this block, so it must outlive the loop.
    std::vector<u8> work(kWorkBufferSize, 0);
    scheduler_.setWorkBuffer(work.data(), kWorkBufferSize);

    FileWriter out(config_.output.c_str(), true);
    if (!out.isOpen()) {
        log_ << "DvdMuxer: cannot create \"" << config_.output << "\"" << logerror;
        failed_ = true;
        return 0;
    }
    std::vector<u8> buffer(kPackBufferSize, 0);
    const int expectedPacks = int(expectedSize_ / PackScheduler::kPackSize);

    int packs = 0;
    std::unique_ptr<prs::Pack> pack(new prs::Pack());
    while (scheduler_.nextPack(*pack)) {
        // The pack only points at the scheduler's pending packet, which the next nextPack call
        // clears, so it is serialised here first.
        const int n = pack->read(buffer.data(), kPackBufferSize);
        if (n <= 0 || out.write(buffer.data(), n) != n) {
            log_ << "DvdMuxer: cannot write \"" << config_.output << "\"" << logerror;
            failed_ = true;
            break;
        }
        ++packs;
        // The pack is counted before the callback runs, so a stop still includes it.
        if (progress_ && progress_(packs, expectedPacks) == -1) {
            stopped_ = true;
            break;
        }
        pack.reset(new prs::Pack());
    }
    pack.reset();
    log_ << "numpack = " << packs << logdebug;
    if (!out.good() && !failed_) {
        log_ << "DvdMuxer: cannot write \"" << config_.output << "\"" << logerror;
        failed_ = true;
    }
    out.close();

    // This reopens the output by name, hence after the close above. Appended packs are not part of
    // the returned count.
    if (spu_ && spuSize_ > 0) {
        log_ << "setspu" << logdebug;
        if (scheduler_.setspu(config_.output, spu_, spuSize_) < 0) {
            log_ << "DvdMuxer: cannot append the sub-picture unit to \"" << config_.output << "\"" << logerror;
            failed_ = true;
        }
    }
    return packs;
}

}  // namespace qorv
