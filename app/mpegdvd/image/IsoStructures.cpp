/*
 * Lays out the ISO 9660 part of the image header in a caller's buffer, through views that point
 * straight into its bytes. buildIsoHeader has to run first, because it creates the root record;
 * setisoDirectory then needs that record with its extent already set, and recurses from there.
 * Values not yet known go in as placeholders, and the image writer patches them later through the
 * kept views, so the buffer must stay in place for as long as those are used.
 */
#include "IsoStructures.h"

#include "UdfImage.h"

#include <cstdio>
#include <cstring>

namespace qorv {

namespace {
const int kSector = 2048;
const int kGreenwichOffset = 8;  // 15-minute units
}  // namespace

namespace iso {

// For non-negative input the remainders hold each field to its width, so the text is 16 digits and
// a terminator, exactly 17 bytes: 2003, 10, 13, 16, 52, 57, 0 gives 2003101316525700. The
// terminator is not copied, as byte 16 holds the offset in binary.
void DateTime::set(int year, int month, int day, int hour, int minute, int second, int hundredths, int offset)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d%02d", year % 10000, month % 100, day % 100,
                  hour % 100, minute % 100, second % 100, hundredths % 100);
    std::memcpy(p_, digits, 16);
    p_[16] = u8(offset);
}

void DateTime::setZero()
{
    // The digits are the character 0, not zero bytes; only the offset is a binary 0.
    std::memset(p_, '0', 16);
    p_[16] = 0;
}

void DirectoryRecord::setDate(int years, int month, int day, int hour, int minute, int second, int offset)
{
    u8* d = date();
    d[0] = u8(years);
    d[1] = u8(month);
    d[2] = u8(day);
    d[3] = u8(hour);
    d[4] = u8(minute);
    d[5] = u8(second);
    d[6] = u8(offset);
}

// The record keeps the year in one byte counted from 1900, so 2003 becomes 103. Year 0 stays 0
// instead of going negative and wrapping. The offset is the fixed 8 units, 8 * 15 = 120 minutes.
void DirectoryRecord::setDate(const ImageDate& date)
{
    setDate(date.year ? date.year - 1900 : 0, date.month, date.day, date.hour, date.minute, date.second,
            kGreenwichOffset);
}

u32 PrimaryVolumeDescriptor::typeLPathTable() const
{
    return u32(p_[140]) | (u32(p_[141]) << 8) | (u32(p_[142]) << 16) | (u32(p_[143]) << 24);
}

// Unlike the Both32 fields, each location is held once, in the byte order of the table it points
// to: type L little-endian, type M big-endian.
void PrimaryVolumeDescriptor::setPathTables(u32 typeL, u32 typeM)
{
    for (int i = 0; i < 4; ++i)
        p_[140 + i] = u8(typeL >> (8 * i));
    writeBE32(p_ + 148, typeM);
}

void PrimaryVolumeDescriptor::build(const std::string& label)
{
    // Clearing first leaves zero in the root extent, path table locations and volume size, which
    // are filled in once the layout is known.
    std::memset(p_, 0, kSector);
    p_[0] = 1;
    std::memcpy(p_ + 1, "CD001", 5);
    p_[6] = 1;
    fillField(p_ + 8, 32, "WINDOWS", ' ');
    fillField(p_ + 40, 32, label, ' ');
    Both16(p_ + 120).set(1);
    Both16(p_ + 124).set(1);
    Both16(p_ + 128).set(kSector);
    // Fixed size of a table with the root and VIDEO_TS: 10 bytes for the root and 8 + 8 for the
    // name. It must change if setisoPathTables is given other directories.
    pathTableSize().set(26);
    // Unused text fields hold spaces, not zeros. The widths add up to the first date: 190 + 4 *
    // 128 + 3 * 37 = 813.
    fillField(p_ + 190, 128, "", ' ');
    fillField(p_ + 318, 128, "", ' ');
    fillField(p_ + 446, 128, "", ' ');
    fillField(p_ + 574, 128, "", ' ');
    fillField(p_ + 702, 37, "", ' ');
    fillField(p_ + 739, 37, "", ' ');
    fillField(p_ + 776, 37, "", ' ');
    creation().set(2003, 10, 13, 16, 52, 57, 0, kGreenwichOffset);
    modification().set(2003, 10, 13, 16, 52, 57, 0, kGreenwichOffset);
    expiration().setZero();
    effective().set(2003, 10, 13, 16, 52, 57, 0, kGreenwichOffset);
    p_[881] = 1;
    fillField(p_ + 883, 512, "", ' ');

    // The root's directory record is embedded here: 33 fixed bytes and a one-byte identifier of 0
    // make 34. Its flag 0x02 marks a directory.
    u8* r = p_ + 156;
    r[0] = 34;
    r[1] = 0;
    DirectoryRecord root(r);
    root.dataLength().set(kSector);
    root.setDate(103, 10, 10, 19, 0, 21, kGreenwichOffset);
    r[25] = 0x02;
    root.volumeSequence().set(1);
    r[32] = 1;
    r[33] = 0;
}

}  // namespace iso

void fillField(u8* field, int width, const std::string& text, char pad)
{
    // Text of full width leaves nothing to pad and gets no terminator; WINDOWS in 32 bytes is
    // followed by 25 spaces.
    const int count = int(text.size()) < width ? int(text.size()) : width;
    std::memcpy(field, text.data(), size_t(count));
    std::memset(field + count, pad, size_t(width - count));
}

void buildIsoHeader(u8* buffer, const std::string& label)
{
    iso::PrimaryVolumeDescriptor(buffer + 16 * kSector).build(label);
    u8* terminator = buffer + 17 * kSector;
    std::memset(terminator, 0, kSector);
    terminator[0] = 255;
    std::memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;
    // The order matters: a UDF reader expects the NSR descriptor between the BEA01 and TEA01 that
    // open and close the sequence.
    const char* sequence[] = {"BEA01", "NSR02", "TEA01"};
    for (int i = 0; i < 3; ++i) {
        u8* s = buffer + (18 + i) * kSector;
        std::memset(s, 0, kSector);
        s[0] = 0;
        std::memcpy(s + 1, sequence[i], 5);
        s[6] = 1;
    }
}

// Writes one directory record at the node's position and returns its length, by which the caller
// advances. The size is not used: a file starts with data length 0 and a zero date, and copyFiles
// sets both after copying.
int setisoId(LogCallback&, IsoNode& record, int pos, int, const std::string& name, bool isdir, bool, bool isself)
{
    u8* r = record.id.data();
    std::string identifier;
    // Files carry the version suffix ;1. An unnamed directory is the record's own directory (byte
    // 0) or its parent (byte 1).
    if (!name.empty())
        identifier = isdir ? name : name + ";1";
    else if (isdir)
        identifier = std::string(1, isself ? '\0' : '\1');
    // Rounded up to even: a one-byte identifier gives 34, VIDEO_TS gives 42 and VIDEO_TS.IFO;1
    // gives 48.
    const int length = (33 + int(identifier.size()) + 1) & ~1;
    std::memset(r, 0, size_t(length));
    record.id.extent().set(u32(pos));
    record.id.dataLength().set(isdir ? kSector : 0);
    record.id.setDate(0, 0, 0, 0, 0, 0, kGreenwichOffset);
    r[25] = isdir ? 0x02 : 0;
    record.id.volumeSequence().set(1);
    r[32] = u8(identifier.size());
    std::memcpy(r + 33, identifier.data(), identifier.size());
    r[0] = u8(length);
    return length;
}

// Fills the directory's sectors from the extent in its record, then places the subdirectories
// behind them. Returns the sectors used by the whole subtree, or 0 when the node is no directory
// or its record has not been written.
int setisoDirectory(LogCallback& log, ImageNode* dir, u8* buffer, int fileoffset, int parentpos, IsoNode* record)
{
    if (!record || record->id.length() == 0 || !dir || !dir->isdir)
        return 0;
    const int e = int(record->id.extent().value());
    u8* sector = buffer + size_t(e) * kSector;
    std::memset(sector, 0, kSector);

    int offset = 0;
    auto add = [&](int pos, int size, const std::string& name, bool isdir, bool isparent, bool isself) {
        // The nodes are held by pointer, so the one returned stays valid as the vector grows;
        // child->iso borrows it while record->children owns it.
        record->children.emplace_back(new IsoNode(sector + offset));
        IsoNode* node = record->children.back().get();
        offset += setisoId(log, *node, pos, size, name, isdir, isparent, isself);
        return node;
    };
    add(e, kSector, std::string(), true, false, true);
    add(parentpos, kSector, std::string(), true, true, false);
    for (const std::unique_ptr<ImageNode>& child : dir->children)
        child->iso = add(fileoffset, child->size, child->name, child->isdir, false, false);

    // Rounds up to whole sectors. The root with VIDEO_TS takes 34 + 34 + 42 = 110 bytes, so 1
    // sector, and VIDEO_TS lands at e + 1, matching the extents layoutIso gives the path tables.
    int nblocks = (offset + kSector - 1) / kSector;
    for (const std::unique_ptr<ImageNode>& child : dir->children) {
        if (!child->isdir || child->children.empty())
            continue;
        // The extent must be set before the recursion, which reads it to find its own sector.
        child->iso->id.extent().set(u32(e + nblocks));
        nblocks += setisoDirectory(log, child.get(), buffer, fileoffset, e, child->iso);
    }
    return nblocks;
}

// Writes both tables, two sectors for each, and returns the 4 sectors reserved, even without a
// root. Extents stay 0 until the caller sets them through the returned views, root first and then
// the children in order.
int setisoPathTables(LogCallback& log, ImageNode* root, u8* buffer, int sector,
                     std::vector<iso::PathTableRecord>& typeL, std::vector<iso::PathTableRecordM>& typeM)
{
    (void)log;
    if (!root)
        return 4;
    u8* l = buffer + size_t(sector) * kSector;
    u8* m = buffer + size_t(sector + 2) * kSector;
    auto write = [&](int offset, const std::string& id) {
        const int len = int(id.size());
        u8* pl = l + offset;
        u8* pm = m + offset;
        pl[0] = pm[0] = u8(len);
        pl[1] = pm[1] = 0;
        typeL.push_back(iso::PathTableRecord(pl));
        typeM.push_back(iso::PathTableRecordM(pm));
        typeL.back().setExtent(0);
        typeM.back().setExtent(0);
        pl[6] = 1;
        pl[7] = 0;  // parent 1, little-endian
        pm[6] = 0;
        pm[7] = 1;  // big-endian
        std::memcpy(pl + 8, id.data(), size_t(len));
        std::memcpy(pm + 8, id.data(), size_t(len));
        // Records start at even offsets: the root ends at 10, and VIDEO_TS at (10 + 8 + 8 + 1) &
        // ~1 = 26.
        return (offset + 8 + len + 1) & ~1;
    };
    int offset = write(0, std::string(1, '\0'));
    for (const std::unique_ptr<ImageNode>& child : root->children)
        offset = write(offset, child->name);
    return 4;
}

}  // namespace qorv
