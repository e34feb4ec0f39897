#include "PackScheduler.h"

#include "FileWriter.h"
#include "PacketStream.h"
#include "ReadAheadBuffer.h"
#include "Stream.h"

#include <cstring>

namespace qorv {

namespace {

// Navigation pack layout behind the 14-byte pack header and the 24-byte
// system header: the PCI packet (980 bytes after its length field, the
// first being the sub-stream id 0x00) and the DSI packet (1018 bytes,
// sub-stream id 0x01).
constexpr int kPciLength = 980;
constexpr int kDsiLength = 1018;
constexpr int kPciSize = 6 + kPciLength;
// The 42 VOBU search entries follow the DSI's general information (32
// bytes), seamless playback information (148) and seamless angle
// information (54); unknown entries read 0x3FFFFFFF.
constexpr int kVobuSearchOffset = kPciSize + 7 + 32 + 148 + 54;
constexpr int kVobuSearchEntries = 42;

// SCR step: the time 16384 bits (one pack) take at the streams' summed
// rate; the ticks of a time stamp are 300 SCR units.
constexpr double kPackBits = 16384.0;
constexpr double kScrHz = 27000000.0;
constexpr s64 kScrLead = 12500;

// A sub-picture unit appended by setspu: PTS 20145, SCR base 6000.
constexpr u32 kSpuPts = 20145;
constexpr u32 kSpuScrBase = 6000;

}  // namespace

PackScheduler::PackScheduler()
    : work_(nullptr), workSize_(0), muxRate_(kMuxRate), chosen_(nullptr), navPending_(true), navNow_(false), scr_(0),
      newTimeSeen_(false), timeDue_(false), lastTime_(0), rateSum_(0.0), started_(false)
{
    std::memset(padding_, 0xFF, sizeof padding_);
    padding_[0] = 0;
    padding_[1] = 0;
    padding_[2] = 1;
    padding_[3] = 0xBE;
    std::memset(nav_, 0, sizeof nav_);
    paddingPacket_.setHeader(pes::Header(padding_));
}

PackScheduler::~PackScheduler()
{
    for (pes::PacketStream* s : streams_) {
        if (s && s->input()) {
            if (Stream* source = s->input()->source()) {
                source->close();
                delete source;
            }
        }
    }
    for (pes::PacketStream* s : streams_)
        delete s;
}

void PackScheduler::addStream(pes::PacketStream* stream)
{
    if (stream)
        streams_.push_back(stream);
}

void PackScheduler::setWorkBuffer(u8* buffer, int size)
{
    work_ = buffer;
    workSize_ = buffer ? size : 0;
}

void PackScheduler::fetch()
{
    rateSum_ = 0.0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (!slot.packet.isSet()) {
            slot.mark = 0;
            if (!slot.ended) {
                pes::PacketStream* s = streams_[i];
                if (s->eof() || s->nextPacket(slot.packet, kPacketLimit, &slot.mark)) {
                    slot.packet.clear();
                    slot.ended = true;
                } else {
                    Timestamp t;
                    if (slot.packet.timeStamp(t)) {
                        lastTime_ = t.low();
                        newTimeSeen_ = true;
                    }
                }
            }
            if (slots_[0].mark && liveSlotsFilled())
                decideNavPack();
        }
        rateSum_ += double(streams_[i]->bitRate());
    }
}

bool PackScheduler::liveSlotsFilled() const
{
    for (const Slot& s : slots_)
        if (!s.ended && !s.packet.isSet())
            return false;
    return true;
}

// A navigation pack goes right before the packet that starts a group of
// pictures: when the first stream (the video) has such a packet pending
// with a time stamp, and the second stream's pending packet is not due
// before it. A second stream that has ended no longer holds the
// navigation packs back, and the unit-start mark is taken, so one group
// of pictures gets one navigation pack.
void PackScheduler::decideNavPack()
{
    Slot& video = slots_[0];
    Timestamp t0;
    if (!video.packet.isSet() || !video.packet.timeStamp(t0))
        return;
    if (slots_.size() >= 2 && !slots_[1].ended) {
        const pes::Packet& other = slots_[1].packet;
        if (!other.hasPts())
            return;
        if (other.ptsField().value().low() < t0.low())
            return;
    }
    navPending_ = true;
    navNow_ = true;
    video.mark = 0;
}

void PackScheduler::advanceScr()
{
    // Streams that report no bit rate (a lone sub-picture stream) are timed
    // at the program mux rate instead of dividing by zero.
    const double rate = rateSum_ > 0.0 ? rateSum_ : double(muxRate_) * 400.0;
    if (newTimeSeen_ && !timeDue_) {
        timeDue_ = true;
    } else if (timeDue_) {
        const s64 t = (s64(lastTime_) - kScrLead) * 300;
        if (t > s64(scr_))
            scr_ = u64(t);
        else
            scr_ += u64(kPackBits * kScrHz / rate);
        timeDue_ = false;
    } else {
        scr_ += u64(kPackBits / rate * kScrHz);
    }
    newTimeSeen_ = false;
}

int PackScheduler::nextPack(prs::Pack& pack)
{
    if (!work_ || workSize_ < kPackSize)
        return 0;
    if (!started_) {
        started_ = true;
        slots_.resize(streams_.size());
    }

    prs::PackHeader header(work_);
    if (chosen_) {
        chosen_->clear();
        chosen_ = nullptr;
    }

    fetch();
    for (Slot& s : slots_)
        s.selection = Timestamp(s.packet.sortTime().low(), 0);

    bool any = false;
    for (const Slot& s : slots_)
        any = any || s.packet.isSet();
    if (!any)
        return 0;

    advanceScr();
    header.write(Timestamp::fromTicks(s64(scr_ / 300)), unsigned(scr_ % 300), muxRate_, 0);
    pack.setPackHeader(header);

    if (navPending_) {
        writeSystemHeader(work_ + prs::PackHeader::kSize, pack, kMuxRate, 1);
        navNow_ = true;
        navPending_ = false;
    }
    if (navNow_) {
        makeNavPack(pack);
        navNow_ = false;
        return 1;
    }

    int best = -1;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].packet.isSet())
            continue;
        if (best < 0 || slots_[i].selection < slots_[size_t(best)].selection)
            best = int(i);
    }
    chosen_ = &slots_[size_t(best)].packet;
    pack.addPacket(chosen_);

    const int rest = kPacketLimit - chosen_->serialisedSize();
    if (rest >= 1 && rest <= 6)
        chosen_->addStuffing(rest);
    const int left = kPacketLimit - chosen_->serialisedSize();
    if (left >= 6) {
        // Also takes a rest of 6 that the packet could not absorb as
        // stuffing: a padding packet of length 0 is still a packet.
        paddingPacket_.header().setPacketLength(unsigned(left - 6));
        paddingPacket_.setPayload(padding_ + 6, left - 6);
        pack.addPacket(&paddingPacket_);
    }
    return 1;
}

int PackScheduler::writeSystemHeader(u8* at, prs::Pack& pack, u32 rateBound, int audioBound)
{
    prs::SystemHeader sh(at);
    sh.setStartCode();
    sh.setRateBound(rateBound);
    sh.setAudioBound(audioBound ? 1u : 0u, false, false);
    sh.setVideoBound(true, true, 1);
    sh.setRateRestriction(false);
    pack.setSystemHeader(sh);
    struct Entry {
        unsigned id, scale, size;
    };
    static const Entry kEntries[4] = {{0xB9, 1, 232}, {0xB8, 0, 32}, {0xBD, 1, 58}, {0xBF, 1, 2}};
    int written = prs::SystemHeader::kSize;
    for (const Entry& e : kEntries) {
        pes::PSTDBuffer entry(at + written);
        entry.write(e.id, e.scale, e.size);
        pack.addStreamEntry(entry);
        written += pes::PSTDBuffer::kSize;
    }
    sh.setHeaderLength(unsigned(written - 6));
    return written;
}

void PackScheduler::makeNavPack(prs::Pack& pack)
{
    std::memset(nav_, 0, sizeof nav_);
    pes::Header pci(nav_);
    pci.setStartCode();
    pci.setStreamId(0xBF);
    pci.setPacketLength(kPciLength);
    nav_[6] = 0x00;
    u8* dsiAt = nav_ + kPciSize;
    pes::Header dsi(dsiAt);
    dsi.setStartCode();
    dsi.setStreamId(0xBF);
    dsi.setPacketLength(kDsiLength);
    dsiAt[6] = 0x01;
    for (int i = 0; i < kVobuSearchEntries; ++i)
        writeBE32(nav_ + kVobuSearchOffset + 4 * i, 0x3FFFFFFF);

    pci_ = pes::Packet();
    pci_.setHeader(pci);
    pci_.setPayload(nav_ + 6, kPciLength);
    dsi_ = pes::Packet();
    dsi_.setHeader(dsi);
    dsi_.setPayload(dsiAt + 6, kDsiLength);
    pack.addPacket(&pci_);
    pack.addPacket(&dsi_);
}

int PackScheduler::setspu(const std::string& outputName, const u8* unit, int size)
{
    if (!unit || size <= 0)
        return 0;
    FileWriter out(outputName.c_str(), false);
    if (!out.isOpen())
        return -1;
    const s64 end = out.size();
    if (end < 0 || out.seek(end) != 0)
        return -1;

    u8 pack[kPackSize];
    int packs = 0;
    int placed = 0;
    while (placed < size) {
        std::memset(pack, 0, sizeof pack);
        prs::PackHeader(pack).write(Timestamp(kSpuScrBase, 0), 0, kMuxRate, 0);
        u8* pes = pack + prs::PackHeader::kSize;
        pes::Header h(pes);
        h.setStartCode();
        h.setStreamId(0xBD);
        pes::StreamHeader sh(pes + pes::Header::kSize);
        sh.setMarker();
        u8* at = pes + pes::Header::kSize + pes::StreamHeader::kSize;
        unsigned hdl = 0;
        if (packs == 0) {
            sh.setPtsFlag(true);
            sh.setExtensionFlag(true);
            pes::TimestampField(at).write(Timestamp(kSpuPts, 0));
            pes::ExtensionFlags ef(at + 5);
            ef.setReserved();
            ef.setPstdBuffer(true);
            pes::ext::PSTDBuffer(at + 6).write(1, 58);
            hdl = 8;
        }
        const int headerEnd = int(at - pack) + int(hdl) + 1;
        int payload = size - placed;
        if (payload > kPackSize - headerEnd)
            payload = kPackSize - headerEnd;
        // A pack with 1 to 5 bytes free cannot hold a padding packet: the
        // free bytes become stuffing in the PES header instead.
        int free = kPackSize - headerEnd - payload;
        int stuffing = 0;
        if (free >= 1 && free <= 5) {
            stuffing = free;
            free = 0;
        }
        sh.setHeaderDataLength(hdl + unsigned(stuffing));
        std::memset(at + hdl, 0xFF, size_t(stuffing));
        u8* sub = at + hdl + stuffing;
        sub[0] = 0x20;
        std::memcpy(sub + 1, unit + placed, size_t(payload));
        const int used = int(sub + 1 - pack) + payload;
        h.setPacketLength(unsigned(used - prs::PackHeader::kSize - pes::Header::kSize));
        if (free > 0) {
            pes::Header pad(pack + used);
            pad.setStartCode();
            pad.setStreamId(0xBE);
            pad.setPacketLength(unsigned(kPackSize - used - 6));
            std::memset(pack + used + 6, 0xFF, size_t(kPackSize - used - 6));
        }
        if (out.write(pack, kPackSize) != kPackSize)
            return -1;
        placed += payload;
        ++packs;
    }
    const bool ok = out.good();
    out.close();
    return ok ? packs : -1;
}

}  // namespace qorv
