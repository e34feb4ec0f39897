// The ECMA-167 / UDF 1.02 structures of the bridge image, as one-pointer
// views over the header buffer (all numbers little-endian), and the writers
// of the File Identifier Descriptors, File Entries and the VIDEO_TS
// directory.
#pragma once

#include "ByteCursor.h"
#include "LogCallback.h"

#include <memory>
#include <string>
#include <vector>

namespace qorv {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
inline unsigned readLE16(const u8* p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}
inline u32 readLE32(const u8* p)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would not
    // fit after shifting by 24.
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}
inline u64 readLE64(const u8* p)
{
    return u64(readLE32(p)) | (u64(readLE32(p + 4)) << 32);
}
// Keeps the low 16 bits and silently drops the rest, so callers must pass values that fit.
inline void writeLE16(u8* p, unsigned v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline void writeLE32(u8* p, u32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = u8(v >> (8 * i));
}
// Low half first, which together with writeLE32 makes the whole field little-endian.
inline void writeLE64(u8* p, u64 v)
{
    writeLE32(p, u32(v));
    writeLE32(p + 4, u32(v >> 32));
}

// Declared only, because UdfImage.h includes this header and a reference needs no more.
struct ImageDate;

namespace udf {

// Serves as both sector and logical block size, so partition block n is image sector
// kPartitionStart + n with no scaling.
const int kSector = 2048;
// Partition start, in sectors from the image start.
const int kPartitionStart = 257;
// The type sits in the top 4 bits and the offset in the low 12: (1 << 12) + 120 = 0x1078.
const unsigned kTimeZone = 0x1078;  // type 1 (local), +120 minutes
// short_ad, non-relocatable, archive, contiguous.
const unsigned kIcbFlagsForFiles = 0x0230;

// Descriptor tag identifiers.
enum TagId : unsigned {
    tagPrimaryVolume = 1,
    tagAnchor = 2,
    tagImplementationUse = 4,
    tagPartition = 5,
    tagLogicalVolume = 6,
    tagUnallocatedSpace = 7,
    tagTerminating = 8,
    tagIntegrity = 9,
    // The tags from here on mark structures inside the partition, whose tag location is a
    // partition block. tagTerminating is used on both sides of that border.
    tagFileSet = 256,
    tagFileIdentifier = 257,
    tagFileEntry = 261,
};

// The 16 bytes that open each descriptor. Use it in the order set(), body, finish(); any later
// change to the body needs another finish().
class Tag : public View {
public:
    static const int kSize = 16;
    using View::View;
    unsigned id() const { return readLE16(p_); }
    unsigned version() const { return readLE16(p_ + 2); }
    unsigned checksum() const { return p_[4]; }
    unsigned serial() const { return readLE16(p_ + 6); }
    unsigned crc() const { return readLE16(p_ + 8); }
    unsigned crcLength() const { return readLE16(p_ + 10); }
    u32 location() const { return readLE32(p_ + 12); }
    // Leaves the checksum and CRC bytes as they were, so the tag is not valid until finish() has
    // run.
    void set(unsigned id, u32 location, unsigned crcLength)
    {
        writeLE16(p_, id);
        writeLE16(p_ + 2, 2);
        p_[5] = 0;
        writeLE16(p_ + 6, 0);
        writeLE16(p_ + 10, crcLength);
        writeLE32(p_ + 12, location);
    }
    // Neither this nor setCrcLength refreshes the checksum; call finish() afterwards.
    void setLocation(u32 location) { writeLE32(p_ + 12, location); }
    void setCrcLength(unsigned n) { writeLE16(p_ + 10, n); }
    // CRC over the CRC-length bytes after the tag, then the checksum.
    void finish();
};

// A block number within a partition, paired with the partition's number. The writers here pass
// partition 0.
class LbAddr : public View {
public:
    static const int kSize = 6;
    using View::View;
    u32 block() const { return readLE32(p_); }
    unsigned partition() const { return readLE16(p_ + 4); }
    void set(u32 block, unsigned partition)
    {
        writeLE32(p_, block);
        writeLE16(p_ + 4, partition);
    }
};

// The position is a block of the partition that holds the descriptor. The top two bits of the
// length are the extent type in ECMA-167, which is why one extent stays below 2^30 bytes; length()
// returns the field with those bits still in it.
class ShortAd : public View {
public:
    static const int kSize = 8;
    using View::View;
    u32 length() const { return readLE32(p_); }
    u32 position() const { return readLE32(p_ + 4); }
    void set(u32 length, u32 position)
    {
        writeLE32(p_, length);
        writeLE32(p_ + 4, position);
    }
};

class LongAd : public View {
public:
    static const int kSize = 16;
    using View::View;
    u32 length() const { return readLE32(p_); }
    LbAddr location() const { return LbAddr(p_ + 4); }
    u8* implementationUse() const { return p_ + 10; }
    // Writes 10 of the 16 bytes. The implementation use keeps its old content, so the caller
    // clears or fills it.
    void set(u32 length, u32 block, unsigned partition)
    {
        writeLE32(p_, length);
        location().set(block, partition);
    }
};

// Laid out like ShortAd, but the location is an image sector and not a partition block; the two
// must not be swapped.
class ExtentAd : public View {
public:
    static const int kSize = 8;
    using View::View;
    u32 length() const { return readLE32(p_); }
    u32 location() const { return readLE32(p_ + 4); }
    void set(u32 length, u32 location)
    {
        writeLE32(p_, length);
        writeLE32(p_ + 4, location);
    }
};

class ExtAd : public View {
public:
    static const int kSize = 20;
    using View::View;
    u32 extentLength() const { return readLE32(p_); }
    u32 recordedLength() const { return readLE32(p_ + 4); }
    u32 informationLength() const { return readLE32(p_ + 8); }
    LbAddr location() const { return LbAddr(p_ + 12); }
    unsigned implementationUse() const { return readLE16(p_ + 18); }
};

class Timestamp : public View {
public:
    static const int kSize = 12;
    using View::View;
    unsigned typeAndZone() const { return readLE16(p_); }
    unsigned year() const { return readLE16(p_ + 2); }
    // The index counts from the start of the field, so 4 to 8 are month, day, hour, minute and
    // second.
    unsigned byteAt(int i) const { return p_[i]; }
    // Stores the values as given under the fixed zone: no conversion and no range check. All 12
    // bytes are written, so old content does not matter.
    void set(int year, int month, int day, int hour, int minute, int second)
    {
        writeLE16(p_, kTimeZone);
        writeLE16(p_ + 2, unsigned(year));
        p_[4] = u8(month);
        p_[5] = u8(day);
        p_[6] = u8(hour);
        p_[7] = u8(minute);
        p_[8] = u8(second);
        p_[9] = p_[10] = p_[11] = 0;
    }
    // Defined in the source file, where ImageDate is a complete type.
    void set(const ImageDate& date);
};

class Charspec : public View {
public:
    static const int kSize = 64;
    using View::View;
    unsigned type() const { return p_[0]; }
    // CS0 with "OSTA Compressed Unicode".
    void setCs0();
};

// Flags in byte 0, up to 23 characters from byte 1, an 8-byte suffix from byte 24.
class EntityId : public View {
public:
    static const int kSize = 32;
    using View::View;
    unsigned flags() const { return p_[0]; }
    // Not terminated when all 23 characters are used, so a reader must stop at suffix().
    const u8* identifier() const { return p_ + 1; }
    const u8* suffix() const { return p_ + 24; }
    void set(unsigned flags, const char* identifier, const u8 suffix[8] = nullptr);
};

// A dstring field of n bytes.
class Dstring : public View {
public:
    // With size 0 there is no length byte to read; assign a real field before calling used() or
    // text().
    Dstring() : n_(0) {}
    Dstring(const u8* p, int n) : View(p), n_(n) {}
    int size() const { return n_; }
    unsigned compression() const { return p_[0]; }
    // Counts the compression byte too, so it is one more than the number of 8-bit characters.
    unsigned used() const { return p_[n_ - 1]; }
    std::string text() const;
    // Compression 8, the characters (cut to n - 2), zeros, used length last.
    void set(const std::string& text);

private:
    int n_;
};

// Tells what kind of object a File Entry describes and, in the low three flag bits, which form its
// allocation descriptors have.
class IcbTag : public View {
public:
    static const int kSize = 20;
    using View::View;
    u32 directEntries() const { return readLE32(p_); }
    unsigned strategyType() const { return readLE16(p_ + 4); }
    unsigned strategyParameter() const { return readLE16(p_ + 6); }
    unsigned maxEntries() const { return readLE16(p_ + 8); }
    unsigned fileType() const { return p_[11]; }
    LbAddr parent() const { return LbAddr(p_ + 12); }
    unsigned flags() const { return readLE16(p_ + 18); }
    // Covers all 20 bytes, so it needs no cleared buffer. The writers pass file type 4 for a
    // directory and 5 for a file.
    void set(unsigned fileType, unsigned flags)
    {
        writeLE32(p_, 0);
        writeLE16(p_ + 4, 4);
        writeLE16(p_ + 6, 0);
        writeLE16(p_ + 8, 1);
        p_[10] = 0;
        p_[11] = u8(fileType);
        parent().set(0, 0);
        writeLE16(p_ + 18, flags);
    }
};

// The fixed starting point for a reader, leading to the two copies of the volume descriptor
// sequence.
class AnchorVolumeDescriptorPointer : public View {
public:
    static const int kSize = kSector;
    using View::View;
    Tag tag() const { return Tag(p_); }
    ExtentAd mainSequence() const { return ExtentAd(p_ + 16); }
    ExtentAd reserveSequence() const { return ExtentAd(p_ + 24); }
    void build(u32 sector);
};

class PrimaryVolumeDescriptor : public View {
public:
    static const int kSize = 512;
    using View::View;
    Tag tag() const { return Tag(p_); }
    u32 sequenceNumber() const { return readLE32(p_ + 16); }
    u32 descriptorNumber() const { return readLE32(p_ + 20); }
    Dstring volumeIdentifier() const { return Dstring(p_ + 24, 32); }
    unsigned volumeSequenceNumber() const { return readLE16(p_ + 56); }
    unsigned maxVolumeSequenceNumber() const { return readLE16(p_ + 58); }
    unsigned interchangeLevel() const { return readLE16(p_ + 60); }
    unsigned maxInterchangeLevel() const { return readLE16(p_ + 62); }
    u32 characterSetList() const { return readLE32(p_ + 64); }
    u32 maxCharacterSetList() const { return readLE32(p_ + 68); }
    // build() does not write this field. Whoever fills it must finish the tag again, in the main
    // and the reserve copy alike.
    Dstring volumeSetIdentifier() const { return Dstring(p_ + 72, 128); }
    Charspec descriptorCharset() const { return Charspec(p_ + 200); }
    Charspec explanatoryCharset() const { return Charspec(p_ + 264); }
    ExtentAd volumeAbstract() const { return ExtentAd(p_ + 328); }
    ExtentAd volumeCopyright() const { return ExtentAd(p_ + 336); }
    EntityId applicationIdentifier() const { return EntityId(p_ + 344); }
    Timestamp recordingTime() const { return Timestamp(p_ + 376); }
    EntityId implementationIdentifier() const { return EntityId(p_ + 388); }
    u32 predecessorLocation() const { return readLE32(p_ + 484); }
    u32 flagsAndReserved() const { return readLE32(p_ + 488); }
    void build(u32 sector, const std::string& label);
};

class ImplementationUseVolumeDescriptor : public View {
public:
    static const int kSize = 512;
    using View::View;
    Tag tag() const { return Tag(p_); }
    EntityId implementationIdentifier() const { return EntityId(p_ + 20); }
    // One of several places that hold the volume label; setVolumeLabel rewrites it along with the
    // primary and logical volume descriptors.
    Dstring logicalVolumeIdentifier() const { return Dstring(p_ + 116, 128); }
    EntityId lvImplementationIdentifier() const { return EntityId(p_ + 352); }
    void build(u32 sector, const std::string& label);
};

class PartitionDescriptor : public View {
public:
    static const int kSize = 512;
    using View::View;
    Tag tag() const { return Tag(p_); }
    u32 sequenceNumber() const { return readLE32(p_ + 16); }
    unsigned flags() const { return readLE16(p_ + 20); }
    unsigned number() const { return readLE16(p_ + 22); }
    EntityId contents() const { return EntityId(p_ + 24); }
    u32 accessType() const { return readLE32(p_ + 184); }
    // An image sector, the base from which the blocks in the partition's own descriptors are
    // counted.
    u32 start() const { return readLE32(p_ + 188); }
    u32 length() const { return readLE32(p_ + 192); }
    EntityId implementationIdentifier() const { return EntityId(p_ + 196); }
    // This and setLength write under the CRC, so tag().finish() has to follow.
    void setStart(u32 v) { writeLE32(p_ + 188, v); }
    void setLength(u32 v) { writeLE32(p_ + 192, v); }
    void build(u32 sector);
};

class LogicalVolumeDescriptor : public View {
public:
    // 440 fixed bytes plus one 6-byte partition map; a second map would change this and the CRC
    // length in build().
    static const int kSize = 446;
    using View::View;
    Tag tag() const { return Tag(p_); }
    Dstring logicalVolumeIdentifier() const { return Dstring(p_ + 84, 128); }
    void build(u32 sector, const std::string& label);
};

class FileSetDescriptor : public View {
public:
    static const int kSize = 512;
    using View::View;
    Tag tag() const { return Tag(p_); }
    Dstring logicalVolumeIdentifier() const { return Dstring(p_ + 112, 128); }
    Dstring fileSetIdentifier() const { return Dstring(p_ + 304, 32); }
    // The way into the directory tree: it names the partition block of the root's File Entry.
    LongAd rootIcb() const { return LongAd(p_ + 400); }
    void build(const std::string& label);
};

class FileEntry : public View {
public:
    static const int kFixedSize = 176;
    // Room for exactly one short_ad, 176 + 8 = 184 bytes. A file is therefore a single extent, and
    // kMaxImageFileSize follows from that.
    static const int kSize = kFixedSize + ShortAd::kSize;
    using View::View;
    Tag tag() const { return Tag(p_); }
    IcbTag icb() const { return IcbTag(p_ + 16); }
    u32 uid() const { return readLE32(p_ + 36); }
    u32 gid() const { return readLE32(p_ + 40); }
    u32 permissions() const { return readLE32(p_ + 44); }
    unsigned linkCount() const { return readLE16(p_ + 48); }
    unsigned recordFormat() const { return p_[50]; }
    unsigned recordDisplayAttributes() const { return p_[51]; }
    u32 recordLength() const { return readLE32(p_ + 52); }
    u64 informationLength() const { return readLE64(p_ + 56); }
    u64 blocksRecorded() const { return readLE64(p_ + 64); }
    Timestamp accessTime() const { return Timestamp(p_ + 72); }
    Timestamp modificationTime() const { return Timestamp(p_ + 84); }
    Timestamp attributeTime() const { return Timestamp(p_ + 96); }
    u32 checkpoint() const { return readLE32(p_ + 108); }
    LongAd extendedAttributeIcb() const { return LongAd(p_ + 112); }
    EntityId implementationIdentifier() const { return EntityId(p_ + 128); }
    u64 uniqueId() const { return readLE64(p_ + 160); }
    u32 extendedAttributesLength() const { return readLE32(p_ + 168); }
    u32 allocationDescriptorsLength() const { return readLE32(p_ + 172); }
    // The first allocation descriptor, after the extended attributes.
    u8* allocationDescriptors() const { return p_ + kFixedSize + extendedAttributesLength(); }

    // The setters here change bytes under the CRC and leave the tag alone, so several can be
    // called before one tag().finish().
    void setPermissions(u32 v) { writeLE32(p_ + 44, v); }
    void setInformationLength(u64 v) { writeLE64(p_ + 56, v); }
    void setBlocksRecorded(u64 v) { writeLE64(p_ + 64, v); }
    void setUniqueId(u64 v) { writeLE64(p_ + 160, v); }
    void setTimes(const ImageDate& date);
    // A directory entry of the fixed header (root or VIDEO_TS).
    void buildDirectory(u32 block, unsigned linkCount, u64 fidBytes, u32 fidBlock, u64 uniqueId, int year, int month,
                        int day, int hour, int minute, int second);
};

// A record of variable length. FIDs lie back to back in a directory's data, so adding length() to
// the address of one leads to the next.
class FileIdentifierDescriptor : public View {
public:
    using View::View;
    Tag tag() const { return Tag(p_); }
    unsigned characteristics() const { return p_[18]; }
    unsigned identifierLength() const { return p_[19]; }
    LongAd icb() const { return LongAd(p_ + 20); }
    // Not part of the sum in length() and lengthFor(), which holds because the writers here store
    // 0.
    unsigned implementationUseLength() const { return readLE16(p_ + 36); }
    // 38 + L_FI, rounded up to a multiple of 4.
    int length() const { return (38 + int(identifierLength()) + 3) & ~3; }
    // Gives the size before anything is written and must round as length() does. An empty name
    // gives 40, a 12-character name 38 + 13, rounded up to 52.
    static int lengthFor(const std::string& name) { return (38 + (name.empty() ? 0 : int(name.size()) + 1) + 3) & ~3; }
};

// Covers the bytes handed in, and returns 0 when the length is below 1. Tag::finish passes those
// right after the tag.
unsigned udfCrc(const u8* data, int length);
unsigned tagChecksum(const Tag& tag);

// The header builder's implementation identifier.
extern const char* const kHeaderBuilderId;
// The writer's implementation identifier.
extern const char* const kWriterId;

// Lays out the fixed header sectors 32-65 and 256-261 (volume descriptor
// sequences, integrity descriptor, anchor, file set, the two directory
// entries and the root's FIDs) into a zeroed buffer of at least 262 sectors.
void buildFixedHeader(u8* buffer, const std::string& label);
// Sets the label into the identifiers of the volume descriptors (32, 33,
// 35 and their reserve copies 48, 49, 51) and refreshes their CRCs.
void setVolumeLabel(u8* buffer, const std::string& label);

}  // namespace udf

struct ImageNode;
struct UdfNode;

// One FID of a directory with the entry it names.
struct UdfIdRef {
    // fid and icb view the same bytes of the header buffer, so the buffer must outlive this object
    // and stay where it is.
    udf::FileIdentifierDescriptor fid;
    udf::LongAd icb;
    // For a file this points to the node held by ImageNode::udf, and it dangles once that node is
    // replaced or freed.
    UdfNode* entry = nullptr;  // not owned
};

// The UDF side of a node whose File Entry lies in the header.
struct UdfNode {
    // Must stay declared before ad: members are initialized in this order, and ad's position is
    // computed from entry.
    udf::FileEntry entry;
    udf::ShortAd ad;
    // In the order of the FIDs on the image, the parent first.
    std::vector<std::unique_ptr<UdfIdRef>> ids;
    UdfNode() = default;
    // Reads the extended attribute length from the buffer, so entryBytes should already hold a
    // File Entry or zeros; otherwise ad has to be set again, as setudfDirectory does.
    explicit UdfNode(u8* entryBytes)
        : entry(entryBytes), ad(entryBytes + udf::FileEntry::kFixedSize + entry.extendedAttributesLength())
    {}
    // Not copyable, since UdfIdRef::entry refers to a node by its address.
    UdfNode(const UdfNode&) = delete;
    UdfNode& operator=(const UdfNode&) = delete;
};

// idpos is the block that holds the FID and enpos the block of the entry it names, both counted
// from the partition start.
int setId(LogCallback& log, UdfIdRef& id, int idpos, int enpos, const std::string& name, bool isdir, bool isparent);
// Rewrites the whole entry. With keepFlags the ICB flags already in the buffer survive, otherwise
// they become kIcbFlagsForFiles.
int setEntry(LogCallback& log, udf::FileEntry entry, udf::ShortAd ad, int enpos, int fsize, int fpos, int fsetoff,
             bool keepFlags);
// Writes the directory's FIDs and one File Entry per file; returns the
// first free block after them, 0 when the directory entry does not qualify.
int setudfDirectory(LogCallback& log, const std::vector<std::unique_ptr<ImageNode>>& files, u8* buffer, int partStart,
                    int parentEntry, int fileOffset, UdfNode* dir);

}  // namespace qorv
