/*
 * Cuts an incoming byte stream into 2048-byte packs and copies payload from the first packet of
 * each pack into the files of the matching outputs. Outputs are registered through the add
 * functions; write() then rebuilds whole packs, takePack() chooses the outputs by stream and
 * sub-stream id, and append() does the writing. A failed write does not stop the stream: it is
 * marked on its output until close() collects the result.
 */
#include "VobDemux.h"

#include "FileWriter.h"
#include "LogCallback.h"
#include "PackFirstPacket.h"
#include "PesViews.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qorv {

VobDemux::VobDemux(DvdLogFn log) : log_(log), pack_(kPackSize, 0) {}

VobDemux::~VobDemux()
{
    // The result is dropped here, so a caller who needs it must call close() first; the output
    // list is then empty and this second call finds nothing to do.
    close();
}

int VobDemux::add(Kind kind, int number, const std::string& file, bool timing)
{
    auto out = std::make_unique<Output>();
    out->kind = kind;
    out->number = number;
    out->name = file;
    out->file = std::make_unique<FileWriter>(file.c_str(), true);
    if (timing)
        out->timing = std::make_unique<FileWriter>((file + ".timing").c_str(), true);
    const bool opened = out->file->isOpen();
    if (!opened) {
        LogCallback log(log_);
        log << "cannot create " << file << logerror;
    }
    // An output that cannot be written is not kept: nothing would reach it.
    if (opened)
        outputs_.push_back(std::move(out));
    return opened ? 0 : 1;
}

int VobDemux::addAudio(const std::string& file, int type, int number, bool timing)
{
    if (type == 0)
        return add(kAc3, number, file, timing);
    if (type == 2)
        return add(kMpegAudio, number, file, timing);
    return 1;
}

int VobDemux::addSubpicture(const std::string& file, int number, bool timing)
{
    return add(kSubpicture, number, file, timing);
}

int VobDemux::write(const u8* data, int count)
{
    if (!data || count <= 0)
        return 0;
    // Between calls fill_ stays below kPackSize. With pieces of 3000 bytes, the first gives one
    // pack and leaves 952 bytes; the second completes that pack with 1096 bytes and leaves 1904.
    if (fill_ > 0) {
        const int m = std::min(count, kPackSize - fill_);
        std::memcpy(pack_.data() + fill_, data, size_t(m));
        fill_ += m;
        data += m;
        count -= m;
        if (fill_ < kPackSize)
            return 0;
        takePack(pack_.data());
        fill_ = 0;
    }
    // The held pack is empty by now, so whole packs can be taken straight from the caller's data
    // without copying.
    while (count >= kPackSize) {
        takePack(data);
        data += kPackSize;
        count -= kPackSize;
    }
    if (count > 0) {
        std::memcpy(pack_.data(), data, size_t(count));
        fill_ = count;
    }
    return 0;
}

void VobDemux::takePack(const u8* pack)
{
    // Packs are dropped here and not in write(), so the pack boundaries stay right for an output
    // added in mid-stream.
    if (outputs_.empty())
        return;
    pes::PackFirstPacket first;
    if (!pes::findFirstPacket(pack, kPackSize, &first) || first.payload >= first.end)
        return;
    for (auto& o : outputs_) {
        Output& out = *o;
        switch (out.kind) {
        case kMpegAudio:
            if (first.streamId == 0xC0u + unsigned(out.number))
                append(out, pack + first.payload, first.end - first.payload, pack + first.offset);
            break;
        case kAc3:
            // Sub-stream id, frame count and first access unit pointer.
            if (first.streamId == 0xBD && first.substream == 0x80u + unsigned(out.number) &&
                first.payload + 4 <= first.end)
                append(out, pack + first.payload + 4, first.end - first.payload - 4, pack + first.offset);
            break;
        case kSubpicture:
            // Only the sub-stream id byte is left out of the file.
            if (first.streamId == 0xBD && first.substream == 0x20u + unsigned(out.number))
                append(out, pack + first.payload + 1, first.end - first.payload - 1, pack + first.offset);
            break;
        }
    }
}

void VobDemux::append(Output& out, const u8* data, int count, const u8* packet)
{
    if (out.timing) {
        // The stream offset of every packet that carries a presentation time.
        const pes::StreamHeader ext(packet + pes::Header::kSize);
        if (ext.isSync() && ext.ptsFlag()) {
            const pes::TimestampField pts(packet + pes::Header::kSize + pes::StreamHeader::kSize);
            char line[64];
            // The offset is the one before this payload is added. Two 64-bit decimals, a space and
            // a line break need at most 42 characters, so the line fits.
            const int n = std::snprintf(line, sizeof line, "%lld %llu\n", static_cast<long long>(out.written),
                                        static_cast<unsigned long long>(pts.value().ticks()));
            out.timing->write(line, n);
        }
    }
    if (count <= 0)
        return;
    if (out.file->write(data, count) != count && !out.failed) {
        out.failed = true;
        LogCallback log(log_);
        log << "write to " << out.name << " failed" << logerror;
    }
    out.written += count;
}

int VobDemux::close()
{
    int result = 0;
    for (auto& o : outputs_) {
        // Flushed before good() is asked, so that the state tested includes the last data.
        o->file->flush();
        if (o->failed || !o->file->good())
            result = 1;
        o->file->close();
        if (o->timing) {
            o->timing->flush();
            o->timing->close();
        }
    }
    outputs_.clear();
    // A pack begun but not completed is discarded, so the next write() must start at a pack
    // boundary.
    fill_ = 0;
    return result;
}

}  // namespace qorv
