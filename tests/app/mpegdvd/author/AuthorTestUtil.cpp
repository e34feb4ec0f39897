/*
 * Builds the inputs of the authoring tests and turns results into text that can be compared.
 * Besides ready-made fixture records it can assemble a VOB in memory: the builder's methods append
 * one 2048-byte pack at a time and return the builder, so calls chain in stream order. The packs
 * that carry packets share newPack for the pack header, and the audio and video ones also share
 * pesPacket, which tells them where their payload starts. A pack's position in the buffer
 * determines its clock value, so the order of the calls is part of the data.
 */
#include "AuthorTestUtil.h"

#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "IFileStream.h"
#include "PesViews.h"
#include "PrsViews.h"

#include <cstring>
#include <fstream>

#include <sstream>

namespace authortest {

std::string input(const std::string& name)
{
    return mpegdvdtest::fixture("author\\" + name);
}

// The chapters have to be in the scanner before the scan starts. A file that opens but whose scan
// returns zero or less also gives false.
bool scanFile(qorv::VobScanner& scanner, const std::string& path, const std::vector<qorv::u32>& chapters, bool lastFile)
{
    qorv::IFileStream in(path.c_str());
    if (!in.isOpen())
        return false;
    scanner.addChapters(chapters);
    const int r = scanner.scan(in, lastFile);
    in.close();
    return r > 0;
}

std::string scanReport(const qorv::VobScanner& scanner)
{
    std::ostringstream os;
    for (const qorv::NavPack& n : scanner.result().navPacks)
        os << "nav " << n.lbn << " " << n.scrbase << " " << n.vobuEnd << "\n";
    for (const qorv::TitleScan& t : scanner.result().titles)
        os << "frames " << t.frames << "\n";
    os << "packs " << scanner.result().packCount << "\n";
    return os.str();
}

namespace {

DvdMenuButton button(int x0, int y0, int x1, int y1, int title)
{
    // The title is set separately, since it differs from button to button while the last argument
    // here stays the same.
    DvdMenuButton b = mpegdvdtest::makeButton(x0, y0, x1, y1, 1);
    b.title = title;
    return b;
}

}  // namespace

DvdAuthorParams twoTitleDisc(const std::string& workFolder, const std::string& dvdFolder)
{
    DvdAuthorParams p;
    p.workFolder = workFolder;
    p.dvdFolder = dvdFolder;
    p.menuWidth = 720;
    p.menuHeight = 576;
    DvdTrack menu;
    menu.type = 2;
    menu.file = input("menu.m2v");
    DvdMenuButton first = button(100, 100, 300, 160, 1);
    DvdMenuButton second = button(400, 300, 620, 380, 2);
    // Links hold button numbers counted from 1 in the order of menu.buttons. With two buttons each
    // direction leads to the other one, so no key press stays where it is.
    first.down = first.right = 2;
    first.up = first.left = 2;
    second.up = second.left = 1;
    second.down = second.right = 1;
    menu.buttons = {first, second};
    p.menuTracks.push_back(menu);

    DvdTrack t1;
    t1.type = 2;
    t1.file = input("t1.m2v");
    t1.streams = {mpegdvdtest::makeStream(1, input("t1.mp2"))};
    t1.chapters = {0, 75};
    DvdTrack t2;
    t2.type = 2;
    t2.file = input("t2.m2v");
    t2.streams = {mpegdvdtest::makeStream(1, input("t2.mp2")), mpegdvdtest::makeStream(3, input("t2.ac3"))};
    p.titleTracks = {t1, t2};
    return p;
}

// The pointer is good only until the next pack is added, because growing bytes_ can move its
// storage.
qorv::u8* VobBuilder::newPack()
{
    const size_t at = bytes_.size();
    // The new pack is zero-filled, so fields that the callers do not write read as zero. The clock
    // comes from the offset: the third pack starts at 4096 and gets 2 * 1000 ticks. Garbage blocks
    // count too.
    bytes_.resize(at + 2048, 0);
    qorv::u8* p = bytes_.data() + at;
    // SCR: 1000 ticks per pack.
    qorv::prs::PackHeader(p).write(qorv::Timestamp::fromTicks(qorv::s64(at / 2048) * 1000), 0, 25200, 0);
    return p;
}

namespace {

// A PES packet of the stream id that fills the pack from offset at, with
// the MPEG-2 extension and an optional PTS; returns the payload offset.
int pesPacket(qorv::u8* pack, int at, unsigned id, long long pts)
{
    qorv::pes::Header h(pack + at);
    h.setStartCode();
    h.setStreamId(id);
    // The length counts what follows the six bytes of start code, stream id and length: 2028 for a
    // packet at offset 14, which then ends with the pack.
    h.setPacketLength(unsigned(2048 - at - 6));
    qorv::pes::StreamHeader sh(pack + at + 6);
    sh.setMarker();
    int fields = 0;
    // A PTS takes five bytes, so the payload of a packet at 14 starts at 28 with one and at 23
    // without.
    if (pts >= 0) {
        sh.setPtsFlag(true);
        qorv::pes::TimestampField(pack + at + 9).write(qorv::Timestamp::fromTicks(pts));
        fields = 5;
    }
    sh.setHeaderDataLength(unsigned(fields));
    return at + 9 + fields;
}

}  // namespace

VobBuilder& VobBuilder::nav()
{
    qorv::u8* p = newPack();
    qorv::prs::SystemHeader sh(p + 14);
    sh.setStartCode();
    // The six bytes before the counted part make it 24 in all, so the system header ends at 14 +
    // 24 = 38, where the first packet begins.
    sh.setHeaderLength(18);
    for (int k = 0; k < 2; ++k) {
        const int at = k == 0 ? 38 : 1024;
        qorv::pes::Header h(p + at);
        h.setStartCode();
        h.setStreamId(0xBF);
        // The two packets close up without a gap: 38 + 6 + 980 = 1024 and 1024 + 6 + 1018 = 2048.
        // The byte after each header is the sub-stream id, 0 for PCI and 1 for DSI.
        h.setPacketLength(k == 0 ? 980 : 1018);
        p[at + 6] = qorv::u8(k);
    }
    return *this;
}

// The headers and pictures asked for must fit into the payload of one pack.
VobBuilder& VobBuilder::video(const std::string& pictures, long long pts)
{
    qorv::u8* p = newPack();
    int at = pesPacket(p, 14, 0xE0, pts);
    for (size_t k = 0; k < pictures.size(); ++k) {
        const char c = pictures[k];
        if (c >= 'a' && c <= 'z')
            continue;  // the temporal reference of the picture before
        const qorv::u8 sc[3] = {0, 0, 1};
        std::memcpy(p + at, sc, 3);
        if (c == 'S') {
            p[at + 3] = 0xB3;
            // Width and height are 12 bits each: 2D 02 40 splits into 0x2D0 = 720 and 0x240 = 576.
            p[at + 4] = 0x2D;  // 720 x 576
            p[at + 5] = 0x02;
            p[at + 6] = 0x40;
            p[at + 7] = 0x23;  // 4:3, 25 fps
            at += 12;
        } else if (c == 'G') {
            p[at + 3] = 0xB8;
            at += 8;
        } else {
            const int reference = k + 1 < pictures.size() && pictures[k + 1] >= 'a' ? pictures[k + 1] - 'a' : 0;
            p[at + 3] = 0x00;
            // The temporal reference has ten bits, the upper eight here and the lower two on top
            // of the next byte, followed by the three-bit coding type. "2c" is reference 2, type
            // 2, and gives 00 90.
            p[at + 4] = qorv::u8(reference >> 2);
            p[at + 5] = qorv::u8(((reference & 3) << 6) | ((c - '0') << 3));
            at += 8;
        }
    }
    // The rest of the payload: bytes without start codes.
    for (; at < 2048; ++at)
        p[at] = 0x55;
    return *this;
}

VobBuilder& VobBuilder::mpegAudio(int n, long long pts)
{
    qorv::u8* p = newPack();
    int at = pesPacket(p, 14, unsigned(0xC0 + n), pts);
    std::memset(p + at, 0x11, size_t(2048 - at));
    return *this;
}

VobBuilder& VobBuilder::private1(int substream, long long pts)
{
    qorv::u8* p = newPack();
    int at = pesPacket(p, 14, 0xBD, pts);
    // The sub-stream id is the first payload byte, so the filler starts one byte later.
    p[at] = qorv::u8(substream);
    std::memset(p + at + 1, 0x22, size_t(2048 - at - 1));
    return *this;
}

VobBuilder& VobBuilder::garbage()
{
    const size_t at = bytes_.size();
    // No pack header is written, but the size is that of a pack, so later packs stay aligned.
    bytes_.resize(at + 2048, 0x77);
    return *this;
}

// Each character of types becomes a video pack, so letters for temporal references do not belong
// here. "132" with a sequence gives four packs: navigation, "SG1" with the PTS, "3" and "2".
VobBuilder& VobBuilder::vobu(const std::string& types, long long pts, bool sequence)
{
    nav();
    for (size_t k = 0; k < types.size(); ++k) {
        std::string p;
        if (k == 0)
            p = sequence ? "SG" : "G";
        p += types[k];
        video(p, k == 0 ? pts : -1);
    }
    return *this;
}

bool VobBuilder::save(const std::string& path) const
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    return bool(f);
}

std::string logText()
{
    std::string s;
    for (const auto& l : mpegdvdtest::LogCapture::lines())
        s += std::to_string(l.first) + " " + l.second + "\n";
    return s;
}

}  // namespace authortest
