// The ISO 9660 half of the bridge image: primary volume descriptor, set
// terminator, UDF volume recognition sequence, path tables and the
// directory records of the root and VIDEO_TS, as one-pointer views.
#pragma once

#include "ByteCursor.h"
#include "LogCallback.h"

#include <memory>
#include <string>
#include <vector>

namespace qorv {

struct ImageDate;
struct ImageNode;

namespace iso {

// 16-bit number in both byte orders (little-endian copy first).
class Both16 : public View {
public:
    static const int kSize = 4;
    using View::View;
    unsigned value() const { return readBE16(p_ + 2); }
    void set(unsigned v)
    {
        p_[0] = u8(v);
        p_[1] = u8(v >> 8);
        writeBE16(p_ + 2, v);
    }
};

// 32-bit number in both byte orders; reading gives the big-endian half.
class Both32 : public View {
public:
    static const int kSize = 8;
    using View::View;
    u32 value() const { return readBE32(p_ + 4); }
    void set(u32 v)
    {
        for (int i = 0; i < 4; ++i)
            p_[i] = u8(v >> (8 * i));
        writeBE32(p_ + 4, v);
    }
};

// 17-byte digit date: YYYYMMDDhhmmsscc and the offset in 15-minute units.
class DateTime : public View {
public:
    static const int kSize = 17;
    using View::View;
    void set(int year, int month, int day, int hour, int minute, int second, int hundredths, int offset);
    void setZero();  // sixteen "0" digits, offset 0
};

class DirectoryRecord : public View {
public:
    using View::View;
    unsigned length() const { return p_[0]; }
    unsigned extAttrLength() const { return p_[1]; }
    Both32 extent() const { return Both32(p_ + 2); }
    Both32 dataLength() const { return Both32(p_ + 10); }
    u8* date() const { return p_ + 18; }
    unsigned flags() const { return p_[25]; }
    unsigned fileUnitSize() const { return p_[26]; }
    unsigned interleaveGap() const { return p_[27]; }
    Both16 volumeSequence() const { return Both16(p_ + 28); }
    unsigned identifierLength() const { return p_[32]; }
    const u8* identifier() const { return p_ + 33; }
    // Years since 1900 .. second, then the Greenwich offset.
    void setDate(int yearsSince1900, int month, int day, int hour, int minute, int second, int offset);
    void setDate(const ImageDate& date);
};

class PathTableRecord : public View {
public:
    using View::View;
    unsigned identifierLength() const { return p_[0]; }
    u32 extent() const { return u32(p_[2]) | (u32(p_[3]) << 8) | (u32(p_[4]) << 16) | (u32(p_[5]) << 24); }
    void setExtent(u32 v)
    {
        for (int i = 0; i < 4; ++i)
            p_[2 + i] = u8(v >> (8 * i));
    }
};

class PathTableRecordM : public View {
public:
    using View::View;
    unsigned identifierLength() const { return p_[0]; }
    u32 extent() const { return readBE32(p_ + 2); }
    void setExtent(u32 v) { writeBE32(p_ + 2, v); }
};

class PrimaryVolumeDescriptor : public View {
public:
    using View::View;
    Both32 volumeSpaceSize() const { return Both32(p_ + 80); }
    Both32 pathTableSize() const { return Both32(p_ + 132); }
    u32 typeLPathTable() const;
    u32 typeMPathTable() const { return readBE32(p_ + 148); }
    void setPathTables(u32 typeL, u32 typeM);
    DirectoryRecord root() const { return DirectoryRecord(p_ + 156); }
    DateTime creation() const { return DateTime(p_ + 813); }
    DateTime modification() const { return DateTime(p_ + 830); }
    DateTime expiration() const { return DateTime(p_ + 847); }
    DateTime effective() const { return DateTime(p_ + 864); }
    // Everything of sector 16 but the locations and the volume space size.
    void build(const std::string& label);
};

}  // namespace iso

// The ISO side of a node: its record and the records written into the
// directory it describes (self, parent, children).
struct IsoNode {
    iso::DirectoryRecord id;
    std::vector<std::unique_ptr<IsoNode>> children;
    IsoNode() = default;
    explicit IsoNode(u8* record) : id(record) {}
    IsoNode(const IsoNode&) = delete;
    IsoNode& operator=(const IsoNode&) = delete;
};

// Writes exactly width bytes: the text (cut), then pad.
void fillField(u8* field, int width, const std::string& text, char pad);

// Sector 16 (primary volume descriptor), 17 (terminator) and the volume
// recognition sequence in 18-20; sectors 21-31 stay as they are (zero).
void buildIsoHeader(u8* buffer, const std::string& label);

int setisoId(LogCallback& log, IsoNode& record, int pos, int size, const std::string& name, bool isdir, bool isparent,
             bool isself);
int setisoDirectory(LogCallback& log, ImageNode* dir, u8* buffer, int fileoffset, int parentpos, IsoNode* record);
int setisoPathTables(LogCallback& log, ImageNode* root, u8* buffer, int sector,
                     std::vector<iso::PathTableRecord>& typeL, std::vector<iso::PathTableRecordM>& typeM);

}  // namespace qorv
