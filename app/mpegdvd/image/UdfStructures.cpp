/*
 * Fills a caller's buffer with the UDF descriptors of the image, writing in place through small
 * views. Each builder follows the same order: tag identity and CRC length first, then the body,
 * then finish(), which computes the CRC and checksum from those bytes. buildFixedHeader lays down
 * the part that depends only on the label, setVolumeLabel patches that result, and setudfDirectory
 * then reads the VIDEO_TS entry back from it to place the FIDs and file entries. Volume
 * descriptors carry image sectors in their tags, while structures inside the partition carry block
 * numbers counted from kPartitionStart.
 */
#include "UdfStructures.h"

#include "UdfDump.h"
#include "UdfImage.h"

#include <algorithm>
#include <cstring>

namespace qorv {

namespace udf {

const char* const kHeaderBuilderId = "*Morvantix UDF";
const char* const kWriterId = "*udfimage";

namespace {

const unsigned kIcbFlags = kIcbFlagsForFiles;
// Three groups of five permission bits, each holding 5 (read and execute): 5 + (5 << 5) + (5 <<
// 10) = 0x14A5.
const unsigned kDirectoryPermissions = 0x14A5;

// Exactly eight bytes, because EntityId::set copies a suffix of that fixed size.
const u8 kDomainSuffix[8] = {0x02, 0x01, 0x03, 0, 0, 0, 0, 0};
const u8 kLvInfoSuffix[8] = {0x02, 0x01, 0, 0, 0, 0, 0, 0};

// The fixed recording times of the header.
void setT0(Timestamp t)
{
    // A constant rather than the clock, so the same label gives the same header bytes on each run.
    t.set(2003, 6, 23, 14, 12, 17);
}

u8* sector(u8* buffer, int n)
{
    return buffer + n * kSector;
}

// Table for the CRC with polynomial 0x1021, top bit first, built on first use. Entry i is the CRC
// of the single byte i.
const unsigned* crcTable()
{
    static unsigned table[256];
    static bool made = false;
    if (!made) {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            // The value may grow past 16 bits since only bit 15 is tested; the mask at the end
            // drops the excess. For i = 1, seven shifts give 0x8000, the eighth gives 0x10000 ^
            // 0x1021, and the entry becomes 0x1021.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
            table[i] = crc & 0xFFFF;
        }
        made = true;
    }
    return table;
}

// Writes nothing but the tag. The CRC still covers the 496 bytes behind it, so the buffer must
// already be zeroed there.
void buildTerminator(u8* p, u32 location)
{
    Tag(p).set(tagTerminating, location, 496);
    Tag(p).finish();
}

void buildUnallocatedSpace(u8* p, u32 sector)
{
    Tag(p).set(tagUnallocatedSpace, sector, 8);
    // Sequence number 4 follows 0 to 3 in the primary, implementation use, partition and logical
    // volume descriptors. The zero after it says that no free extents are listed, which is why the
    // CRC length is only 8.
    writeLE32(p + 16, 4);
    writeLE32(p + 20, 0);
    Tag(p).finish();
}

void buildIntegrity(u8* p)
{
    // The CRC length 118 ends at byte 134, which is 88 plus the 46 bytes of implementation use. A
    // change to either length has to be carried into the other.
    Tag(p).set(tagIntegrity, 64, 118);
    setT0(Timestamp(p + 16));
    writeLE32(p + 28, 1);      // close
    writeLE64(p + 40, 270);    // next unique ID
    writeLE32(p + 72, 1);      // partitions
    // 46 is the 32-byte identifier, two 4-byte counts and three 2-byte revisions.
    writeLE32(p + 76, 46);     // implementation use length
    writeLE32(p + 80, 0);      // free space
    writeLE32(p + 84, 26045);  // size
    EntityId(p + 88).set(0, kHeaderBuilderId);
    writeLE32(p + 120, 7);  // files
    writeLE32(p + 124, 2);  // directories
    writeLE16(p + 128, 0x0102);
    writeLE16(p + 130, 0x0102);
    writeLE16(p + 132, 0x0102);
    Tag(p).finish();
}

// A parent FID or the VIDEO_TS FID of the root directory.
int buildFid(u8* p, u32 dirBlock, unsigned characteristics, const char* name, u32 entryBlock, u32 uniqueId)
{
    const int nameLength = name ? int(std::strlen(name)) : 0;
    // The stored length counts the compression byte in front of the characters; a parent FID has
    // no name and stores 0.
    const int lfi = nameLength ? nameLength + 1 : 0;
    // Rounded up to a multiple of 4. Without a name this gives 40; for "VIDEO_TS" it is 38 + 9,
    // rounded up to 48.
    const int length = (38 + lfi + 3) & ~3;
    Tag(p).set(tagFileIdentifier, dirBlock, unsigned(length - 16));
    writeLE16(p + 16, 1);
    p[18] = u8(characteristics);
    p[19] = u8(lfi);
    LongAd(p + 20).set(kSector, entryBlock, 0);
    // These four bytes are the tail of the long_ad's implementation use, which LongAd::set leaves
    // alone. The two flag bytes before them stay as the zeroed buffer has them.
    writeLE32(p + 32, uniqueId);  // implementation use: flags 0, 0, unique ID
    writeLE16(p + 36, 0);
    if (lfi) {
        p[38] = 8;
        std::memcpy(p + 39, name, nameLength);
    }
    Tag(p).finish();
    return length;
}

}  // namespace

void Tag::finish()
{
    // The CRC length must already be in the tag. The CRC goes in before the checksum, because the
    // checksum sums the tag bytes that hold the CRC.
    const unsigned n = crcLength();
    writeLE16(p_ + 8, udfCrc(p_ + kSize, int(n)));
    p_[4] = u8(tagChecksum(*this));
}

void Timestamp::set(const ImageDate& d)
{
    set(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

void Charspec::setCs0()
{
    // Clearing the whole field first gives the text its zero padding, as the copy takes no
    // terminator.
    std::memset(p_, 0, kSize);
    p_[0] = 0;
    const char* info = "OSTA Compressed Unicode";
    std::memcpy(p_ + 1, info, std::strlen(info));
}

// Clears all 32 bytes first, so a call without a suffix also wipes an earlier one. Identifiers are
// cut at 23 characters, which keeps them clear of the suffix at byte 24.
void EntityId::set(unsigned flags, const char* identifier, const u8 suffix[8])
{
    std::memset(p_, 0, kSize);
    p_[0] = u8(flags);
    if (identifier)
        std::memcpy(p_ + 1, identifier, std::min<size_t>(23, std::strlen(identifier)));
    if (suffix)
        std::memcpy(p_ + 24, suffix, 8);
}

std::string Dstring::text() const
{
    // The used length includes the compression byte, so 0 and 1 both mean empty text.
    unsigned n = used();
    if (n <= 1)
        return std::string();
    // Keeps a too large length byte from reading past the field: in a 32-byte field a stored 40
    // becomes 31, giving at most 30 characters. The compression byte is not consulted; each byte
    // is taken as one character.
    if (int(n) > n_ - 1)
        n = unsigned(n_ - 1);
    return std::string(reinterpret_cast<const char*>(p_ + 1), n - 1);
}

void Dstring::set(const std::string& text)
{
    std::memset(p_, 0, n_);
    // Two bytes are reserved, the compression byte in front and the length at the end, so the
    // field must be at least 2 bytes long. "MOVIE" in a 32-byte field stores 8, the five letters,
    // zeros, and 6 in byte 31.
    const size_t room = size_t(n_ - 2);
    const size_t count = text.size() < room ? text.size() : room;
    p_[0] = 8;
    std::memcpy(p_ + 1, text.data(), count);
    p_[n_ - 1] = u8(count + 1);
}

void AnchorVolumeDescriptorPointer::build(u32 sector)
{
    std::memset(p_, 0, 512);
    tag().set(tagAnchor, sector, 496);
    // 32768 bytes are 16 sectors, so the main sequence spans 32 to 47 and the reserve 48 to 63.
    // These must match the bases used in buildFixedHeader.
    mainSequence().set(32768, 32);
    reserveSequence().set(32768, 48);
    tag().finish();
}

// Leaves the volume set identifier untouched. It lies inside the CRC range, so writing it later
// requires another tag().finish().
void PrimaryVolumeDescriptor::build(u32 sector, const std::string& label)
{
    tag().set(tagPrimaryVolume, sector, 496);
    writeLE32(p_ + 16, 0);
    writeLE32(p_ + 20, 0);
    volumeIdentifier().set(label);
    writeLE16(p_ + 56, 1);
    writeLE16(p_ + 58, 1);
    writeLE16(p_ + 60, 2);
    writeLE16(p_ + 62, 2);
    writeLE32(p_ + 64, 1);
    writeLE32(p_ + 68, 1);
    descriptorCharset().setCs0();
    explanatoryCharset().setCs0();
    setT0(recordingTime());
    implementationIdentifier().set(0, kWriterId);
    tag().finish();
}

void ImplementationUseVolumeDescriptor::build(u32 sector, const std::string& label)
{
    tag().set(tagImplementationUse, sector, 496);
    writeLE32(p_ + 16, 1);
    implementationIdentifier().set(0, "*UDF LV Info", kLvInfoSuffix);
    Charspec(p_ + 52).setCs0();
    logicalVolumeIdentifier().set(label);
    lvImplementationIdentifier().set(0, kWriterId);
    tag().finish();
}

void PartitionDescriptor::build(u32 sector)
{
    tag().set(tagPartition, sector, 496);
    writeLE32(p_ + 16, 2);
    writeLE16(p_ + 20, 1);
    writeLE16(p_ + 22, 0);
    contents().set(2, "+NSR02");
    writeLE32(p_ + 184, 1);
    setStart(kPartitionStart);
    // The start is fixed by the layout but the length is left at 0. setLength does not refresh the
    // CRC, so finish() must follow it.
    setLength(0);
    implementationIdentifier().set(0, kWriterId);
    tag().finish();
}

void LogicalVolumeDescriptor::build(u32 sector, const std::string& label)
{
    // 430 is the 446 bytes of the descriptor, including its one 6-byte partition map, less the
    // 16-byte tag.
    tag().set(tagLogicalVolume, sector, 430);
    writeLE32(p_ + 16, 3);
    Charspec(p_ + 20).setCs0();
    logicalVolumeIdentifier().set(label);
    writeLE32(p_ + 212, kSector);
    EntityId(p_ + 216).set(0, "*OSTA UDF Compliant", kDomainSuffix);
    // Two blocks from partition block 0: the file set descriptor and the terminator behind it.
    LongAd(p_ + 248).set(4096, 0, 0);
    writeLE32(p_ + 264, 6);
    writeLE32(p_ + 268, 1);
    EntityId(p_ + 272).set(0, kHeaderBuilderId);
    // Two sectors from image sector 64: the integrity descriptor and its terminator.
    ExtentAd(p_ + 432).set(4096, 64);
    p_[440] = 1;  // type 1 partition map
    p_[441] = 6;
    writeLE16(p_ + 442, 1);
    writeLE16(p_ + 444, 0);
    tag().finish();
}

void FileSetDescriptor::build(const std::string& label)
{
    // Location 0 is the first block of the partition, image sector 257.
    tag().set(tagFileSet, 0, 496);
    setT0(Timestamp(p_ + 16));
    writeLE16(p_ + 28, 3);
    writeLE16(p_ + 30, 3);
    writeLE32(p_ + 32, 1);
    writeLE32(p_ + 36, 1);
    writeLE32(p_ + 40, 0);
    writeLE32(p_ + 44, 0);
    Charspec(p_ + 48).setCs0();
    logicalVolumeIdentifier().set(label);
    Charspec(p_ + 240).setCs0();
    fileSetIdentifier().set(label);
    // Block 2 must be where buildFixedHeader puts the root's File Entry.
    rootIcb().set(kSector, 2, 0);
    EntityId(p_ + 416).set(0, "*OSTA UDF Compliant", kDomainSuffix);
    tag().finish();
}

// Changes bytes under the CRC without refreshing it; the caller has to finish the tag afterwards.
void FileEntry::setTimes(const ImageDate& date)
{
    accessTime().set(date);
    modificationTime().set(date);
    attributeTime().set(date);
}

void FileEntry::buildDirectory(u32 block, unsigned links, u64 fidBytes, u32 fidBlock, u64 unique, int year, int month,
                               int day, int hour, int minute, int second)
{
    tag().set(tagFileEntry, block, 168);
    // File type 4 marks a directory. setudfDirectory refuses an entry without it, or with any of
    // the low three flag bits set.
    icb().set(4, kIcbFlags);
    writeLE32(p_ + 36, 0xFFFFFFFF);
    writeLE32(p_ + 40, 0xFFFFFFFF);
    setPermissions(kDirectoryPermissions);
    writeLE16(p_ + 48, links);
    setInformationLength(fidBytes);
    // Rounds up: the root's 88 bytes take 1 block, an empty directory takes 0.
    setBlocksRecorded((fidBytes + kSector - 1) / kSector);
    accessTime().set(year, month, day, hour, minute, second);
    modificationTime().set(year, month, day, hour, minute, second);
    attributeTime().set(year, month, day, hour, minute, second);
    writeLE32(p_ + 108, 1);
    implementationIdentifier().set(0, kHeaderBuilderId);
    setUniqueId(unique);
    // With no extended attributes the allocation descriptor starts right at kFixedSize, where it
    // is written below.
    writeLE32(p_ + 168, 0);
    writeLE32(p_ + 172, ShortAd::kSize);
    ShortAd(p_ + kFixedSize).set(u32(fidBytes), fidBlock);
    tag().finish();
}

unsigned udfCrc(const u8* data, int length)
{
    if (length < 1)
        return 0;
    const unsigned* table = crcTable();
    // Starts from 0 and applies no final inversion, so zeroed data gives 0. A single byte 1 gives
    // table[1], 0x1021.
    unsigned crc = 0;
    for (int i = 0; i < length; ++i)
        crc = ((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]) & 0xFFFF;
    return crc;
}

// Sum modulo 256 of the 15 tag bytes other than byte 4, which holds the result itself.
unsigned tagChecksum(const Tag& tag)
{
    const u8* p = tag.data();
    unsigned sum = 0;
    for (int i = 0; i < Tag::kSize; ++i)
        if (i != 4)
            sum += p[i];
    return sum & 0xFF;
}

void buildFixedHeader(u8* buffer, const std::string& label)
{
    // The reserve copies differ from the main ones only in tag location and therefore checksum;
    // the CRC does not cover the tag, so it is the same in both.
    for (int base : {32, 48}) {
        PrimaryVolumeDescriptor(sector(buffer, base)).build(u32(base), label);
        ImplementationUseVolumeDescriptor(sector(buffer, base + 1)).build(u32(base + 1), label);
        PartitionDescriptor(sector(buffer, base + 2)).build(u32(base + 2));
        LogicalVolumeDescriptor(sector(buffer, base + 3)).build(u32(base + 3), label);
        buildUnallocatedSpace(sector(buffer, base + 4), u32(base + 4));
        buildTerminator(sector(buffer, base + 5), u32(base + 5));
    }
    buildIntegrity(sector(buffer, 64));
    buildTerminator(sector(buffer, 65), 65);
    AnchorVolumeDescriptorPointer(sector(buffer, 256)).build(256);
    FileSetDescriptor(sector(buffer, kPartitionStart)).build(label);
    // Tag location 1, not 258, because this terminator lies inside the partition.
    buildTerminator(sector(buffer, kPartitionStart + 1), 1);

    // The root directory (block 2, FIDs in block 3) and VIDEO_TS (block 4,
    // FIDs in block 5, filled by setudfDirectory).
    FileEntry(sector(buffer, kPartitionStart + 2)).buildDirectory(2, 2, 88, 3, 0, 2003, 6, 23, 14, 9, 13);
    u8* rootFids = sector(buffer, kPartitionStart + 3);
    // 0x0A is directory plus parent, and the root names itself, block 2, as its parent. This FID
    // takes 40 bytes and the next 48, which adds up to the 88 given to the root's entry above.
    int used = buildFid(rootFids, 3, 0x0A, nullptr, 2, 0);
    buildFid(rootFids + used, 3, 0x02, "VIDEO_TS", 4, 261);
    // Starts with no FID bytes; setudfDirectory later reads block 5 from this entry and sets the
    // real length.
    FileEntry(sector(buffer, kPartitionStart + 4)).buildDirectory(4, 1, 0, 5, 261, 2003, 6, 23, 14, 9, 23);
}

// Works only on a header already built, since finish() takes the CRC length from the existing tag.
// The tag locations stay as they are.
void setVolumeLabel(u8* buffer, const std::string& label)
{
    for (int base : {32, 48}) {
        PrimaryVolumeDescriptor pvd(sector(buffer, base));
        pvd.volumeIdentifier().set(label);
        pvd.tag().finish();
        ImplementationUseVolumeDescriptor iuvd(sector(buffer, base + 1));
        iuvd.logicalVolumeIdentifier().set(label);
        iuvd.lvImplementationIdentifier().set(0, kWriterId);
        iuvd.tag().finish();
        LogicalVolumeDescriptor lvd(sector(buffer, base + 3));
        lvd.logicalVolumeIdentifier().set(label);
        lvd.tag().finish();
    }
}

}  // namespace udf

// Writes one FID at id.fid and returns its padded length, which is the offset step to the next
// one. The name length plus one must fit a byte, so names may have at most 254 characters.
int setId(LogCallback&, UdfIdRef& id, int idpos, int enpos, const std::string& name, bool isdir, bool isparent)
{
    u8* p = id.fid.data();
    const int lfi = name.empty() ? 0 : int(name.size()) + 1;
    const int length = udf::FileIdentifierDescriptor::lengthFor(name);
    // Zeroes the padding and the long_ad's implementation use before the CRC is taken over them.
    std::memset(p, 0, length);
    udf::Tag(p).set(udf::tagFileIdentifier, u32(idpos), unsigned(length - 16));
    writeLE16(p + 16, 1);
    p[18] = u8((isdir ? 0x02 : 0) | (isparent ? 0x08 : 0));
    p[19] = u8(lfi);
    // id.icb becomes a view of bytes within the FID, so a later write through it also needs a new
    // CRC.
    id.icb = udf::LongAd(p + 20);
    id.icb.set(udf::kSector, u32(enpos), 0);
    writeLE16(p + 36, 0);
    if (lfi) {
        p[38] = 8;
        std::memcpy(p + 39, name.data(), name.size());
    }
    udf::Tag(p).finish();
    return length;
}

int setEntry(LogCallback&, udf::FileEntry entry, udf::ShortAd ad, int enpos, int fsize, int fpos, int fsetoff,
             bool keepFlags)
{
    u8* p = entry.data();
    // Read before the clearing below, which would wipe the flags that keepFlags is meant to
    // preserve.
    const unsigned oldFlags = entry.icb().flags();
    std::memset(p, 0, udf::FileEntry::kSize);
    entry.tag().set(udf::tagFileEntry, u32(enpos), 168);
    entry.icb().set(5, keepFlags ? oldFlags : udf::kIcbFlagsForFiles);
    writeLE32(p + 36, 0xFFFFFFFF);
    writeLE32(p + 40, 0xFFFFFFFF);
    // Read permission alone in each group of five bits: 4 + (4 << 5) + (4 << 10) = 0x1084.
    entry.setPermissions(0x1084);
    writeLE16(p + 48, 1);
    entry.setInformationLength(u64(u32(fsize)));
    entry.setBlocksRecorded(u32(fsize) / udf::kSector);
    // Only the zone is set in the three timestamps; their date bytes stay zero until setTimes
    // fills them.
    writeLE16(p + 72, udf::kTimeZone);
    writeLE16(p + 84, udf::kTimeZone);
    writeLE16(p + 96, udf::kTimeZone);
    writeLE32(p + 108, 1);
    entry.implementationIdentifier().set(0, udf::kWriterId);
    // fpos counts blocks from the partition start and fsetoff adds that start, so the ID is an
    // image sector: 50 with 257 gives 307.
    entry.setUniqueId(u64(u32(fpos + fsetoff)));
    writeLE32(p + 168, 0);
    writeLE32(p + 172, udf::ShortAd::kSize);
    // ad must view the descriptor inside this entry and be set before finish(), since its 8 bytes
    // are the end of the CRC range.
    ad.set(u32(fsize), u32(fpos));
    entry.tag().finish();
    return udf::kSector;
}

int setudfDirectory(LogCallback& log, const std::vector<std::unique_ptr<ImageNode>>& files, u8* buffer, int partStart,
                    int parentEntry, int fileOffset, UdfNode* dir)
{
    // The low three flag bits select the form of the allocation descriptors. Only 0, short_ad,
    // lets dir->ad be read correctly below.
    if (!dir || dir->entry.tag().id() != udf::tagFileEntry || dir->entry.icb().fileType() != 4 ||
        (dir->entry.icb().flags() & 7) != 0)
        return 0;
    const int dirBlock = int(dir->ad.position());
    u8* fids = buffer + (partStart + dirBlock) * udf::kSector;

    // Writes a FID at the given byte offset, records it in dir->ids and returns its length. The
    // list is not cleared first, so a second call for the same directory would append to it.
    auto addId = [&](int offset, int enpos, const std::string& name, bool isdir, bool isparent, UdfNode* target) {
        std::unique_ptr<UdfIdRef> id(new UdfIdRef);
        id->fid = udf::FileIdentifierDescriptor(fids + offset);
        id->entry = target;
        const int length = setId(log, *id, dirBlock, enpos, name, isdir, isparent);
        dir->ids.push_back(std::move(id));
        return length;
    };

    int running = addId(0, parentEntry, std::string(), true, true, dir);
    // File entries start in the block after the FIDs, so the FIDs may fill no more than one block.
    // With the FIDs in block 5 and three files, the entries take 6 to 8 and 9 is returned.
    int enpos = dirBlock + 1;
    for (const std::unique_ptr<ImageNode>& file : files) {
        u8* entryBytes = buffer + (partStart + enpos) * udf::kSector;
        std::unique_ptr<UdfNode> node(new UdfNode(entryBytes));
        // Set again because the constructor derives the position from an attribute length read out
        // of bytes not yet written; setEntry stores 0 there, which puts the descriptor at
        // kFixedSize.
        node->ad = udf::ShortAd(entryBytes + udf::FileEntry::kFixedSize);
        running += addId(running, enpos, file->name, false, false, node.get());
        setEntry(log, node->entry, node->ad, enpos, file->size, fileOffset, partStart, false);
        // Moving the pointer leaves the node at its address, so the one stored in dir->ids stays
        // valid for as long as the file keeps this node.
        file->udf = std::move(node);
        ++enpos;
    }
    log << dir->entry << logdebug;

    // Three files with 12-character names give 40 + 3 * 52 = 196 bytes in one block. Length, block
    // count and descriptor must agree, and all lie under the CRC refreshed last.
    dir->entry.setInformationLength(u64(running));
    dir->entry.setBlocksRecorded(u64((running + udf::kSector - 1) / udf::kSector));
    dir->ad.set(u32(running), dir->ad.position());
    dir->entry.tag().finish();
    return enpos;
}

}  // namespace qorv
