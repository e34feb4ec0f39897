/*
 * Turns descriptors into labelled text, one value to a line in most places. The small helpers at
 * the top print single numbers and raw bytes, and the operators for large descriptors insert those
 * of the smaller structures nested in them, such as tags, timestamps and allocation descriptors.
 * Some operators end their own last line and others leave that to the caller, so a change to a
 * trailing newline shows up in the text of the enclosing descriptors.
 */
#include "UdfDump.h"

namespace qorv {

namespace {

// Numbers go through the signed 32-bit insertion: 0xFFFFFFFF shows as -1.
std::ostream& num(std::ostream& os, u32 v)
{
    return os << s32(v);
}
// Returns the stream to decimal, since std::hex would otherwise stick and change the numbers
// printed later. A negative value still shows its bit pattern, so 0xFFFFFFFF gives ffffffff. The
// 0x prefix comes from the caller's label.
std::ostream& hex(std::ostream& os, u32 v)
{
    return os << std::hex << s32(v) << std::dec;
}

void line(std::ostream& os, const char* label, u32 v)
{
    num(os << label, v) << "\n";
}
void hexLine(std::ostream& os, const char* label, u32 v)
{
    hex(os << label, v) << "\n";
}

// Writes exactly n bytes without stopping at a zero, so padding in a fixed-width field reaches the
// stream as NUL characters.
void chars(std::ostream& os, const u8* p, int n)
{
    for (int i = 0; i < n; ++i)
        os << char(p[i]);
}

}  // namespace

namespace udf {

// The operators live in the namespaces of their types, so that argument-dependent lookup finds
// them from code elsewhere, such as the image writer's log lines.
std::ostream& operator<<(std::ostream& os, const Tag& v)
{
    line(os, "tagId : ", v.id());
    line(os, "descriptorVersion : ", v.version());
    // The value under this label is the tag's own checksum; the CRC over the descriptor follows
    // two lines below.
    hexLine(os, "tagCRC : 0x", v.checksum());
    line(os, "tagSerial : ", v.serial());
    hexLine(os, "descriptorCRC : 0x", v.crc());
    line(os, "descriptorCRCLength : ", v.crcLength());
    line(os, "tagLocation : ", v.location());
    return os;
}

std::ostream& operator<<(std::ostream& os, const LbAddr& v)
{
    line(os, "lbNr : ", v.block());
    line(os, "prNr : ", v.partition());
    return os;
}

std::ostream& operator<<(std::ostream& os, const ShortAd& v)
{
    line(os, "length   : ", v.length());
    line(os, "position : ", v.position());
    return os;
}

std::ostream& operator<<(std::ostream& os, const ExtentAd& v)
{
    line(os, "length : ", v.length());
    line(os, "position : ", v.location());
    return os;
}

std::ostream& operator<<(std::ostream& os, const LongAd& v)
{
    line(os, "length   : ", v.length());
    // The nested address already ends its last line, so the extra newline leaves a blank line
    // after it.
    return os << "location : \n" << v.location() << "\n";
}

std::ostream& operator<<(std::ostream& os, const ExtAd& v)
{
    line(os, "extLength : ", v.extentLength());
    line(os, "recLength : ", v.recordedLength());
    line(os, "infLength : ", v.informationLength());
    os << "location  : \n" << v.location() << "\n";
    line(os, "impl      : ", v.implementationUse());
    return os;
}

// Bytes 4 to 11 are one-byte fields: month, day, hour, minute, second, then hundredths, hundreds
// of microseconds and microseconds. Numbers are not padded, so a time reads like 2003-1-5
// 9:5:0.0.0.0.
std::ostream& operator<<(std::ostream& os, const Timestamp& v)
{
    line(os, "typeAndTimezone : ", v.typeAndZone());
    num(os, v.year()) << "-";
    num(os, v.byteAt(4)) << "-";
    num(os, v.byteAt(5)) << " ";
    num(os, v.byteAt(6)) << ":";
    num(os, v.byteAt(7)) << ":";
    num(os, v.byteAt(8)) << ".";
    num(os, v.byteAt(9)) << ".";
    num(os, v.byteAt(10)) << ".";
    num(os, v.byteAt(11)) << "\n";
    return os;
}

std::ostream& operator<<(std::ostream& os, const Charspec& v)
{
    line(os, "type : ", v.type());
    os << "info : ";
    // Skips the type byte. The text ends at the first zero or after 63 bytes, so a completely
    // filled field needs no terminator.
    const u8* info = v.data() + 1;
    for (int i = 0; i < 63 && info[i]; ++i)
        os << char(info[i]);
    return os << "\n";
}

// Both parts are printed at full width, 23 and 8 bytes, whatever they hold.
std::ostream& operator<<(std::ostream& os, const EntityId& v)
{
    hexLine(os, "flags : 0x", v.flags());
    os << "id    : \"";
    chars(os, v.identifier(), 23);
    os << "\"\nidsfx : \"";
    chars(os, v.suffix(), 8);
    return os << "\"\n";
}

// Prints c, s and l for compression, field size and used length, then the text in quotes. No
// newline is added, so the caller ends the line.
std::ostream& operator<<(std::ostream& os, const Dstring& v)
{
    const unsigned used = v.used();
    num(os << "c", v.compression());
    num(os << " s", u32(v.size()));
    num(os << " l", used);
    os << " \"";
    // The used length counts the leading compression byte, so 6 means 5 bytes of text, and 0 or 1
    // gives empty quotes. The cap at size - 1 keeps a bad length from reading past the field: with
    // size 32 and a used length of 40, 31 bytes are printed. Bytes go out as they are, whatever
    // the compression.
    if (used > 1)
        chars(os, v.data() + 1, int(used) - 1 < v.size() - 1 ? int(used) - 1 : v.size() - 1);
    return os << "\"";
}

std::ostream& operator<<(std::ostream& os, const IcbTag& v)
{
    line(os, "directEntries  : ", v.directEntries());
    line(os, "strategyType   : ", v.strategyType());
    hexLine(os, "strategyParams : 0x", v.strategyParameter());
    line(os, "maxEntries     : ", v.maxEntries());
    line(os, "fileType       : ", v.fileType());
    os << "parent         :\n" << v.parent();
    const unsigned flags = v.flags();
    hex(os << "flags          : 0x", flags) << " ( refType = ";
    // The low three bits are a number, the kind of allocation descriptor, and not separate flags.
    num(os, flags & 7);
    // Entry 0 belongs to bit 3, and the 11 words cover bits 3 to 13, so the table and the loop
    // bounds must change together. Flags 0x230 have bits 4, 5 and 9 set and print refType 0, then
    // nonrelocatable, archive and contigous.
    static const char* const words[] = {" sorted",      " nonrelocatable", " archive",   " setuid",
                                        " setgid",      " sticky",         " contigous", " system",
                                        " transformed", " multiversions",  " stream"};
    for (int bit = 3; bit <= 13; ++bit)
        if (flags & (1u << bit))
            os << words[bit - 3];
    return os << " )\n";
}

// finishDescriptors logs this for both copies after finishing the tag, so the text shows the start
// and length that go into the rewritten header.
std::ostream& operator<<(std::ostream& os, const PartitionDescriptor& v)
{
    os << "descriptor : \n" << v.tag();
    line(os, "sequenceNr : ", v.sequenceNumber());
    hexLine(os, "flags : 0x", v.flags());
    line(os, "number : ", v.number());
    os << "contents : " << v.contents() << "\n";
    line(os, "accessType : ", v.accessType());
    line(os, "start : ", v.start());
    line(os, "length : ", v.length());
    return os << "impid   : " << v.implementationIdentifier() << "\n";
}

// This is the UDF descriptor, not the iso class of the same name. The image writer logs it once
// for each of the two copies, after setting the volume set identifier.
std::ostream& operator<<(std::ostream& os, const PrimaryVolumeDescriptor& v)
{
    os << "descriptor : \n" << v.tag();
    line(os, "sequenceNr : ", v.sequenceNumber());
    line(os, "descriptorNr : ", v.descriptorNumber());
    os << "volid : " << v.volumeIdentifier() << "\n";
    line(os, "volSeqNr : ", v.volumeSequenceNumber());
    line(os, "maxVolSeqNr : ", v.maxVolumeSequenceNumber());
    line(os, "interchangeLevel : ", v.interchangeLevel());
    line(os, "maxInterchangeLevel : ", v.maxInterchangeLevel());
    line(os, "charSetList : ", v.characterSetList());
    line(os, "maxCharSetList : ", v.maxCharacterSetList());
    os << "volsetid : " << v.volumeSetIdentifier() << "\n";
    os << "desccharset : " << v.descriptorCharset() << "\n";
    os << "explcharset : " << v.explanatoryCharset() << "\n";
    os << "volabstract : " << v.volumeAbstract() << "\n";
    os << "volcopyright : " << v.volumeCopyright() << "\n";
    os << "appid   : " << v.applicationIdentifier() << "\n";
    os << "rectime : " << v.recordingTime() << "\n";
    os << "impid   : " << v.implementationIdentifier() << "\n";
    line(os, "predVDSLocation : ", v.predecessorLocation());
    hexLine(os, "flags : 0x", v.flagsAndReserved());
    return os;
}

std::ostream& operator<<(std::ostream& os, const FileEntry& v)
{
    os << "descriptor : \n" << v.tag() << "icb : \n" << v.icb();
    line(os, "uid : ", v.uid());
    line(os, "gid : ", v.gid());
    hexLine(os, "permissions : 0x", v.permissions());
    line(os, "fileLinkCount : ", v.linkCount());
    line(os, "recordFormat : ", v.recordFormat());
    line(os, "recordDisplayAttributes : ", v.recordDisplayAttributes());
    line(os, "recordLength : ", v.recordLength());
    os << "acctime : \n" << v.accessTime();
    os << "modtime : \n" << v.modificationTime();
    os << "atrtime : \n" << v.attributeTime();
    line(os, "checkpoint : ", v.checkpoint());
    os << "LongAllocationDescriptor : \n" << v.extendedAttributeIcb();
    os << "rid : \n" << v.implementationIdentifier();
    line(os, "lengthofExtendedAttributes : ", v.extendedAttributesLength());
    line(os, "lengthofAllocationDescriptors : ", v.allocationDescriptorsLength());
    // The kind of descriptor is chosen by the total length of the area, which suits an entry with
    // a single one: 8 bytes is short, 16 long and 20 extended. Any other length, 0 included,
    // prints no descriptor.
    u8* ad = v.allocationDescriptors();
    switch (v.allocationDescriptorsLength()) {
    case 8:
        os << "ShortAD\n" << ShortAd(ad) << "\n";
        break;
    case 16:
        os << "LongAD\n" << LongAd(ad) << "\n";
        break;
    case 20:
        os << "ExtAD\n" << ExtAd(ad) << "\n";
        break;
    default:
        break;
    }
    return os;
}

}  // namespace udf

namespace iso {

// Extent, data length and volume number are read from the big-endian halves, so a differing
// little-endian half would not show. The image writer logs the root record before giving it an
// extent.
std::ostream& operator<<(std::ostream& os, const DirectoryRecord& v)
{
    line(os, "length   : ", v.length());
    line(os, "extAttrLength : ", v.extAttrLength());
    line(os, "extLocation : ", v.extent().value());
    line(os, "dataLength : ", v.dataLength().value());
    const u8* d = v.date();
    // The year byte counts from 1900, so 103 prints as 2003. The number after gmt is the raw
    // offset in 15-minute units: 8 means two hours.
    num(os << "date : ", 1900u + d[0]) << "-";
    num(os, d[1]) << "-";
    num(os, d[2]) << " ";
    num(os, d[3]) << ":";
    num(os, d[4]) << ":";
    num(os, d[5]) << " gmt ";
    num(os, d[6]) << "\n";
    os << "FileFlags : ";
    // Each set bit adds its word, and the bits 0x20 and 0x40 are not shown.
    const unsigned flags = v.flags();
    if (flags & 0x01)
        os << "existence ";
    if (flags & 0x02)
        os << "directory";
    if (flags & 0x04)
        os << "assFile";
    if (flags & 0x08)
        os << "record";
    if (flags & 0x10)
        os << "protection";
    if (flags & 0x80)
        os << "multiExtent";
    os << "\n";
    line(os, "fileUnitSize : ", v.fileUnitSize());
    line(os, "interleaveGapSize : ", v.interleaveGap());
    line(os, "volSeqNr : ", v.volumeSequence().value());
    const unsigned n = v.identifierLength();
    line(os, "filength : ", n);
    // The one-byte identifiers 0 and 1 stand for the directory itself and its parent. They are
    // printed as bare digits, since the raw bytes are unprintable, while real names get quotes. An
    // empty identifier leaves out the filename line.
    if (n > 0) {
        os << "filename : ";
        const u8* id = v.identifier();
        if (n == 1 && id[0] == 0)
            os << "0";
        else if (n == 1 && id[0] == 1)
            os << "1";
        else {
            os << "\"";
            chars(os, id, int(n));
            os << "\"";
        }
    }
    return os << "\n";
}

}  // namespace iso
}  // namespace qorv
