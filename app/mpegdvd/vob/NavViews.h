// Views of the navigation packets of a VOB (PCI and DSI, carried in the
// two private stream 2 packets of a navigation pack), the navigation
// record the scanner and shrink take from them, and the walkers that take
// one 2048-byte pack apart. Every walker stays inside the 2048 bytes of the
// pack it is given.
#pragma once

#include "IfoViews.h"

namespace qorv {
namespace ifo {

// One VOBU_SRI entry of the DSI: bits 29-0 the relative sector offset,
// bits 31-30 flags.
class VobuSriEntry : public View {
public:
    static constexpr int kSize = 4;
    VobuSriEntry() = default;
    explicit VobuSriEntry(const u8* p) : View(p) {}
    u32 value() const { return readBE32(p_); }
    u32 offset() const { return readBE32(p_) & 0x3FFFFFFFu; }
    // Writes the low 30 bits and keeps bits 31-30 of the image.
    void setOffset(u32 v) { writeBE32(p_, (readBE32(p_) & 0xC0000000u) | (v & 0x3FFFFFFFu)); }
};

// PCI packet data: the 979 bytes behind the sub-stream id 0x00. PCI_GI at
// 0 (60 bytes), nine NSML_AGLI entries at 0x3C, the highlight information
// at 0x60 (HL_GI, three colour entries at 0x76, thirty-six buttons of 18
// bytes at 0x8E: position, adjacency at +6, command at +10) and seventeen
// ISRC entries of 10 bytes from 0x316.
class Pci : public View {
public:
    static constexpr int kSize = 979;
    static constexpr int kButtons = 36;
    Pci() = default;
    explicit Pci(const u8* p) : View(p) {}

    u32 nvPckLbn() const { return readBE32(p_); }
    u32 vobuStartPtm() const { return readBE32(p_ + 0x0C); }
    u32 vobuEndPtm() const { return readBE32(p_ + 0x10); }
    u32 vobuSeEndPtm() const { return readBE32(p_ + 0x14); }
    void setNvPckLbn(u32 v) { writeBE32(p_, v); }
    void setVobuUopCtl(u32 v) { writeBE32(p_ + 0x08, v); }
    void setVobuStartPtm(u32 v) { writeBE32(p_ + 0x0C, v); }
    void setVobuEndPtm(u32 v) { writeBE32(p_ + 0x10, v); }
    void setVobuSeEndPtm(u32 v) { writeBE32(p_ + 0x14, v); }
    // C_ELTM (4 bytes at 0x18): BCD hours, minutes, seconds, frames.
    u8* cellElapsed() const { return p_ + 0x18; }
    u8* hlGiData() const { return p_ + 0x60; }
    u8* buttonColorData(unsigned i) const { return p_ + 0x76 + 8 * i; }
    u8* buttonData(unsigned i) const { return p_ + 0x8E + 18 * i; }

    const u8* nsmlAgli(unsigned i) const { return p_ + 0x3C + 4 * i; }
    const u8* hlGi() const { return p_ + 0x60; }
    const u8* buttonColor(unsigned i) const { return p_ + 0x76 + 8 * i; }
    const u8* button(unsigned i) const { return p_ + 0x8E + 18 * i; }
    const u8* buttonAdjacency(unsigned i) const { return button(i) + 6; }
    Command buttonCommand(unsigned i) const { return Command(button(i) + 10); }
    const u8* isrc(unsigned i) const { return p_ + 0x316 + 10 * i; }
};

// DSI packet data: the 1017 bytes behind the sub-stream id 0x01. DSI_GI at
// 0 (32 bytes), SML_PBI at 0x20, SML_AGLI at 0xB4, forty-two VOBU_SRI
// entries from 0xEA, then eight audio and thirty-two sub-picture
// synchronisation entries.
class Dsi : public View {
public:
    static constexpr int kSize = 1017;
    static constexpr int kVobuSriEntries = 42;
    Dsi() = default;
    explicit Dsi(const u8* p) : View(p) {}

    u32 nvPckScr() const { return readBE32(p_); }
    u32 nvPckLbn() const { return readBE32(p_ + 0x04); }
    u32 vobuEa() const { return readBE32(p_ + 0x08); }
    u32 firstRefEa() const { return readBE32(p_ + 0x0C); }
    u32 secondRefEa() const { return readBE32(p_ + 0x10); }
    u32 thirdRefEa() const { return readBE32(p_ + 0x14); }
    unsigned vobIdn() const { return readBE16(p_ + 0x18); }
    unsigned cellIdn() const { return p_[0x1B]; }
    // Bits 7-6 of the last C_ELTM byte, in place (0x40 25 fps, 0xC0 30 fps).
    unsigned cellElapsedFrameRate() const { return p_[0x1F] & 0xC0u; }
    void setNvPckScr(u32 v) { writeBE32(p_, v); }
    void setNvPckLbn(u32 v) { writeBE32(p_ + 0x04, v); }
    void setVobuEa(u32 v) { writeBE32(p_ + 0x08, v); }
    void setFirstRefEa(u32 v) { writeBE32(p_ + 0x0C, v); }
    void setSecondRefEa(u32 v) { writeBE32(p_ + 0x10, v); }
    void setThirdRefEa(u32 v) { writeBE32(p_ + 0x14, v); }
    void setVobIdn(unsigned v) { writeBE16(p_ + 0x18, v); }
    void setCellIdn(unsigned v) { p_[0x1B] = u8(v); }
    // C_ELTM (4 bytes at 0x1C), as in the PCI.
    u8* cellElapsed() const { return p_ + 0x1C; }
    // SML_PBI VOB_V_S_PTM and VOB_V_E_PTM.
    u32 vobVideoStartPtm() const { return readBE32(p_ + 0x20 + 12); }
    u32 vobVideoEndPtm() const { return readBE32(p_ + 0x20 + 16); }
    void setVobVideoStartPtm(u32 v) { writeBE32(p_ + 0x20 + 12, v); }
    void setVobVideoEndPtm(u32 v) { writeBE32(p_ + 0x20 + 16, v); }
    // A whole VOBU_SRI entry, flags included.
    void setVobuSri(unsigned i, u32 v) { writeBE32(p_ + 0xEA + 4 * i, v); }
    void setAudioSync(unsigned i, unsigned v) { writeBE16(p_ + 0x192 + 2 * i, v); }
    void setSubpictureSync(unsigned i, u32 v) { writeBE32(p_ + 0x1A2 + 4 * i, v); }

    const u8* smlPbi() const { return p_ + 0x20; }
    const u8* smlAgli() const { return p_ + 0xB4; }
    VobuSriEntry vobuSri(unsigned i) const { return VobuSriEntry(p_ + 0xEA + 4 * i); }
    const u8* audioSync(unsigned i) const { return p_ + 0x192 + 2 * i; }
    const u8* subpictureSync(unsigned i) const { return p_ + 0x1A2 + 4 * i; }
};

}  // namespace ifo

// The PCI and DSI fields of one navigation pack, as fourteen words (words 8
// and 9 are not filled).
struct NavInfo {
    u32 nvPckLbn = 0;       // 0 PCI NV_PCK_LBN
    u32 vobuStartPtm = 0;   // 1 PCI VOBU_S_PTM
    u32 vobuEndPtm = 0;     // 2 PCI VOBU_E_PTM
    u32 vobuSeEndPtm = 0;   // 3 PCI VOBU_SE_E_PTM
    u32 vobuEa = 0;         // 4 DSI VOBU_EA
    u32 vobIdn = 0;         // 5 DSI VOBU_VOB_IDN
    u32 cellIdn = 0;        // 6 DSI VOBU_C_IDN
    u32 cellFrameRate = 0;  // 7 DSI C_ELTM frame-rate bits
    u32 unused8 = 0;
    u32 unused9 = 0;
    u32 nvPckScr = 0;     // 10 DSI NV_PCK_SCR
    u32 firstRefEa = 0;   // 11 DSI VOBU_1STREF_EA
    u32 secondRefEa = 0;  // 12 DSI VOBU_2NDREF_EA
    u32 thirdRefEa = 0;   // 13 DSI VOBU_3RDREF_EA
};

enum PackType : unsigned {
    PACK_OTHER = 0,
    PACK_NAVIGATION = 1,
    PACK_VIDEO = 2,
    PACK_AUDIO = 3,  // MPEG audio or AC-3
    PACK_SUBPICTURE = 4
};

constexpr int kPackSize = 2048;

// Pack information word: bits 7-0 the pack type, bits 19-8 the payload's
// offset from the pack start, bits 31-20 the payload length.
inline unsigned packInfoType(u32 word)
{
    return word & 0xFFu;
}
inline unsigned packInfoOffset(u32 word)
{
    return (word >> 8) & 0xFFFu;
}
inline unsigned packInfoLength(u32 word)
{
    return word >> 20;
}

// Fills the PCI words from pci and the DSI words from dsi; the words of an
// unbound view become 0.
void readNavInfo(const ifo::Pci& pci, const ifo::Dsi& dsi, NavInfo& info);

// Binds the PCI and DSI views of a navigation pack. 0 when the first packet
// is not private stream 2 (or its PCI does not fit in the pack); 1 with
// only the PCI bound when the second packet is not a private stream 2
// packet that holds a DSI; 1 with both bound otherwise.
int bindNavPack(const u8* pack, ifo::Pci& pci, ifo::Dsi& dsi);

// Classifies a 2048-byte pack: sets the type byte of the word (its other
// bits keep what the caller put there until the payload of a packet with
// the MPEG-2 extension is stored in them) and, for a navigation pack,
// fills nav (DSI words 0 when the pack holds no DSI). Returns the type.
unsigned classifyPack(const u8* pack, u32& word, NavInfo& nav);

}  // namespace qorv
