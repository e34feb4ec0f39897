/*
 * Prints the fields of MPEG header views as single lines of text for diagnostics. Views with a
 * sync pattern are tested first, and a mismatch ends in nosync() before the other fields are read.
 * Printers that set a number base hold a FormatGuard, whose destructor puts the caller's flags
 * back once the whole line is written.
 */
#include "HeaderText.h"

namespace qorv {

namespace {

// Restores the stream's format flags when a printer is done.
class FormatGuard {
public:
    // Must be constructed before the first std::hex or std::dec, since it saves the flags as they
    // are at this moment. Width, fill and precision are not covered.
    explicit FormatGuard(std::ostream& os) : os_(os), flags_(os.flags()) {}
    ~FormatGuard() { os_.flags(flags_); }

private:
    std::ostream& os_;
    std::ios::fmtflags flags_;
};

// Writes text only and changes no flags, so callers can return through it before they create a
// guard.
std::ostream& nosync(std::ostream& os, const char* name)
{
    return os << "nosync( " << name << " )";
}

}  // namespace

namespace prs {

std::ostream& operator<<(std::ostream& os, const PackHeader& h)
{
    if (!h.isSync())
        return nosync(os, "prs::PackHeader");
    FormatGuard g(os);
    const Timestamp scr = h.scr();
    return os << std::dec << "scr:" << scr.high() << '|' << scr.low() << " ext:" << h.scrExtension()
              << " muxrate:" << h.muxRate() << " stLength " << h.stuffingLength();
}

std::ostream& operator<<(std::ostream& os, const SystemHeader& h)
{
    if (!h.isSync())
        return nosync(os, "prs::SystemHeader");
    FormatGuard g(os);
    os << std::dec << "len:" << h.headerLength() << " rb:" << h.rateBound() << " ab:" << h.audioBound();
    if (h.fixedFlag())
        os << " fixed";
    if (h.cspsFlag())
        os << " csps";
    if (h.audioLock())
        os << " alk";
    if (h.videoLock())
        os << " vlk";
    // The video bound is written after the lock flags, so it separates them from the rate
    // restriction flag.
    os << " vb:" << h.videoBound();
    if (h.rateRestriction())
        os << " rrst";
    return os;
}

}  // namespace prs

namespace pes {

std::ostream& operator<<(std::ostream& os, const PSTDBuffer& e)
{
    if (!e.isSync())
        return nosync(os, "pes::PSTDBuffer");
    FormatGuard g(os);
    // The stream id is hexadecimal without a prefix and the size decimal. With default flags, id
    // 0xE0, scale 1 and size 232 give "e0 scale 232"; with scale 0 the word is left out.
    os << std::hex << e.streamId() << (e.boundScale() ? " scale " : " ") << std::dec << e.sizeBound();
    return os;
}

std::ostream& operator<<(std::ostream& os, const Header& h)
{
    if (!h.isSync())
        return nosync(os, "pes::Header");
    FormatGuard g(os);
    return os << "0x" << std::hex << h.streamId() << ' ' << std::dec << h.packetLength();
}

std::ostream& operator<<(std::ostream& os, const StreamHeader& h)
{
    if (!h.isSync())
        return nosync(os, "pes::StreamHeader");
    FormatGuard g(os);
    os << std::dec;
    // The scrambling value is printed shifted left by four, so 2 appears as "scr32".
    if (h.scramblingControl())
        os << "scr" << (h.scramblingControl() << 4);
    static const char* const kFirst[4] = {" PRI", " ALI", " CPY", " ORI"};
    static const char* const kSecond[8] = {" PTS", " DTS", " ESCR", " ESRT", " TM", " CINF", " CRC", " EXT"};
    const u8* p = h.data();
    // The four low bits of the first byte are tested from 0x08 down to 0x01, in the order of
    // kFirst.
    for (int i = 0; i < 4; ++i)
        if (p[0] & (0x08 >> i))
            os << kFirst[i];
    // The second byte is tested from its top bit down. The header bytes 81 80 05 print as " ORI
    // PTS 5".
    for (int i = 0; i < 8; ++i)
        if (p[1] & (0x80 >> i))
            os << kSecond[i];
    return os << ' ' << h.headerDataLength();
}

std::ostream& operator<<(std::ostream& os, SubstreamClass kind)
{
    static const char* const kNames[10] = {"PCI", "DSI",  "RDI", "SubPicture", "AC3",
                                           "DTS", "SDDS", "PCM", "FREE",       "UNDEFINED"};
    // The table is indexed by the enum's numeric value, so its order must follow the enum. A value
    // outside 0 to 9 writes nothing.
    if (int(kind) >= 0 && int(kind) <= 9)
        os << kNames[int(kind)];
    return os;
}

std::ostream& operator<<(std::ostream& os, const SubstreamId& id)
{
    int kind = 0, number = 0;
    id.classify(kind, number);
    os << SubstreamClass(kind);
    // Number 0 leaves the bare class name, while number 1 of the AC-3 class gives "AC3 1". Only
    // this branch prints a number, so only it needs a guard.
    if (number != 0) {
        FormatGuard g(os);
        os << std::dec << ' ' << number;
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const LpcmHeader& h)
{
    // There is no sync test here: the fields are printed as they stand, and the two flags are
    // turned into 0 or 1.
    FormatGuard g(os);
    return os << std::dec << "numFrameHeaders " << h.numFrameHeaders() << ", fauPointer " << h.fauPointer()
              << ", emphasis " << (h.emphasis() ? 1 : 0) << ", mute " << (h.mute() ? 1 : 0) << ", frameNum "
              << h.frameNum() << ", quantWordLength " << h.quantWordLength() << ", frequency " << h.frequency()
              << ", numChannels " << h.numChannels() << ", dynamicRange " << h.dynamicRange();
}

std::ostream& operator<<(std::ostream& os, const Ac3Header& h)
{
    FormatGuard g(os);
    return os << std::dec << "numFrameHeaders " << h.numFrameHeaders() << ", fauPointer " << h.fauPointer();
}

}  // namespace pes

namespace aes {

std::ostream& operator<<(std::ostream& os, const Header& h)
{
    if (!h.isSync())
        return nosync(os, "aes::Header");
    FormatGuard g(os);
    // The layer bits run backwards, so 4 minus the field gives the layer number: 3 prints as 1,
    // and the reserved 0 prints as 4. A bit rate of -1 or 0 and a frequency of 1 are the view's
    // markers for unusable indexes.
    return os << std::dec << "id " << h.id() << ", layer " << (4 - h.layer()) << ", prot " << h.protection()
              << ", brate " << h.bitRate() << ", freq " << h.sampleRate() << ", pad " << h.padding() << ", mode "
              << h.mode() << ", modeext " << h.modeExtension() << ", emph " << h.emphasis();
}

}  // namespace aes

namespace ves {

std::ostream& operator<<(std::ostream& os, const SequenceHeader& h)
{
    if (!h.isSync())
        return nosync(os, "ves::SequenceHeader");
    FormatGuard g(os);
    // Rates are raw fields: "frate" is the frame rate code, and "brate" counts units of 400 bit/s,
    // so 15000 means 6 Mbit/s. A set constrained bit prints as 4 because of the shift.
    return os << std::dec << "hsize = " << h.horizontalSize() << ", vsize = " << h.verticalSize()
              << ", aratio = " << h.aspectRatio() << ", frate = " << h.frameRateCode()
              << ", brate = " << h.bitRateValue() << ", mark = " << h.marker() << ", vbv = " << h.vbvBufferSize()
              << ", conpar = " << (h.constrained() << 2) << ", iqmat = " << h.loadIntraMatrix()
              << ", xbit = " << h.lastBit();
}

std::ostream& operator<<(std::ostream& os, const PictureHeader& h)
{
    if (!h.isSync())
        return nosync(os, "ves::PictureHeader");
    FormatGuard g(os);
    return os << std::dec << "tempref = " << h.temporalReference() << " ctype" << h.codingType() << " vbv"
              << h.vbvDelay();
}

}  // namespace ves
}  // namespace qorv
