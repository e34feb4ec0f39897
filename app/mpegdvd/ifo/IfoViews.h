// Views of the DVD-Video information files (VIDEO_TS.IFO, VTS_nn_0.IFO and
// their .BUP copies). The file is read whole into memory; each view is one
// pointer to a structure inside that image and decodes its big-endian
// fields in place. Offsets are from the view's pointer, sector fields count
// 2048-byte sectors, start-byte and offset fields count from the start of
// the table that holds them. Views check nothing: the readers (IfoReader.h)
// bind them only where the structure lies inside the image.
#pragma once

#include "ByteCursor.h"

namespace qorv {
namespace ifo {

struct AttrSetInfo;

constexpr u32 kSectorSize = 2048;

// The generic 32-bit setter of the address maps.
inline void setBE32(u8* p, u32 v)
{
    writeBE32(p, v);
}

// Playback time of a PGC or cell: BCD hours, minutes, seconds and frames,
// the frame-rate code in bits 7-6 of the frames byte.
inline unsigned bcdByte(u8 b)
{
    return (b >> 4) * 10u + (b & 15u);
}
inline unsigned bcdFrames(u8 b)
{
    return ((b >> 4) & 3u) * 10u + (b & 15u);
}
// The BCD byte of 0..99.
inline u8 toBcd(unsigned v)
{
    return u8(((v / 10) << 4) | (v % 10));
}

class PlaybackTime : public View {
public:
    PlaybackTime() = default;
    explicit PlaybackTime(const u8* p) : View(p) {}
    unsigned hours() const { return bcdByte(p_[0]); }
    unsigned minutes() const { return bcdByte(p_[1]); }
    unsigned seconds() const { return bcdByte(p_[2]); }
    unsigned frames() const { return bcdFrames(p_[3]); }
    // 0x40 for 25 frames per second, 0xC0 for 30.
    unsigned frameRate() const { return p_[3] & 0xC0u; }
    // 1 (output untouched) when bit 6 of the code is clear; else 30 for
    // the code 0xC0 and 25 for 0x40, and 0.
    int framesPerSecond(int& fps) const
    {
        if ((p_[3] & 0x40) == 0)
            return 1;
        fps = (p_[3] & 0x80) ? 30 : 25;
        return 0;
    }
    // Each of 0..99; the frames with the frame-rate code (0x40 or 0xC0).
    void setHours(unsigned v) { p_[0] = toBcd(v); }
    void setMinutes(unsigned v) { p_[1] = toBcd(v); }
    void setSeconds(unsigned v) { p_[2] = toBcd(v); }
    void setFrames(unsigned frames, unsigned frameRateCode)
    {
        p_[3] = u8((frameRateCode & 0xC0u) | (toBcd(frames) & 0x3Fu));
    }
};

// ---------------------------------------------------------------- headers

// VMGI_MAT, the first 256 bytes of VIDEO_TS.IFO.
class VmgiMat : public View {
public:
    static constexpr int kSize = 256;
    static constexpr int kProviderIdSize = 32;
    // Fixed places in the image: the menu attributes and the first-play PGC.
    static constexpr int kMenuAttributes = 0x100;
    static constexpr int kFirstPlayPgc = 0x400;
    enum Field : int {
        kLastSector = 0x0C,
        kVmgiLastSector = 0x1C,
        kVersion = 0x21,
        kRegion = 0x23,
        kNumVolumes = 0x26,
        kVolume = 0x28,
        kDiscSide = 0x2A,
        kNumTitleSets = 0x3F,
        kProviderId = 0x40,
        kMatLastByte = 0x80,
        kFirstPlayPgcStart = 0x84,
        kMenuVobStart = 0xC0,
        kTtSrptSector = 0xC4,
        kVmgmPgciUtSector = 0xC8,
        kPtlMaitSector = 0xCC,
        kVtsAtrtSector = 0xD0,
        kTxtdtMgSector = 0xD4,
        kVmgmCadtSector = 0xD8,
        kVmgmVobuAdmapSector = 0xDC,
    };
    VmgiMat() = default;
    explicit VmgiMat(const u8* p) : View(p) {}
    // All twelve bytes of "DVDVIDEO-VMG"; false for an unbound view.
    bool isValid() const;
    u32 lastSector() const { return readBE32(p_ + kLastSector); }
    u32 vmgiLastSector() const { return readBE32(p_ + kVmgiLastSector); }
    unsigned version() const { return p_[kVersion]; }
    unsigned region() const { return p_[kRegion]; }
    unsigned numVolumes() const { return readBE16(p_ + kNumVolumes); }
    unsigned volume() const { return readBE16(p_ + kVolume); }
    unsigned discSide() const { return p_[kDiscSide] & 3u; }
    // Only the low six bits of byte 0x3F count.
    unsigned numTitleSets() const { return p_[kNumTitleSets] & 0x3Fu; }
    const u8* providerId() const { return p_ + kProviderId; }
    u32 matLastByte() const { return readBE32(p_ + kMatLastByte); }
    u32 firstPlayPgcStart() const { return readBE32(p_ + kFirstPlayPgcStart); }
    u32 menuVobStart() const { return readBE32(p_ + kMenuVobStart); }
    u32 ttSrptSector() const { return readBE32(p_ + kTtSrptSector); }
    u32 vmgmPgciUtSector() const { return readBE32(p_ + kVmgmPgciUtSector); }
    u32 ptlMaitSector() const { return readBE32(p_ + kPtlMaitSector); }
    u32 vtsAtrtSector() const { return readBE32(p_ + kVtsAtrtSector); }
    u32 txtdtMgSector() const { return readBE32(p_ + kTxtdtMgSector); }
    u32 vmgmCadtSector() const { return readBE32(p_ + kVmgmCadtSector); }
    u32 vmgmVobuAdmapSector() const { return readBE32(p_ + kVmgmVobuAdmapSector); }

    // Writes "DVDVIDEO-VMG".
    void setIdentifier();
    void setLastSector(u32 v) { writeBE32(p_ + kLastSector, v); }
    void setVmgiLastSector(u32 v) { writeBE32(p_ + kVmgiLastSector, v); }
    void setVersion(unsigned v) { p_[kVersion] = u8(v); }
    void setRegion(unsigned v) { p_[kRegion] = u8(v); }
    void setNumVolumes(unsigned v) { writeBE16(p_ + kNumVolumes, v); }
    void setVolume(unsigned v) { writeBE16(p_ + kVolume, v); }
    void setDiscSide(unsigned v) { writeBits(p_ + kDiscSide, 1, 0, v); }
    void setNumTitleSets(unsigned v) { writeBits(p_ + kNumTitleSets, 5, 0, v); }
    // At most kProviderIdSize bytes; the rest of the field is left alone.
    void setProviderId(const void* id, unsigned length);
    void setMatLastByte(u32 v) { writeBE32(p_ + kMatLastByte, v); }
    void setFirstPlayPgcStart(u32 v) { writeBE32(p_ + kFirstPlayPgcStart, v); }
    void setMenuVobStart(u32 v) { writeBE32(p_ + kMenuVobStart, v); }
    void setTtSrptSector(u32 v) { writeBE32(p_ + kTtSrptSector, v); }
    void setVmgmPgciUtSector(u32 v) { writeBE32(p_ + kVmgmPgciUtSector, v); }
    void setVtsAtrtSector(u32 v) { writeBE32(p_ + kVtsAtrtSector, v); }
    void setVmgmCadtSector(u32 v) { writeBE32(p_ + kVmgmCadtSector, v); }
    void setVmgmVobuAdmapSector(u32 v) { writeBE32(p_ + kVmgmVobuAdmapSector, v); }
};

// VTSI_MAT, the first 256 bytes of VTS_nn_0.IFO.
class VtsiMat : public View {
public:
    static constexpr int kSize = 256;
    // Fixed places in the image: the menu and the title attributes.
    static constexpr int kMenuAttributes = 0x100;
    static constexpr int kTitleAttributes = 0x200;
    enum Field : int {
        kLastSector = 0x0C,
        kVtsiLastSector = 0x1C,
        kVersion = 0x21,
        kApplicationType = 0x25,
        kMatLastByte = 0x80,
        kMenuVobStart = 0xC0,
        kTitleVobStart = 0xC4,
        kPttSrptSector = 0xC8,
        kPgcitSector = 0xCC,
        kPgciUtSector = 0xD0,
        kTmaptiSector = 0xD4,
        kVtsmCadtSector = 0xD8,
        kVtsmVobuAdmapSector = 0xDC,
        kCadtSector = 0xE0,
        kVobuAdmapSector = 0xE4,
    };
    VtsiMat() = default;
    explicit VtsiMat(const u8* p) : View(p) {}
    // All twelve bytes of "DVDVIDEO-VTS"; false for an unbound view.
    bool isValid() const;
    u32 lastSector() const { return readBE32(p_ + kLastSector); }
    u32 vtsiLastSector() const { return readBE32(p_ + kVtsiLastSector); }
    unsigned version() const { return p_[kVersion]; }
    unsigned applicationType() const { return p_[kApplicationType] & 0x0Fu; }
    u32 matLastByte() const { return readBE32(p_ + kMatLastByte); }
    u32 menuVobStart() const { return readBE32(p_ + kMenuVobStart); }
    u32 titleVobStart() const { return readBE32(p_ + kTitleVobStart); }
    u32 pttSrptSector() const { return readBE32(p_ + kPttSrptSector); }
    u32 pgcitSector() const { return readBE32(p_ + kPgcitSector); }
    u32 pgciUtSector() const { return readBE32(p_ + kPgciUtSector); }
    u32 tmaptiSector() const { return readBE32(p_ + kTmaptiSector); }
    u32 vtsmCadtSector() const { return readBE32(p_ + kVtsmCadtSector); }
    u32 vtsmVobuAdmapSector() const { return readBE32(p_ + kVtsmVobuAdmapSector); }
    u32 cadtSector() const { return readBE32(p_ + kCadtSector); }
    u32 vobuAdmapSector() const { return readBE32(p_ + kVobuAdmapSector); }

    // Writes "DVDVIDEO-VTS".
    void setIdentifier();
    void setLastSector(u32 v) { writeBE32(p_ + kLastSector, v); }
    void setVtsiLastSector(u32 v) { writeBE32(p_ + kVtsiLastSector, v); }
    void setVersion(unsigned v) { p_[kVersion] = u8(v); }
    void setApplicationType(unsigned v) { writeBits(p_ + kApplicationType, 3, 0, v); }
    void setMatLastByte(u32 v) { writeBE32(p_ + kMatLastByte, v); }
    void setMenuVobStart(u32 v) { writeBE32(p_ + kMenuVobStart, v); }
    void setTitleVobStart(u32 v) { writeBE32(p_ + kTitleVobStart, v); }
    void setPttSrptSector(u32 v) { writeBE32(p_ + kPttSrptSector, v); }
    void setPgcitSector(u32 v) { writeBE32(p_ + kPgcitSector, v); }
    void setPgciUtSector(u32 v) { writeBE32(p_ + kPgciUtSector, v); }
    void setTmaptiSector(u32 v) { writeBE32(p_ + kTmaptiSector, v); }
    void setVtsmCadtSector(u32 v) { writeBE32(p_ + kVtsmCadtSector, v); }
    void setVtsmVobuAdmapSector(u32 v) { writeBE32(p_ + kVtsmVobuAdmapSector, v); }
    void setCadtSector(u32 v) { writeBE32(p_ + kCadtSector, v); }
    void setVobuAdmapSector(u32 v) { writeBE32(p_ + kVobuAdmapSector, v); }
};

// ------------------------------------------------------------- attributes

class VideoAttr : public View {
public:
    static constexpr int kSize = 2;
    VideoAttr() = default;
    explicit VideoAttr(const u8* p) : View(p) {}
    unsigned codingMode() const { return p_[0] >> 6; }
    // 0 NTSC (525/60), 1 PAL (625/50).
    unsigned standard() const { return (p_[0] >> 4) & 3u; }
    // 0 4:3, 3 16:9.
    unsigned aspectRatio() const { return (p_[0] >> 2) & 3u; }
    unsigned displayMode() const { return p_[0] & 3u; }
    // Picture size code, bits 3-2 of byte 1: 0 720, 1 704, 2 352, 3 352
    // with half the lines.
    unsigned resolution() const { return (p_[1] >> 2) & 3u; }
    // The other bits of byte 1 (film mode, line 21 data, ...), kept as
    // they come.
    unsigned flags() const { return p_[1] & ~0x0Cu; }
    // 1 (outputs untouched) for a standard code of 2 or more; else the
    // picture size and 0.
    int frameSize(int& width, int& height) const;

    void setCodingMode(unsigned v) { writeBits(p_, 7, 6, v); }
    void setStandard(unsigned v) { writeBits(p_, 5, 4, v); }
    void setAspectRatio(unsigned v) { writeBits(p_, 3, 2, v); }
    void setDisplayMode(unsigned v) { writeBits(p_, 1, 0, v); }
    void setResolution(unsigned v) { writeBits(p_ + 1, 3, 2, v); }
    void setFlags(unsigned v) { p_[1] = u8((p_[1] & 0x0Cu) | (v & ~0x0Cu)); }
};

class AudioAttr : public View {
public:
    static constexpr int kSize = 8;
    AudioAttr() = default;
    explicit AudioAttr(const u8* p) : View(p) {}
    // 0 AC-3, 2 MPEG-1, 3 MPEG-2 extended, 4 LPCM, 6 DTS.
    unsigned codingMode() const { return p_[0] >> 5; }
    unsigned languageType() const { return (p_[0] >> 2) & 3u; }
    unsigned quantization() const { return p_[1] >> 6; }
    unsigned sampleRateCode() const { return (p_[1] >> 4) & 3u; }
    // Number of channels - 1.
    unsigned channels() const { return p_[1] & 7u; }
    const u8* languageCode() const { return p_ + 2; }
    unsigned codeExtension() const { return p_[5]; }
    // 48000 for code 0, 96000 for code 1; other codes leave the output.
    int sampleRate(int& rate) const
    {
        if (sampleRateCode() == 0)
            rate = 48000;
        else if (sampleRateCode() == 1)
            rate = 96000;
        return 0;
    }

    void setCodingMode(unsigned v) { writeBits(p_, 7, 5, v); }
    void setLanguageType(unsigned v) { writeBits(p_, 3, 2, v); }
    void setQuantization(unsigned v) { writeBits(p_ + 1, 7, 6, v); }
    void setSampleRateCode(unsigned v) { writeBits(p_ + 1, 5, 4, v); }
    // Number of channels - 1.
    void setChannels(unsigned v) { writeBits(p_ + 1, 2, 0, v); }
    void setLanguageCode(const char code[2]) { p_[2] = u8(code[0]), p_[3] = u8(code[1]); }
    void setCodeExtension(unsigned v) { p_[5] = u8(v); }
};

class SubpictureAttr : public View {
public:
    static constexpr int kSize = 6;
    SubpictureAttr() = default;
    explicit SubpictureAttr(const u8* p) : View(p) {}
    unsigned codingMode() const { return p_[0] >> 5; }
    unsigned languageType() const { return p_[0] & 3u; }
    const u8* languageCode() const { return p_ + 2; }
    unsigned codeExtension() const { return p_[5]; }

    void setCodingMode(unsigned v) { writeBits(p_, 7, 5, v); }
    void setLanguageType(unsigned v) { writeBits(p_, 1, 0, v); }
    void setLanguageCode(const char code[2]) { p_[2] = u8(code[0]), p_[3] = u8(code[1]); }
    void setCodeExtension(unsigned v) { p_[5] = u8(v); }
};

// An attribute block (VMGM, VTSM or VTS): video at 0, the audio count at
// 2, eight audio attributes from 4, the sub-picture count at 0x54 and
// thirty-two sub-picture attributes from 0x56. The last of them ends at
// 0x116, past the 256 bytes that >> takes: the image must hold kExtent.
class AttrSet : public View {
public:
    static constexpr int kSize = 256;
    static constexpr int kExtent = 0x116;
    static constexpr unsigned kMaxAudio = 8;
    static constexpr unsigned kMaxSubpictures = 32;
    enum Field : int { kNumAudioStreams = 2, kAudio = 4, kNumSubpictureStreams = 0x54, kSubpictures = 0x56 };
    AttrSet() = default;
    explicit AttrSet(const u8* p) : View(p) {}

    unsigned numAudioStreams() const { return readBE16(p_ + kNumAudioStreams); }
    unsigned numSubpictureStreams() const { return readBE16(p_ + kNumSubpictureStreams); }
    // The counts limited to the entries the block holds.
    unsigned audioCount() const { return numAudioStreams() < kMaxAudio ? numAudioStreams() : kMaxAudio; }
    unsigned subpictureCount() const
    {
        return numSubpictureStreams() < kMaxSubpictures ? numSubpictureStreams() : kMaxSubpictures;
    }
    VideoAttr video() const { return VideoAttr(p_); }
    AudioAttr audio(unsigned i) const { return AudioAttr(p_ + kAudio + AudioAttr::kSize * i); }
    SubpictureAttr subpicture(unsigned i) const
    {
        return SubpictureAttr(p_ + kSubpictures + SubpictureAttr::kSize * i);
    }
    void setNumAudioStreams(unsigned v) { writeBE16(p_ + kNumAudioStreams, v); }
    void setNumSubpictureStreams(unsigned v) { writeBE16(p_ + kNumSubpictureStreams, v); }

    // Appends the block's streams to the editable record (IfoModel.h).
    void toAttrSetInfo(AttrSetInfo& info) const;
};

// --------------------------------------------------------------------- PGC

// PGC_GI, the 236-byte program chain header.
class Pgc : public View {
public:
    static constexpr int kSize = 236;
    static constexpr unsigned kAudioControls = 8;
    static constexpr unsigned kSubpictureControls = 32;
    static constexpr unsigned kPaletteEntries = 16;
    enum Field : int {
        kNumPrograms = 2,
        kNumCells = 3,
        kPlaybackTime = 4,
        kUserOperations = 8,
        kAudioControl = 0x0C,       // 2 bytes each
        kSubpictureControl = 0x1C,  // 4 bytes each
        kNextPgc = 0x9C,
        kPrevPgc = 0x9E,
        kGoUpPgc = 0xA0,
        kStillTime = 0xA2,
        kPlaybackMode = 0xA3,
        kPalette = 0xA4,  // 4 bytes each
        kCommandTableOffset = 0xE4,
        kProgramMapOffset = 0xE6,
        kCellPlaybackOffset = 0xE8,
        kCellPositionOffset = 0xEA,
    };
    Pgc() = default;
    explicit Pgc(const u8* p) : View(p) {}

    unsigned numPrograms() const { return p_[kNumPrograms] & 0x7Fu; }
    unsigned numCells() const { return p_[kNumCells]; }
    PlaybackTime playbackTime() const { return PlaybackTime(p_ + kPlaybackTime); }
    unsigned playbackHours() const { return playbackTime().hours(); }
    unsigned playbackMinutes() const { return playbackTime().minutes(); }
    unsigned playbackSeconds() const { return playbackTime().seconds(); }
    unsigned playbackFrames() const { return playbackTime().frames(); }
    unsigned frameRate() const { return playbackTime().frameRate(); }
    int framesPerSecond(int& fps) const { return playbackTime().framesPerSecond(fps); }
    u32 userOperations() const { return readBE32(p_ + kUserOperations); }

    bool audioStreamAvailable(unsigned i) const { return (audioControl(i)[0] & 0x80) != 0; }
    unsigned audioStreamNumber(unsigned i) const { return audioControl(i)[0] & 7u; }
    bool subpictureStreamAvailable(unsigned i) const { return (subpictureControl(i)[0] & 0x80) != 0; }
    // The four stream numbers (4:3, wide, letterbox, pan-scan) of control i.
    unsigned subpictureStreamNumber(unsigned i, unsigned display) const
    {
        return subpictureControl(i)[display] & 0x1Fu;
    }

    unsigned nextPgc() const { return readBE16(p_ + kNextPgc) & 0x7FFFu; }
    unsigned prevPgc() const { return readBE16(p_ + kPrevPgc) & 0x7FFFu; }
    unsigned goUpPgc() const { return readBE16(p_ + kGoUpPgc); }
    unsigned stillTime() const { return p_[kStillTime]; }
    unsigned playbackMode() const { return p_[kPlaybackMode]; }
    // Palette entry i: a zero byte, then Y, Cr and Cb.
    const u8* paletteEntry(unsigned i) const { return p_ + kPalette + 4 * i; }

    unsigned commandTableOffset() const { return readBE16(p_ + kCommandTableOffset); }
    unsigned programMapOffset() const { return readBE16(p_ + kProgramMapOffset); }
    unsigned cellPlaybackOffset() const { return readBE16(p_ + kCellPlaybackOffset); }
    unsigned cellPositionOffset() const { return readBE16(p_ + kCellPositionOffset); }

    void setNumPrograms(unsigned v) { writeBits(p_ + kNumPrograms, 6, 0, v); }
    void setNumCells(unsigned v) { p_[kNumCells] = u8(v); }
    void setUserOperations(u32 v) { writeBE32(p_ + kUserOperations, v); }
    // Marks audio control i available with the stream number.
    void setAudioStream(unsigned i, unsigned number) { audioControl(i)[0] = u8(0x80u | (number & 7u)); }
    void setSubpictureStreamAvailable(unsigned i) { writeBit(subpictureControl(i), 7, true); }
    void setSubpictureStreamNumber(unsigned i, unsigned display, unsigned number)
    {
        writeBits(subpictureControl(i) + display, 4, 0, number);
    }
    void setNextPgc(unsigned v) { writeBE16(p_ + kNextPgc, v); }
    void setPrevPgc(unsigned v) { writeBE16(p_ + kPrevPgc, v); }
    void setGoUpPgc(unsigned v) { writeBE16(p_ + kGoUpPgc, v); }
    void setStillTime(unsigned v) { p_[kStillTime] = u8(v); }
    void setPlaybackMode(unsigned v) { p_[kPlaybackMode] = u8(v); }
    void setPaletteEntry(unsigned i, unsigned y, unsigned cr, unsigned cb)
    {
        u8* e = p_ + kPalette + 4 * i;
        e[1] = u8(y);
        e[2] = u8(cr);
        e[3] = u8(cb);
    }
    void setCommandTableOffset(unsigned v) { writeBE16(p_ + kCommandTableOffset, v); }
    void setProgramMapOffset(unsigned v) { writeBE16(p_ + kProgramMapOffset, v); }
    void setCellPlaybackOffset(unsigned v) { writeBE16(p_ + kCellPlaybackOffset, v); }
    void setCellPositionOffset(unsigned v) { writeBE16(p_ + kCellPositionOffset, v); }

private:
    u8* audioControl(unsigned i) const { return p_ + kAudioControl + 2 * i; }
    u8* subpictureControl(unsigned i) const { return p_ + kSubpictureControl + 4 * i; }
};

class PgcCmdt : public View {
public:
    static constexpr int kSize = 8;
    PgcCmdt() = default;
    explicit PgcCmdt(const u8* p) : View(p) {}
    unsigned numPreCommands() const { return readBE16(p_); }
    unsigned numPostCommands() const { return readBE16(p_ + 2); }
    unsigned numCellCommands() const { return readBE16(p_ + 4); }
    unsigned lastByte() const { return readBE16(p_ + 6); }
    void setNumPreCommands(unsigned v) { writeBE16(p_, v); }
    void setNumPostCommands(unsigned v) { writeBE16(p_ + 2, v); }
    void setNumCellCommands(unsigned v) { writeBE16(p_ + 4, v); }
    void setLastByte(unsigned v) { writeBE16(p_ + 6, v); }
};

// One 8-byte navigation command.
class Command : public View {
public:
    static constexpr int kSize = 8;
    Command() = default;
    explicit Command(const u8* p) : View(p) {}
    unsigned type() const { return p_[0] >> 5; }
    bool direct() const { return (p_[0] & 0x10) != 0; }
    unsigned setOperation() const { return p_[0] & 0x0Fu; }
    bool directCompare() const { return (p_[1] & 0x80) != 0; }
    unsigned compareOperation() const { return (p_[1] >> 4) & 7u; }
    unsigned command() const { return p_[1] & 0x0Fu; }
    unsigned operand(unsigned i) const { return readBE16(p_ + 2 + 2 * i); }
    void setType(unsigned v) { writeBits(p_, 7, 5, v); }
    void setDirect(bool on) { writeBit(p_, 4, on); }
    void setSetOperation(unsigned v) { writeBits(p_, 3, 0, v); }
    void setDirectCompare(bool on) { writeBit(p_ + 1, 7, on); }
    void setCompareOperation(unsigned v) { writeBits(p_ + 1, 6, 4, v); }
    void setCommand(unsigned v) { writeBits(p_ + 1, 3, 0, v); }
    void setOperand(unsigned i, unsigned v) { writeBE16(p_ + 2 + 2 * i, v); }
};

class ProgramMapEntry : public View {
public:
    static constexpr int kSize = 1;
    ProgramMapEntry() = default;
    explicit ProgramMapEntry(const u8* p) : View(p) {}
    unsigned entryCell() const { return p_[0]; }
    void setEntryCell(unsigned v) { p_[0] = u8(v); }
};

class CellPlayback : public View {
public:
    static constexpr int kSize = 24;
    CellPlayback() = default;
    explicit CellPlayback(const u8* p) : View(p) {}

    bool seamlessPlayback() const { return (p_[0] & 0x08) != 0; }
    bool stcDiscontinuity() const { return (p_[0] & 0x02) != 0; }
    bool seamlessAngleChange() const { return (p_[0] & 0x01) != 0; }
    unsigned stillTime() const { return p_[2]; }
    unsigned commandNumber() const { return p_[3]; }
    PlaybackTime playbackTime() const { return PlaybackTime(p_ + 4); }
    void setSeamlessPlayback(bool on) { writeBit(p_, 3, on); }
    void setStcDiscontinuity(bool on) { writeBit(p_, 1, on); }
    void setSeamlessAngleChange(bool on) { writeBit(p_, 0, on); }
    void setStillTime(unsigned v) { p_[2] = u8(v); }
    void setCommandNumber(unsigned v) { p_[3] = u8(v); }
    unsigned playbackHours() const { return playbackTime().hours(); }
    unsigned playbackMinutes() const { return playbackTime().minutes(); }
    unsigned playbackSeconds() const { return playbackTime().seconds(); }
    unsigned playbackFrames() const { return playbackTime().frames(); }
    unsigned frameRate() const { return playbackTime().frameRate(); }

    u32 firstVobuStart() const { return readBE32(p_ + 8); }
    u32 firstIlvuEnd() const { return readBE32(p_ + 12); }
    u32 lastVobuStart() const { return readBE32(p_ + 16); }
    u32 lastVobuEnd() const { return readBE32(p_ + 20); }
    void setFirstVobuStart(u32 v) { writeBE32(p_ + 8, v); }
    void setFirstIlvuEnd(u32 v) { writeBE32(p_ + 12, v); }
    void setLastVobuStart(u32 v) { writeBE32(p_ + 16, v); }
    void setLastVobuEnd(u32 v) { writeBE32(p_ + 20, v); }
};

// VOB id (16 bits), a reserved byte, cell id.
class CellPosition : public View {
public:
    static constexpr int kSize = 4;
    CellPosition() = default;
    explicit CellPosition(const u8* p) : View(p) {}
    unsigned vobId() const { return readBE16(p_); }
    unsigned cellId() const { return p_[3]; }
    void setVobId(unsigned v) { writeBE16(p_, v); }
    void setCellId(unsigned v) { p_[3] = u8(v); }
};

// ------------------------------------------------------------ PGCI tables

// Header of a PGC information table: the number of PGCs; 8-byte search
// pointers follow at 8, each with the PGC's start byte at 4.
template <int Kind> class PgcitT : public View {
public:
    static constexpr int kSize = 8;
    PgcitT() = default;
    explicit PgcitT(const u8* p) : View(p) {}
    unsigned numPgcs() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumPgcs(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

// A PGC search pointer: the category (entry flag; title number or menu
// id; block mode and type), the parental field and the PGC's start byte.
// A title PGC keeps a 16-bit parental mask at 2, a menu PGC of a language
// unit an 8-bit one.
template <int Kind> class PgciSrpT : public View {
public:
    static constexpr int kSize = 8;
    PgciSrpT() = default;
    explicit PgciSrpT(const u8* p) : View(p) {}
    unsigned category() const { return p_[0]; }
    bool entry() const { return (p_[0] & 0x80) != 0; }
    unsigned titleNumber() const { return p_[0] & 0x7Fu; }
    unsigned menuId() const { return p_[0] & 0x0Fu; }
    unsigned blockMode() const { return p_[1] >> 6; }
    unsigned blockType() const { return (p_[1] >> 4) & 3u; }
    unsigned parentalMask() const { return readBE16(p_ + 2); }
    unsigned menuParentalMask() const { return p_[2]; }
    u32 pgcStartByte() const { return readBE32(p_ + 4); }

    void setEntry(bool on) { writeBit(p_, 7, on); }
    void setTitleNumber(unsigned v) { writeBits(p_, 6, 0, v); }
    void setMenuId(unsigned v) { writeBits(p_, 3, 0, v); }
    void setBlockMode(unsigned v) { writeBits(p_ + 1, 7, 6, v); }
    void setBlockType(unsigned v) { writeBits(p_ + 1, 5, 4, v); }
    void setParentalMask(unsigned v) { writeBE16(p_ + 2, v); }
    void setMenuParentalMask(unsigned v) { p_[2] = u8(v); }
    void setPgcStartByte(u32 v) { writeBE32(p_ + 4, v); }
};

// The title domain (VTS_PGCIT), a VTSM language unit and a VMGM language unit.
using Pgcit = PgcitT<0>;
using LuPgcit = PgcitT<1>;
using VmgmLuPgcit = PgcitT<2>;
using PgciSrp = PgciSrpT<0>;
using LuPgciSrp = PgciSrpT<1>;
using VmgmLuPgciSrp = PgciSrpT<2>;

// Header of a PGCI unit table: the number of language units and the last
// byte; 8-byte language unit search pointers follow at 8.
template <int Kind> class PgciUtT : public View {
public:
    static constexpr int kSize = 8;
    PgciUtT() = default;
    explicit PgciUtT(const u8* p) : View(p) {}
    unsigned numLanguageUnits() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumLanguageUnits(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

// A language unit search pointer: language code, a reserved byte, the menu
// existence flags and the unit's start byte.
template <int Kind> class PgciLuT : public View {
public:
    static constexpr int kSize = 8;
    // The menu existence flags.
    enum Menu : unsigned {
        kTitleOrRootMenu = 0x80,
        kSubpictureMenu = 0x40,
        kAudioMenu = 0x20,
        kAngleMenu = 0x10,
        kPttMenu = 0x08,
    };
    PgciLuT() = default;
    explicit PgciLuT(const u8* p) : View(p) {}
    const u8* languageCode() const { return p_; }
    unsigned menuExistence() const { return p_[3]; }
    u32 luStartByte() const { return readBE32(p_ + 4); }
    void setLanguageCode(const char code[2]) { p_[0] = u8(code[0]), p_[1] = u8(code[1]); }
    void setMenuExistence(unsigned v) { p_[3] = u8(v); }
    void setLuStartByte(u32 v) { writeBE32(p_ + 4, v); }
};

using PgciUt = PgciUtT<0>;
using VmgmPgciUt = PgciUtT<1>;
using PgciLu = PgciLuT<0>;
using VmgmPgciLu = PgciLuT<1>;

// ------------------------------------------------------------ title tables

class TtSrpt : public View {
public:
    static constexpr int kSize = 8;
    TtSrpt() = default;
    explicit TtSrpt(const u8* p) : View(p) {}
    unsigned numTitles() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumTitles(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

class TtSrp : public View {
public:
    static constexpr int kSize = 12;
    TtSrp() = default;
    explicit TtSrp(const u8* p) : View(p) {}
    unsigned playbackType() const { return p_[0]; }
    unsigned numAngles() const { return p_[1]; }
    unsigned numParts() const { return readBE16(p_ + 2); }
    unsigned parentalMask() const { return readBE16(p_ + 4); }
    unsigned vtsNumber() const { return p_[6]; }
    unsigned vtsTitleNumber() const { return p_[7]; }
    u32 vtsStartSector() const { return readBE32(p_ + 8); }
    void setPlaybackType(unsigned v) { p_[0] = u8(v); }
    void setNumAngles(unsigned v) { p_[1] = u8(v); }
    void setNumParts(unsigned v) { writeBE16(p_ + 2, v); }
    void setParentalMask(unsigned v) { writeBE16(p_ + 4, v); }
    void setVtsNumber(unsigned v) { p_[6] = u8(v); }
    void setVtsTitleNumber(unsigned v) { p_[7] = u8(v); }
    void setVtsStartSector(u32 v) { writeBE32(p_ + 8, v); }
};

// VTS_PTT_SRPT header: number of title units, last byte; the 4-byte unit
// offsets follow at 8.
class PttSrpt : public View {
public:
    static constexpr int kSize = 8;
    PttSrpt() = default;
    explicit PttSrpt(const u8* p) : View(p) {}
    unsigned numTitles() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumTitles(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

class PttSrp : public View {
public:
    static constexpr int kSize = 4;
    PttSrp() = default;
    explicit PttSrp(const u8* p) : View(p) {}
    u32 pttOffset() const { return readBE32(p_); }
    void setPttOffset(u32 v) { writeBE32(p_, v); }
};

// One part of title: PGC number (16 bits), program number (16 bits).
class Ptt : public View {
public:
    static constexpr int kSize = 4;
    Ptt() = default;
    explicit Ptt(const u8* p) : View(p) {}
    unsigned pgcNumber() const { return readBE16(p_); }
    unsigned programNumber() const { return readBE16(p_ + 2); }
    void setPgcNumber(unsigned v) { writeBE16(p_, v); }
    void setProgramNumber(unsigned v) { writeBE16(p_ + 2, v); }
};

// ---------------------------------------------------------------- time maps

class TmapTi : public View {
public:
    static constexpr int kSize = 8;
    TmapTi() = default;
    explicit TmapTi(const u8* p) : View(p) {}
    unsigned numTmaps() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumTmaps(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

class TmapSrp : public View {
public:
    static constexpr int kSize = 4;
    TmapSrp() = default;
    explicit TmapSrp(const u8* p) : View(p) {}
    u32 tmapOffset() const { return readBE32(p_); }
    void setTmapOffset(u32 v) { writeBE32(p_, v); }
};

class Tmap : public View {
public:
    static constexpr int kSize = 4;
    Tmap() = default;
    explicit Tmap(const u8* p) : View(p) {}
    unsigned timeUnit() const { return p_[0]; }
    unsigned numEntries() const { return readBE16(p_ + 2); }
    void setTimeUnit(unsigned v) { p_[0] = u8(v); }
    void setNumEntries(unsigned v) { writeBE16(p_ + 2, v); }
};

// A time map entry: bit 31 the discontinuity flag, the sector below.
class TmapEntry : public View {
public:
    static constexpr int kSize = 4;
    TmapEntry() = default;
    explicit TmapEntry(const u8* p) : View(p) {}
    bool discontinuity() const { return (p_[0] & 0x80) != 0; }
    u32 sector() const { return readBE32(p_) & 0x3FFFFFFFu; }
    // Bits 31-30 of the entry become 0.
    void setSector(u32 v) { writeBE32(p_, v & 0x3FFFFFFFu); }
    void setDiscontinuity(bool on) { writeBit(p_, 7, on); }
};

// --------------------------------------------------- title set attributes

class VtsAtrt : public View {
public:
    static constexpr int kSize = 8;
    VtsAtrt() = default;
    explicit VtsAtrt(const u8* p) : View(p) {}
    unsigned numTitleSets() const { return p_[1] & 0x3Fu; }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumTitleSets(unsigned v) { writeBits(p_ + 1, 5, 0, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

class VtsAtrtSrp : public View {
public:
    static constexpr int kSize = 4;
    VtsAtrtSrp() = default;
    explicit VtsAtrtSrp(const u8* p) : View(p) {}
    u32 recordOffset() const { return readBE32(p_); }
    void setRecordOffset(u32 v) { writeBE32(p_, v); }
};

// One 776-byte title set attribute record: the menu attributes at 8, the
// title attributes at 264.
class VtsAtrData : public View {
public:
    static constexpr int kSize = 776;
    enum Field : int { kMenuAttributes = 8, kTitleAttributes = 264 };
    VtsAtrData() = default;
    explicit VtsAtrData(const u8* p) : View(p) {}
    u32 lastByte() const { return readBE32(p_); }
    AttrSet menuAttributes() const { return AttrSet(p_ + kMenuAttributes); }
    AttrSet titleAttributes() const { return AttrSet(p_ + kTitleAttributes); }
    void setLastByte(u32 v) { writeBE32(p_, v); }
};

// ---------------------------------------------------- cell address tables

// VTSM_C_ADT and VMGM_C_ADT header: the number of VOB ids (16 bits), the
// last byte at 4; 12-byte entries follow at 8.
class Cadt : public View {
public:
    static constexpr int kSize = 8;
    Cadt() = default;
    explicit Cadt(const u8* p) : View(p) {}
    unsigned numVobIds() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumVobIds(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

// VTS_C_ADT header.
class VtsCadt : public View {
public:
    static constexpr int kSize = 8;
    VtsCadt() = default;
    explicit VtsCadt(const u8* p) : View(p) {}
    unsigned numVobIds() const { return readBE16(p_); }
    u32 lastByte() const { return readBE32(p_ + 4); }
    void setNumVobIds(unsigned v) { writeBE16(p_, v); }
    void setLastByte(u32 v) { writeBE32(p_ + 4, v); }
};

// A cell address: VOB id (16 bits), cell id, a reserved byte, the start
// and last sector.
template <int Kind> class CellAdrT : public View {
public:
    static constexpr int kSize = 12;
    CellAdrT() = default;
    explicit CellAdrT(const u8* p) : View(p) {}
    unsigned vobId() const { return readBE16(p_); }
    unsigned cellId() const { return p_[2]; }
    u32 startSector() const { return readBE32(p_ + 4); }
    u32 lastSector() const { return readBE32(p_ + 8); }
    void setVobId(unsigned v) { writeBE16(p_, v); }
    void setCellId(unsigned v) { p_[2] = u8(v); }
    void setStartSector(u32 v) { writeBE32(p_ + 4, v); }
    void setLastSector(u32 v) { writeBE32(p_ + 8, v); }
};

using CellAdr = CellAdrT<0>;
using VtsCellAdr = CellAdrT<1>;

// ---------------------------------------------------- VOBU address maps

class VobuAdmap : public View {
public:
    static constexpr int kSize = 4;
    VobuAdmap() = default;
    explicit VobuAdmap(const u8* p) : View(p) {}
    u32 lastByte() const { return readBE32(p_); }
    void setLastByte(u32 v) { writeBE32(p_, v); }
};

template <int Kind> class VobuAdrT : public View {
public:
    static constexpr int kSize = 4;
    VobuAdrT() = default;
    explicit VobuAdrT(const u8* p) : View(p) {}
    u32 sector() const { return readBE32(p_); }
    void setSector(u32 v) { setBE32(p_, v); }
};

using VobuAdr = VobuAdrT<0>;
using VmgVobuAdr = VobuAdrT<1>;

}  // namespace ifo
}  // namespace qorv
