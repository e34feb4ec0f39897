/*
 * These tests master small DVD folders with udfimage and read the finished image back sector by
 * sector, checking it against places and lengths worked out by hand. The first two tests and the
 * dump test skip the image and call the structure builders directly on plain buffers. Log lines,
 * the progress call count and the injected clock are process-wide state that outlives a test, so a
 * test that depends on one of them resets it around the run. The fixed layout is what the numbers
 * lean on: file data starts at a sector that depends on how many DVD files were found, and closing
 * anchors follow the data.
 */
#include <gtest/gtest.h>

#include "MpegDvdTestUtil.h"

#include "FileUtil.h"
#include "UdfDump.h"
#include "UdfImage.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace qorv;

namespace {

// Holds "type:text" entries from every run that logs through recordLog, so a test clears it before
// the call whose messages it checks.
std::vector<std::string> g_log;
int recordLog(int type, const char* text)
{
    g_log.push_back(std::to_string(type) + ":" + text);
    return 0;
}

// The value is easy to recognise as hex text: the volume set identifier built from it starts with
// 3f000000.
s32 fixedClock()
{
    return 0x3f000000;
}

void writeBytes(const std::string& path, size_t n, u8 fill)
{
    std::ofstream(path, std::ios::binary) << std::string(n, char(fill));
}

// The pointer goes into the vector's own storage, so the image must outlive it and n must be below
// image.size() / 2048.
const u8* sectorOf(const std::vector<u8>& image, int n)
{
    return image.data() + size_t(n) * 2048;
}

template <class V> std::string dump(const V& v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// A folder with three names that are imaged and one, README.TXT, that is not. The sizes exercise
// the rounding to sectors: 12288 bytes are exactly six, while 2049 bytes are one byte over a
// sector and take two. Each file has its own fill byte, so a sector read from the image tells
// which file it came from.
struct SmallDvd {
    mpegdvdtest::TempDir dir{"udf"};
    std::string videoTs() const { return dir.path() + "\\VIDEO_TS"; }
    SmallDvd()
    {
        qorv::makeDir(videoTs());
        writeBytes(videoTs() + "\\VIDEO_TS.IFO", 12288, 0x11);
        writeBytes(videoTs() + "\\VIDEO_TS.BUP", 12288, 0x22);
        writeBytes(videoTs() + "\\VTS_01_0.IFO", 2049, 0x33);
        writeBytes(videoTs() + "\\README.TXT", 100, 0x44);
    }
};

}  // namespace

TEST(UdfStructures, CrcChecksumAndLengths)
{
    // 0x31C3 is the published check value of the CRC-16 with polynomial 0x1021 and initial value 0
    // over these nine digits; another initial value would give another result.
    EXPECT_EQ(udf::udfCrc(reinterpret_cast<const u8*>("123456789"), 9), 0x31C3u);
    EXPECT_EQ(udf::udfCrc(nullptr, 0), 0u);

    std::vector<u8> header(262 * 2048, 0);
    udf::buildFixedHeader(header.data(), "DVD");
    udf::Tag terminator(header.data() + 37 * 2048);
    EXPECT_EQ(terminator.id(), 8u);
    EXPECT_EQ(terminator.crc(), 0u);
    unsigned sum = 0;
    // The tag checksum is the sum of the tag's 16 bytes modulo 256, leaving out byte 4 because
    // that is where the checksum itself is stored.
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum += header[37 * 2048 + i];
    EXPECT_EQ(terminator.checksum(), sum & 0xFF);
    EXPECT_EQ(terminator.location(), 37u);

    // The fixed part is 38 bytes, a name adds one byte for its character coding, and the total is
    // rounded up to a multiple of 4. VIDEO_TS.IFO gives 38 + 1 + 12 = 51, so 52; VIDEO_TS gives
    // 47, so 48.
    EXPECT_EQ(udf::FileIdentifierDescriptor::lengthFor(""), 40);
    EXPECT_EQ(udf::FileIdentifierDescriptor::lengthFor("VIDEO_TS.IFO"), 52);
    EXPECT_EQ(udf::FileIdentifierDescriptor::lengthFor("VIDEO_TS"), 48);

    // "DVD" as a 32-byte dstring: 08 44 56 44, zeros, 4.
    const u8* volid = header.data() + 32 * 2048 + 24;
    EXPECT_EQ(std::vector<u8>(volid, volid + 4), (std::vector<u8>{8, 'D', 'V', 'D'}));
    for (int i = 4; i < 31; ++i)
        EXPECT_EQ(volid[i], 0) << i;
    EXPECT_EQ(volid[31], 4);

    // A label longer than the field is cut to 30 characters.
    udf::Dstring(header.data(), 32).set(std::string(40, 'x'));
    // The last byte counts the coding byte as well as the characters: 1 + 30 = 31, which fills the
    // 32-byte field.
    EXPECT_EQ(header[31], 31);
    EXPECT_EQ(udf::Dstring(header.data(), 32).text(), std::string(30, 'x'));
}

TEST(UdfStructures, IsoRecordLengths)
{
    LogCallback log(nullptr);
    std::vector<u8> buffer(64, 0);
    IsoNode record(buffer.data());
    // A record is 33 fixed bytes plus the name, padded to an even length. The folder's own entry
    // has a one-byte name, 34; VIDEO_TS gives 41, so 42; a file name also gets ";1", so
    // VIDEO_TS.IFO gives 33 + 14 = 47, so 48. All three go into the same buffer, and the checks
    // below read the last one.
    EXPECT_EQ(setisoId(log, record, 270, 2048, "", true, false, true), 34);
    EXPECT_EQ(setisoId(log, record, 271, 2048, "VIDEO_TS", true, false, false), 42);
    EXPECT_EQ(setisoId(log, record, 272, 100, "VIDEO_TS.IFO", false, false, false), 48);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data() + 33), 14), "VIDEO_TS.IFO;1");
    const u8 zeroDate[7] = {0, 0, 0, 0, 0, 0, 8};
    EXPECT_EQ(std::memcmp(buffer.data() + 18, zeroDate, 7), 0);

    std::vector<u8> field(40);
    fillField(field.data(), 32, std::string(40, 'L'), ' ');
    EXPECT_EQ(std::string(field.begin(), field.begin() + 32), std::string(32, 'L'));
    // The text ends at the field's edge and nothing of it spills into the next byte.
    EXPECT_EQ(field[32], 0);
}

TEST(UdfImage, SmallFolderLayout)
{
    SmallDvd dvd;
    // The clock is set through a free function and would stay in force for later tests, which is
    // why it is reset after the run.
    setUdfImageClock(fixedClock);
    DvdAuthorParams params;
    params.dvdFolder = dvd.dir.path() + "\\";
    params.imageFile = dvd.dir.path() + "\\small.iso";
    params.volumeLabel = "DVD";
    params.log = recordLog;
    g_log.clear();
    ASSERT_EQ(udfimage(&params), 0);
    // udfimage writes the folder back into the caller's params without the trailing separator.
    EXPECT_EQ(params.dvdFolder, dvd.dir.path());
    setUdfImageClock(nullptr);

    const std::vector<u8> image = mvxtest::readWholeFile(params.imageFile);
    ASSERT_EQ(image.size() % 2048, 0u);
    const int N = int(image.size() / 2048);
    // F = 3 (README.TXT is not a DVD file): entries 263-265, path tables
    // 266-269, directories 270 and 271, data from 272: 6 + 6 + 2 sectors.
    EXPECT_EQ(N, 272 + 6 + 6 + 2 + 28);
    // Tag identifier 261 marks a UDF file entry; there is one sector of these per imaged file.
    for (int s = 263; s <= 265; ++s)
        EXPECT_EQ(readLE16(sectorOf(image, s)), 261u) << s;
    EXPECT_EQ(sectorOf(image, 266)[0], 1);                // type L: root
    EXPECT_EQ(readBE32(sectorOf(image, 268) + 2), 270u);  // type M root extent
    // The first byte of a directory record is its length, 34 for the folder's entry for itself.
    EXPECT_EQ(sectorOf(image, 270)[0], 34);
    EXPECT_EQ(sectorOf(image, 272)[0], 0x11);  // VIDEO_TS.IFO data
    EXPECT_EQ(sectorOf(image, 278)[0], 0x22);  // VIDEO_TS.BUP after it (IFO, VOB, BUP order)
    EXPECT_EQ(sectorOf(image, 284)[0], 0x33);  // VTS_01_0.IFO: 2049 bytes, two sectors
    EXPECT_EQ(sectorOf(image, 285)[0], 0x33);
    // Only byte 2048 of the file falls in this sector, so the fill stops after one byte and the
    // rest is zero padding.
    EXPECT_EQ(sectorOf(image, 285)[1], 0);
    // Each of the last 28 sectors is an anchor (tag identifier 2) carrying its own sector number,
    // so they cannot be 28 identical copies.
    for (int s = N - 28; s < N; ++s) {
        udf::Tag anchor(const_cast<u8*>(sectorOf(image, s)));
        EXPECT_EQ(anchor.id(), 2u);
        EXPECT_EQ(anchor.location(), u32(s));
    }

    iso::PrimaryVolumeDescriptor pvd(const_cast<u8*>(sectorOf(image, 16)));
    EXPECT_EQ(pvd.volumeSpaceSize().value(), u32(N));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sectorOf(image, 16) + 40), 32), "DVD" + std::string(29, ' '));
    EXPECT_EQ(pvd.typeLPathTable(), 266u);
    EXPECT_EQ(pvd.typeMPathTable(), 268u);
    udf::PartitionDescriptor pd(const_cast<u8*>(sectorOf(image, 34)));
    EXPECT_EQ(pd.start(), 257u);
    // The partition runs from sector 257 up to the closing anchors, which are outside it: 257 + 28
    // = 285. Here N is 314 and the length 29.
    EXPECT_EQ(pd.length(), u32(N - 285));

    udf::FileEntry vts(const_cast<u8*>(sectorOf(image, 265)));
    EXPECT_EQ(vts.informationLength(), 2049u);
    EXPECT_EQ(vts.blocksRecorded(), 2u);
    udf::FileEntry videoDir(const_cast<u8*>(sectorOf(image, 261)));
    // One entry with an empty name (40 bytes) plus three entries of 52, as all three imaged names
    // have twelve characters. A README.TXT entry would make it longer.
    EXPECT_EQ(videoDir.informationLength(), u64(40 + 3 * 52));
    // The CRC leaves out the 16-byte tag that stores it and covers the 168 bytes after it: the
    // entry up to offset 176 and one 8-byte allocation descriptor.
    EXPECT_EQ(udf::udfCrc(sectorOf(image, 265) + 16, 168), vts.tag().crc());

    // "DVD" in every UDF identifier that carries the label (the volume,
    // logical volume and file set identifiers of both sequences and the file
    // set): 08 44 56 44, zeros, length byte 4.
    const struct {
        // The first six rows are pairs 16 sectors apart, the same descriptor in each of the two
        // sequences. The last two are different fields of one sector.
        int sector, offset, size;
    } labels[] = {{32, 24, 32},  {48, 24, 32},  {33, 116, 128},  {49, 116, 128},
                  {35, 84, 128}, {51, 84, 128}, {257, 112, 128}, {257, 304, 32}};
    for (const auto& l : labels) {
        std::vector<u8> want(size_t(l.size), 0);
        want[0] = 8;
        want[1] = 'D';
        want[2] = 'V';
        want[3] = 'D';
        want.back() = 4;
        const u8* field = sectorOf(image, l.sector) + l.offset;
        EXPECT_EQ(std::vector<u8>(field, field + l.size), want) << l.sector << "+" << l.offset;
    }

    // The volume set identifier follows the injected clock.
    udf::PrimaryVolumeDescriptor udfPvd(const_cast<u8*>(sectorOf(image, 32)));
    // Eight hex digits of the clock followed by eight zeros. The byte checked next is the last of
    // the 128-byte field: 16 characters and the coding byte make 17.
    EXPECT_EQ(udfPvd.volumeSetIdentifier().text(), "3f00000000000000");
    EXPECT_EQ(sectorOf(image, 32)[72 + 127], 17);

    bool finished = false;
    // The whole log is searched, so the message may be followed by others.
    for (const std::string& line : g_log)
        finished |= line == "2:udfimage finished.";
    EXPECT_TRUE(finished);
}

// DVD names are matched whatever their case (a folder copied from a disc
// by some tools has lower-case names): the same files are imaged, in the
// same places.
TEST(UdfImage, LowerCaseNamesAreImagedAsUpperCaseOnes)
{
    SmallDvd dvd;
    std::vector<std::vector<u8>> images;
    // The first pass images the upper-case names and the second the same files renamed, each into
    // its own image beside VIDEO_TS.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO"}) {
                std::string small = name;
                for (char& c : small)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                const std::string from = dvd.videoTs() + "\\" + name, to = dvd.videoTs() + "\\" + small;
                // Windows treats names that differ only in case as the same file, so the rename
                // goes through a .tmp name to make the new case take effect.
                ASSERT_TRUE(MoveFileA(from.c_str(), (to + ".tmp").c_str()));
                ASSERT_TRUE(MoveFileA((to + ".tmp").c_str(), to.c_str()));
            }
        DvdAuthorParams params;
        params.dvdFolder = dvd.dir.path();
        params.imageFile = dvd.dir.path() + "\\image" + std::to_string(pass) + ".iso";
        params.volumeLabel = "DVD";
        ASSERT_EQ(udfimage(&params), 0);
        images.push_back(mvxtest::readWholeFile(params.imageFile));
    }
    // The size alone already shows that all three files were found. The sectors before 272 are not
    // compared: no clock is injected here, and the volume set identifier among them follows the
    // clock.
    ASSERT_EQ(images[0].size(), size_t(2048 * (272 + 6 + 6 + 2 + 28)));
    ASSERT_EQ(images[1].size(), images[0].size());
    // The files' data from sector 272 on, and the closing anchors.
    EXPECT_TRUE(std::equal(images[0].begin() + 272 * 2048, images[0].end(), images[1].begin() + 272 * 2048));
}

TEST(UdfImage, RefusesWhatItCannotImage)
{
    mpegdvdtest::TempDir dir("udfbad");
    DvdAuthorParams params;
    params.log = recordLog;
    params.imageFile = dir.file("out.iso");

    EXPECT_EQ(udfimage(nullptr), -1);
    g_log.clear();
    params.dvdFolder = dir.file("missing");
    EXPECT_EQ(udfimage(&params), -1);
    ASSERT_FALSE(g_log.empty());
    // Type 0 is an error, and it has to be the last message of the run.
    EXPECT_EQ(g_log.back(), "0:udfimage: file " + dir.file("missing") + " does not exist.");
    EXPECT_FALSE(mpegdvdtest::fileExists(params.imageFile));

    // A folder without VIDEO_TS.
    params.dvdFolder = dir.path();
    EXPECT_EQ(udfimage(&params), -1);
    EXPECT_FALSE(mpegdvdtest::fileExists(params.imageFile));

    // An image that cannot be created.
    SmallDvd dvd;
    // This folder can be imaged, so only the image path, whose parent folders do not exist, can
    // make the run fail.
    params.dvdFolder = dvd.dir.path();
    params.imageFile = dir.file("no\\such\\folder\\out.iso");
    g_log.clear();
    EXPECT_EQ(udfimage(&params), -1);
    EXPECT_EQ(g_log.back().substr(0, 2), "0:");

    // More DVD files than the fixed layout holds.
    for (int n = 1; n <= 4; ++n)
        for (int k = 0; k <= 9; ++k) {
            // This adds 40 names to the three of SmallDvd. The files are ten bytes each, so it is
            // their number that is refused and not their size.
            char name[32];
            std::snprintf(name, sizeof name, "\\VTS_%02d_%d.VOB", n, k);
            writeBytes(dvd.videoTs() + name, 10, 0);
        }
    params.imageFile = dir.file("big.iso");
    EXPECT_EQ(udfimage(&params), -1);
    EXPECT_FALSE(mpegdvdtest::fileExists(params.imageFile));
}

TEST(UdfDump, GoldenTexts)
{
    // Fields of more than one byte are little-endian: 3E 1F prints as 0x1f3e and F0 01 as 496.
    // Byte 4 is printed as stored and not checked; the sum of the other bytes would be 0x77.
    u8 tag[16] = {5, 0, 2, 0, 0xA1, 0, 0, 0, 0x3E, 0x1F, 0xF0, 0x01, 0x22, 0, 0, 0};
    EXPECT_EQ(dump(udf::Tag(tag)), "tagId : 5\ndescriptorVersion : 2\ntagCRC : 0xa1\ntagSerial : 0\n"
                                   "descriptorCRC : 0x1f3e\ndescriptorCRCLength : 496\ntagLocation : 34\n");

    std::vector<u8> entry(2048, 0);
    LogCallback log(nullptr);
    setEntry(log, udf::FileEntry(entry.data()), udf::ShortAd(entry.data() + 176), 6, 4096, 12, 257, false);
    const std::string text = dump(udf::FileEntry(entry.data()));
    EXPECT_NE(text.find("uid : -1\ngid : -1\npermissions : 0x1084\n"), std::string::npos) << text;
    EXPECT_NE(text.find("flags          : 0x230 ( refType = 0 nonrelocatable archive contigous )\n"),
              std::string::npos);
    EXPECT_NE(text.find("ShortAD\nlength   : 4096\nposition : 12\n\n"), std::string::npos);
    // Offset 172 holds the byte length of the allocation descriptors that begin at 176. One short
    // descriptor is 8 bytes; with 12 there the dump prints none.
    writeLE32(entry.data() + 172, 12);
    EXPECT_EQ(dump(udf::FileEntry(entry.data())).find("ShortAD"), std::string::npos);

    std::vector<u8> zeros(128, 0);
    EXPECT_EQ(dump(udf::Dstring(zeros.data(), 128)), "c0 s128 l0 \"\"");
    std::vector<u8> id(32, 0);
    udf::EntityId(id.data()).set(0, "*OSTA UDF Compliant");
    // The dump writes the whole 23-byte identifier, so four NULs follow the 19 characters. The
    // expected string needs the explicit length 55, because a plain literal would end at the first
    // NUL.
    EXPECT_EQ(dump(udf::EntityId(id.data())),
              std::string("flags : 0x0\nid    : \"*OSTA UDF Compliant\0\0\0\0\"\nidsfx : \"", 55) +
                  std::string(8, '\0') + "\"\n");

    std::vector<u8> record(64, 0);
    IsoNode node(record.data());
    setisoId(log, node, 270, 2048, "", true, false, true);
    const std::string self = dump(node.id);
    // A one-byte name of 0 (the folder itself) or 1 (its parent) prints as a number, while another
    // one-byte name such as A, set by hand further down, prints in quotes.
    EXPECT_EQ(self.substr(self.size() - 13), "filename : 0\n");
    EXPECT_NE(self.find("FileFlags : directory\n"), std::string::npos);
    setisoId(log, node, 270, 2048, "", true, true, false);
    const std::string parent = dump(node.id);
    EXPECT_EQ(parent.substr(parent.size() - 13), "filename : 1\n");
    record[32] = 1;
    record[33] = 'A';
    const std::string a = dump(node.id);
    EXPECT_EQ(a.substr(a.size() - 15), "filename : \"A\"\n") << a;
}

namespace {

// Counts across runs, and stopAtSecondCall decides by it, so it must be zeroed before each run.
int g_progressCalls = 0;
int stopAtSecondCall(int, int)
{
    return ++g_progressCalls >= 2 ? -1 : 0;
}
int neverStop(int, int)
{
    ++g_progressCalls;
    return 1;  // only -1 asks to stop
}

}  // namespace

TEST(UdfImage, AStopFromTheProgressFunctionEndsTheImageAndRemovesIt)
{
    SmallDvd dvd;
    // 4 MiB are 2048 sectors, enough data for the progress function to be called more than twice.
    writeBytes(dvd.videoTs() + "\\VTS_01_1.VOB", 4 << 20, 0x55);
    DvdAuthorParams params;
    params.log = recordLog;
    params.dvdFolder = dvd.dir.path();
    params.imageFile = dvd.dir.file("stopped.iso");
    params.progress = stopAtSecondCall;
    g_progressCalls = 0;
    g_log.clear();
    EXPECT_EQ(udfimage(&params), kUdfImageStopped);
    EXPECT_EQ(g_progressCalls, 2) << "nothing written after the stop";
    EXPECT_FALSE(mpegdvdtest::fileExists(params.imageFile));
    // A requested stop is logged as information, type 2, and not as an error.
    EXPECT_EQ(g_log.back(), "2:udfimage: stopped; the image file " + params.imageFile + " was removed.");

    // The same params and image path are used again, so this also shows that a stopped run leaves
    // nothing in the way of the next one.
    params.progress = neverStop;
    g_progressCalls = 0;
    EXPECT_EQ(udfimage(&params), 0);
    EXPECT_GT(g_progressCalls, 2);
    EXPECT_TRUE(mpegdvdtest::fileExists(params.imageFile));
}
