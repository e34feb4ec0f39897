/*
 * Gives the DVD packet streams their common base: it owns the read-ahead buffer, seeds both time
 * stamps with the start time and writes the stream header they start from.
 */
#include "PacketStream.h"

#include "ReadAheadBuffer.h"

namespace qorv {
namespace pes {

PacketStream::PacketStream(ReadAheadBuffer* input, s32 startTime, DvdLogFn log, const char* timingFile)
    : startTime_(startTime), input_(input), bytesDelivered_(0), currentPts_(startTime), currentDts_(startTime),
      log_(log), timing_(timingFile)
{}

PacketStream::~PacketStream()
{
    delete input_;
}

bool PacketStream::eof() const
{
    return !input_ || input_->eof();
}

void PacketStream::writeStreamHeader(StreamHeader sh, bool original, bool dataAlignment)
{
    u8* p = sh.data();
    // The setters keep the bits they do not name, so stale ones must go first.
    p[0] = 0;
    p[1] = 0;
    p[2] = 0;
    sh.setMarker();
    sh.setDataAlignment(dataAlignment);
    sh.setOriginal(original);
}

}  // namespace pes
}  // namespace qorv
