// The header parsers of the engine (ISO/IEC 13818-2 6.2 and ISO/IEC
// 11172-2) and the steps that finish a sequence and a picture.
#include <string.h>

#include <numeric>

#include "mpegcore/StartCodes.h"
#include "mpegcore/VideoSequence.h"

#include "DebugTrace.h"
#include "Mpeg2DecoderCore.h"
#include "ScanTables.h"
#include "mpegcore/VlcTables.h"

namespace {

// Reads a header chunk bit by bit; reading past its end gives zeros and
// marks the header as cut short.
class HeaderBits {
public:
    HeaderBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Bits come most significant first: with bit_ at 3 the next one is bit 4 of byte 0. The
    // position moves on past the end as well, so a caller can read all its fields and ask
    // Overrun() once afterwards.
    uint32_t Get(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = bit_ >> 3;
            uint32_t b = 0;
            if (byte < size_)
                b = (data_[byte] >> (7 - (bit_ & 7))) & 1;
            else
                overrun_ = true;
            ++bit_;
            v = (v << 1) | b;
        }
        return v;
    }
    int32_t GetSigned(int n)
    {
        const uint32_t v = Get(n);
        // The left shift brings the field's sign bit to bit 31 and the right shift copies it back
        // down: for n = 16, 0xFFF0 becomes 0xFFF00000 and then -16. n must be 1 to 32, since a
        // shift by 32 is undefined.
        return (int32_t)(v << (32 - n)) >> (32 - n);
    }
    bool Overrun() const { return overrun_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t bit_ = 0;
    bool overrun_ = false;
};

// Values of matrix i of the stream go where the inverse DCT reads
// coefficient i of the zigzag scan.
void ReadMatrix(HeaderBits& bits, uint8_t matrix[64])
{
    for (int i = 0; i < 64; ++i)
        matrix[ZigzagScan[i]] = (uint8_t)bits.Get(8);
}

// Code 0, which ParsePictureHeader passes for pictures that carry no motion codes, gives 0 like
// code 1, so the result is never negative.
int FCodeMinus1(uint32_t fCode)
{
    return fCode == 0 ? 0 : (int)fCode - 1;
}

// Compares finished sequences, where pixelWidth and pixelHeight are a reduced ratio and no longer
// the aspect code. The colour description is not compared, so a change there alone still counts as
// a repeat.
bool SameSequence(const SequenceInfo& a, const SequenceInfo& b)
{
    return a.width == b.width && a.height == b.height && a.chromaWidth == b.chromaWidth &&
           a.chromaHeight == b.chromaHeight && a.byteRate == b.byteRate && a.vbvBufferSize == b.vbvBufferSize &&
           a.flags == b.flags && a.pictureWidth == b.pictureWidth && a.pictureHeight == b.pictureHeight &&
           a.displayWidth == b.displayWidth && a.displayHeight == b.displayHeight && a.pixelWidth == b.pixelWidth &&
           a.pixelHeight == b.pixelHeight && a.framePeriod == b.framePeriod && a.profileLevel == b.profileLevel;
}

// The values are the 4-bit ids of the stream and also bit positions in extensionMask_, which holds
// the extensions legal at the moment.
enum ExtensionId {
    ExtSequence = 1,
    ExtSequenceDisplay = 2,
    ExtQuantMatrix = 3,
    ExtCopyright = 4,
    ExtPictureDisplay = 7,
    ExtPictureCoding = 8,
};

}  // namespace

// The result is 0 for a header that was taken or passed over and 1 for one that is refused or has
// an unknown code.
int Mpeg2DecoderCore::ParseHeader(int code, const uint8_t* data, size_t size)
{
    switch (code) {
    case mpegcore::kPictureStartCode:
        return ParsePictureHeader(data, size);
    case mpegcore::kExtensionStartCode:
        return ParseExtension(data, size);
    case mpegcore::kUserDataCode:
        return 0;  // user data, not interpreted
    case mpegcore::kSequenceHeaderCode:
        return ParseSequenceHeader(data, size);
    case mpegcore::kGroupStartCode:
        return ParseGopHeader(data, size);
    default:
        return 1;
    }
}

int Mpeg2DecoderCore::ParseSequenceHeader(const uint8_t* data, size_t size)
{
    // Shorter than its fixed fields, the header would be cut short below.
    if (size < 8)
        return 1;
    namespace seq = mpegcore::seq;
    const uint32_t width = seq::horizontalSize(data), height = seq::verticalSize(data);
    const uint32_t aspect = seq::aspectRatio(data), frameRate = seq::frameRateCode(data);
    const uint32_t bitRate = seq::bitRateValue(data);
    const uint32_t marker = seq::marker(data);
    const uint32_t vbv = seq::vbvBufferSize(data);
    const uint32_t constrained = seq::constrained(data);
    if (!marker || width == 0 || height == 0)
        return 1;
    // The fixed fields take 62 bits (12 + 12 + 4 + 4 + 18 + 1 + 10 + 1), skipped here in two reads
    // because Get returns at most 32 bits. The flag for an intra matrix is the next bit.
    HeaderBits bits(data, size);
    bits.Get(31);
    bits.Get(31);
    // Both matrices are built in local arrays, so a header that ends inside one is refused with
    // the engine's matrices untouched.
    uint8_t intra[64], nonIntra[64];
    if (bits.Get(1))
        ReadMatrix(bits, intra);
    else
        for (int i = 0; i < 64; ++i)
            intra[ZigzagScan[i]] = DefaultIntraMatrixZigzag[i];
    if (bits.Get(1))
        ReadMatrix(bits, nonIntra);
    else
        memset(nonIntra, 16, 64);
    if (bits.Overrun())
        return 1;

    // Nothing can be refused from here on. The values collect in newSequence_, and sequence_ stays
    // as it is until FinishSequence compares the two.
    SequenceInfo& s = newSequence_;
    memset(&s, 0, sizeof(s));
    s.pictureWidth = s.displayWidth = width;
    s.pictureHeight = s.displayHeight = height;
    // Coded sizes are whole macroblocks: a height of 1080 becomes 1088, while pictureHeight keeps
    // 1080.
    s.width = (width + 15) & ~15u;
    s.height = (height + 15) & ~15u;
    // Only 4:2:0 is accepted, so MPEG-1 and MPEG-2 alike start with its sizes.
    s.chromaWidth = s.width / 2;
    s.chromaHeight = s.height / 2;
    s.flags = 0xA4u | (constrained ? (uint32_t)SequenceConstrained : 0u);
    s.pixelWidth = aspect;  // a code until the sequence is finished
    s.framePeriod = mpegcore::framePeriod27MHz(frameRate);
    s.byteRate = bitRate;
    // The field counts units of 2048 bytes, so 112 gives 229376. The sequence extension adds its
    // bits above these ten, hence its shift of 21.
    s.vbvBufferSize = vbv << 11;
    s.profileLevel = 0x80;
    parsedChromaFormat_ = 1;
    memcpy(intraMatrix_, intra, 64);
    memcpy(nonIntraMatrix_, nonIntra, 64);
    matricesLoaded_[0] = matricesLoaded_[1] = true;
    // The sequence extension alone is legal next. When none follows, the stream is finished as
    // MPEG-1 with the values set here.
    extensionMask_ = 1u << ExtSequence;
    state_ = StateSequence;
    displayOffset_[0] = displayOffset_[1] = 0;
    ResetDisplay();
    return 0;
}

int Mpeg2DecoderCore::ParseExtension(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The id is four bits wide, so the shift below stays within 0 to 15.
    const int id = data[0] >> 4;
    // An extension that is not legal here is passed over.
    if (!(extensionMask_ & (1u << id)))
        return 0;
    // The bit is cleared before parsing, so a second extension of the same kind is passed over
    // even when the first was refused.
    extensionMask_ &= ~(1u << id);
    switch (id) {
    case ExtSequence:
        return ParseSequenceExtension(data, size);
    case ExtSequenceDisplay:
        return ParseSequenceDisplayExtension(data, size);
    case ExtQuantMatrix:
        return ParseQuantMatrixExtension(data, size);
    case ExtCopyright:
        return 0;
    case ExtPictureDisplay:
        return ParsePictureDisplayExtension(data, size);
    case ExtPictureCoding:
        return ParsePictureCodingExtension(data, size);
    default:
        return 0;
    }
}

int Mpeg2DecoderCore::ParseSequenceExtension(const uint8_t* data, size_t size)
{
    HeaderBits bits(data, size);
    bits.Get(4);
    const uint32_t profileLevel = bits.Get(8);
    const uint32_t progressive = bits.Get(1);
    const uint32_t chroma = bits.Get(2);
    const uint32_t hExt = bits.Get(2), vExt = bits.Get(2);
    const uint32_t rateExt = bits.Get(12);
    const uint32_t marker = bits.Get(1);
    const uint32_t vbvExt = bits.Get(8);
    const uint32_t lowDelay = bits.Get(1);
    const uint32_t rateN = bits.Get(2), rateD = bits.Get(5);
    // All fields are read and checked before newSequence_ changes, so a refused extension leaves
    // the values of the sequence header as they were.
    if (!marker || chroma == 0 || bits.Overrun())
        return 1;
    if (chroma != 1) {
        // The frame stores and the slice decoder hold 4:2:0 pictures only.
        DbgLog((LOG_ERROR, 1, "Sequence extension: chroma format %u not supported", chroma));
        return 1;
    }
    SequenceInfo& s = newSequence_;
    s.flags |= SequenceMpeg2;
    s.profileLevel = (uint8_t)profileLevel;
    // The header gave the low 12 bits of each size and these two go on top: 904 with an extension
    // of 1 becomes 4096 + 904 = 5000.
    s.pictureWidth |= hExt << 12;
    s.pictureHeight |= vExt << 12;
    s.displayWidth = s.pictureWidth;
    s.displayHeight = s.pictureHeight;
    s.width = (s.pictureWidth + 15) & ~15u;
    s.height = (s.pictureHeight + 15) & ~15u;
    // An interlaced frame needs whole macroblock rows in each of its fields, so its height is a
    // multiple of 32: 720 becomes 736 here, where the progressive rounding keeps 720.
    if (!progressive) {
        s.flags &= ~(uint32_t)SequenceProgressive;
        s.height = (s.pictureHeight + 31) & ~31u;
    }
    parsedChromaFormat_ = (int)chroma;
    if (lowDelay)
        s.flags |= SequenceLowDelay;
    s.chromaWidth = s.width / 2;
    s.chromaHeight = s.height / 2;
    // The header holds the low 18 bits of the rate. Both parts are still in stream units, which
    // FinishSequence converts.
    s.byteRate |= rateExt << 18;
    s.vbvBufferSize |= vbvExt << 21;
    // The extension multiplies the frame rate by (rateN + 1) / (rateD + 1), so the period takes
    // the inverse: 1080000 with rateN 1 and rateD 0 becomes 540000. Multiplying first loses no
    // more than the final fraction.
    s.framePeriod = (uint32_t)((uint64_t)s.framePeriod * (rateD + 1) / (rateN + 1));
    extensionMask_ = 1u << ExtSequenceDisplay;
    return 0;
}

int Mpeg2DecoderCore::ParseSequenceDisplayExtension(const uint8_t* data, size_t size)
{
    HeaderBits bits(data, size);
    bits.Get(4);
    bits.Get(3);  // video_format, not taken
    SequenceInfo& s = newSequence_;
    // Without a colour description the present values are written back unchanged.
    uint8_t primaries = s.colourPrimaries, transfer = s.transferCharacteristics, matrix = s.matrixCoefficients;
    if (bits.Get(1)) {
        primaries = (uint8_t)bits.Get(8);
        transfer = (uint8_t)bits.Get(8);
        matrix = (uint8_t)bits.Get(8);
    }
    const uint32_t width = bits.Get(14);
    const uint32_t marker = bits.Get(1);
    const uint32_t height = bits.Get(14);
    if (!marker || bits.Overrun())
        return 1;
    s.colourPrimaries = primaries;
    s.transferCharacteristics = transfer;
    s.matrixCoefficients = matrix;
    // These sizes replace the picture size as the basis of the pixel shape, which FinishSequence
    // derives for aspect codes 2 to 4. It must therefore run after this extension.
    s.displayWidth = width;
    s.displayHeight = height;
    return 0;
}

int Mpeg2DecoderCore::ParseQuantMatrixExtension(const uint8_t* data, size_t size)
{
    HeaderBits bits(data, size);
    bits.Get(4);
    uint8_t intra[64], nonIntra[64];
    const bool loadIntra = bits.Get(1) != 0;
    if (loadIntra)
        ReadMatrix(bits, intra);
    const bool loadNonIntra = bits.Get(1) != 0;
    if (loadNonIntra)
        ReadMatrix(bits, nonIntra);
    // A matrix cut short is not loaded; the extension is never refused.
    if (bits.Overrun())
        return 0;
    if (loadIntra) {
        memcpy(intraMatrix_, intra, 64);
        // The flag tells LoadMatrices to copy this matrix to the slice decoder when the picture is
        // finished; a matrix without its flag stays as the decoder has it.
        matricesLoaded_[0] = true;
    }
    if (loadNonIntra) {
        memcpy(nonIntraMatrix_, nonIntra, 64);
        matricesLoaded_[1] = true;
    }
    return 0;
}

int Mpeg2DecoderCore::ParsePictureDisplayExtension(const uint8_t* data, size_t size)
{
    HeaderBits bits(data, size);
    bits.Get(4);
    PictureInfo& slot = *currentSlot_;
    // The number of offsets in the stream follows from fieldCount, so the picture coding extension
    // must come first; extensionMask_ sees to that. In a progressive sequence an offset covers two
    // fields, so 2, 4 or 6 fields mean 1, 2 or 3 offsets.
    uint32_t count = slot.fieldCount;
    if (sequence_.flags & SequenceProgressive)
        count /= 2;
    // A single field halved above gives 0, and count - 1 is used as an index below.
    if (count < 1)
        count = 1;
    if (count > 3)
        count = 3;
    // The offsets are gathered locally, so a missing marker bit or a short chunk returns before
    // the slot is changed.
    int32_t offsets[3][2];
    for (uint32_t i = 0; i < count; ++i) {
        offsets[i][0] = bits.GetSigned(16);
        const uint32_t m1 = bits.Get(1);
        offsets[i][1] = bits.GetSigned(16);
        const uint32_t m2 = bits.Get(1);
        if (!m1 || !m2 || bits.Overrun())
            return 1;
    }
    // Entries beyond the count repeat the last offset: with two read, the third equals the second,
    // and all three are defined for whoever shows the picture.
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t k = i < count ? i : count - 1;
        slot.displayOffset[i][0] = offsets[k][0];
        slot.displayOffset[i][1] = offsets[k][1];
    }
    displayOffset_[0] = offsets[count - 1][0];
    displayOffset_[1] = offsets[count - 1][1];
    return 0;
}

int Mpeg2DecoderCore::ParsePictureCodingExtension(const uint8_t* data, size_t size)
{
    HeaderBits bits(data, size);
    bits.Get(4);
    // The first index is the direction, forward then backward, and the second the component,
    // horizontal then vertical. These codes replace the ones ParsePictureHeader set from its own
    // header.
    uint32_t fCode[2][2];
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            fCode[s][t] = bits.Get(4);
    const uint32_t dcPrecision = bits.Get(2);
    const uint32_t structure = bits.Get(2);
    const uint32_t topFirst = bits.Get(1), framePredFrameDct = bits.Get(1);
    const uint32_t concealment = bits.Get(1), qScaleType = bits.Get(1);
    const uint32_t intraVlc = bits.Get(1), alternateScan = bits.Get(1);
    const uint32_t repeatFirst = bits.Get(1);
    bits.Get(1);  // chroma_420_type
    const uint32_t progressiveFrame = bits.Get(1);
    const uint32_t composite = bits.Get(1);
    // The five fields are packed into 20 bits, the first lowest. Shifted by 12 further down, they
    // fill bits 12 to 31 of the slot's flags.
    uint32_t compositeBits = 0;
    if (composite) {
        compositeBits = bits.Get(1);         // v_axis
        compositeBits |= bits.Get(3) << 1;   // field_sequence
        compositeBits |= bits.Get(1) << 4;   // sub_carrier
        compositeBits |= bits.Get(7) << 5;   // burst_amplitude
        compositeBits |= bits.Get(8) << 12;  // sub_carrier_phase
    }
    if (structure == 0 || bits.Overrun())
        return 1;
    // A second field must be the other field of its frame.
    if (state_ == StatePictureSecondField && (structure == StructureFrame || (int)structure == firstFieldStructure_))
        return 1;
    // Kept from the first picture of a frame for the check above, which runs when its second field
    // arrives.
    if (state_ == StatePicture)
        firstFieldStructure_ = (int)structure;

    SlicePictureParameters& p = decoders_[0]->picture;
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            p.fCodeMinus1[s][t] = FCodeMinus1(fCode[s][t]);
    p.intraDcPrecision = (int)dcPrecision;
    p.pictureStructure = (int)structure;
    p.topFieldFirst = topFirst != 0;
    p.framePredFrameDct = framePredFrameDct != 0;
    p.concealmentMotionVectors = concealment != 0;
    p.qScaleType = qScaleType != 0;
    p.intraVlcFormat = intraVlc != 0;
    p.alternateScan = alternateScan != 0;

    PictureInfo& slot = *currentSlot_;
    if (structure == StructureTopField) {
        slot.fieldCount = 1;
        slot.flags |= PictureTopFieldFirst;
    } else if (structure == StructureBottomField) {
        slot.fieldCount = 1;
    } else if (sequence_.flags & SequenceProgressive) {
        // Fields are counted for display: a progressive frame shown once, twice or three times
        // counts 2, 4 or 6.
        slot.fieldCount = repeatFirst ? (topFirst ? 6 : 4) : 2;
    } else {
        // In an interlaced sequence the repeat adds one field, so a frame lasts three fields
        // instead of two.
        slot.fieldCount = repeatFirst ? 3 : 2;
        if (topFirst)
            slot.flags |= PictureTopFieldFirst;
    }
    if (repeatFirst)
        slot.flags |= PictureRepeatFirstField;
    if (progressiveFrame)
        slot.flags |= PictureProgressiveFrame;
    if (composite)
        slot.flags |= PictureCompositeDisplay | (compositeBits << 12);
    // These three become legal together, in any order and once each.
    extensionMask_ = (1u << ExtQuantMatrix) | (1u << ExtCopyright) | (1u << ExtPictureDisplay);
    return 0;
}

int Mpeg2DecoderCore::ParseGopHeader(const uint8_t* data, size_t size)
{
    // This runs before the checks, so it takes effect even when the header is then refused.
    ResetDisplay();
    HeaderBits bits(data, size);
    const uint32_t drop = bits.Get(1), hours = bits.Get(5), minutes = bits.Get(6);
    const uint32_t marker = bits.Get(1);
    const uint32_t seconds = bits.Get(6), pictures = bits.Get(6);
    const uint32_t closed = bits.Get(1), broken = bits.Get(1);
    if (!marker || bits.Overrun())
        return 1;
    gop_.hours = (uint8_t)hours;
    gop_.minutes = (uint8_t)minutes;
    gop_.seconds = (uint8_t)seconds;
    gop_.pictures = (uint8_t)pictures;
    gop_.flags = (uint8_t)((drop ? GopDropFrame : 0) | (broken ? GopBrokenLink : 0) | (closed ? GopClosed : 0));
    state_ = StateGop;
    return 0;
}

void Mpeg2DecoderCore::PictureBookkeeping(int codingType)
{
    SliceDecoder& d = *decoders_[0];
    // A second field shares the frame store and references of the first, so nothing turns here;
    // its slot is only added to the display if the picture is shown at once.
    if (state_ == StatePictureSecondField) {
        d.picture.secondField = true;
        if (lowDelay_ || codingType == CodingB)
            info_.displayPicture2 = currentSlot_;
        return;
    }
    d.picture.secondField = false;
    // previousCodingType_ still describes the picture before this one. If that was a reference,
    // its store becomes forward_, the newest reference, and the former one becomes backward_.
    // After a B picture both stay.
    if (previousCodingType_ != CodingB) {
        backward_ = forward_;
        forward_ = current_;
        current_ = nullptr;
    }
    ResetDisplay();
    if (codingType == CodingB || lowDelay_) {
        // A B picture, or any picture of a low-delay stream, is shown as soon as it is decoded;
        // other references wait for the next one.
        info_.displayPicture = currentSlot_;
    } else if (firstReference_) {
        firstReference_ = false;
    } else {
        // The reference before this one is shown now.
        const int other = ((int)(currentSlot_ - slots_) & 2) ^ 2;
        // References use the slot pairs 0/1 and 2/3, and flipping bit 1 finds the other pair: slot
        // 0 gives 2, slot 3 gives 0. A fieldCount of 1 means the frame came as two fields, the
        // second in the neighbouring slot.
        info_.displayPicture = &slots_[other];
        if (slots_[other].fieldCount == 1)
            info_.displayPicture2 = &slots_[other + 1];
        info_.displayFrame = forward_;
    }
    // At most two of the three stores hold references, so one is free. With references in stores 0
    // and 1, successive B pictures all go to store 2.
    for (int i = 0; i < 3; ++i)
        if (&stores_[i] != forward_ && &stores_[i] != backward_) {
            current_ = &stores_[i];
            break;
        }
    // This has to follow the loop, because current_ is null or belongs to the previous picture
    // until then.
    if (codingType == CodingB || lowDelay_)
        info_.displayFrame = current_;
}

int Mpeg2DecoderCore::ParsePictureHeader(const uint8_t* data, size_t size)
{
    if (!sequenceCurrent_)
        return 1;
    HeaderBits bits(data, size);
    const uint32_t temporalReference = bits.Get(10);
    const uint32_t codingType = bits.Get(3);
    bits.Get(16);  // vbv_delay
    uint32_t fullPel[2] = {0, 0}, fCode[2] = {0, 0};
    if (codingType == CodingP || codingType == CodingB) {
        // The backward pair is read in P pictures too and not used there.
        fullPel[0] = bits.Get(1);
        fCode[0] = bits.Get(3);
        fullPel[1] = bits.Get(1);
        fCode[1] = bits.Get(3);
    }
    if (!AllocateFrameStores()) {
        DbgLog((LOG_ERROR, 0, "Mpeg2DecoderCore: no memory for the frame stores"));
        return 1;
    }
    // The references turn and the display is chosen once the picture is
    // known to be decoded (at its first slice): a refused picture leaves them.
    pendingCodingType_ = (int)codingType;

    // Matrix and display extensions become legal only after the coding extension has been
    // accepted.
    extensionMask_ = 1u << ExtPictureCoding;
    PictureInfo& slot = *currentSlot_;
    slot.temporalReference = temporalReference;
    // The type is or-ed in, so the slot must arrive with these bits clear: a leftover 2 and a new
    // 1 would read as 3.
    slot.flags |= codingType;
    slot.fieldCount = 2;

    SlicePictureParameters& p = decoders_[0]->picture;
    p.codingType = (int)codingType;
    for (int s = 0; s < 2; ++s) {
        // This header has one code per direction, used for both components.
        p.fCodeMinus1[s][0] = p.fCodeMinus1[s][1] = FCodeMinus1(fCode[s]);
        p.fullPel[s] = fullPel[s] != 0;
    }
    // What a picture without coding extension (every MPEG-1 picture) uses.
    p.intraDcPrecision = 0;
    p.framePredFrameDct = true;
    p.qScaleType = false;
    p.concealmentMotionVectors = false;
    p.intraVlcFormat = false;
    p.alternateScan = false;
    p.pictureStructure = StructureFrame;
    // The sequence's matrices reached the slice decoder in FinishSequence. From here a flag is set
    // only by a matrix extension of this picture.
    matricesLoaded_[0] = matricesLoaded_[1] = false;
    return 0;
}

void Mpeg2DecoderCore::LoadMatrices()
{
    SliceSequenceParameters& q = decoders_[0]->sequence;
    if (matricesLoaded_[0])
        memcpy(q.intraMatrix, intraMatrix_, 64);
    if (matricesLoaded_[1])
        memcpy(q.nonIntraMatrix, nonIntraMatrix_, 64);
}

void Mpeg2DecoderCore::FinishSequence()
{
    SequenceInfo& s = newSequence_;
    const bool mpeg2 = (s.flags & SequenceMpeg2) != 0;
    // The stream counts in units of 400 bits per second, which is 50 bytes: 15000 becomes 750000
    // bytes per second.
    s.byteRate *= 50;
    if (!mpeg2 && s.byteRate == 50u * 0x3FFFF)
        s.byteRate = 0;  // variable rate

    const uint32_t code = s.pixelWidth;
    uint32_t pw = 0, ph = 0;
    // MPEG-2 codes 2 to 4 give the shape of the display, so the pixel shape is that ratio times
    // height over width. For 720x576 and code 2, 2304:2160 reduces to 16:15.
    if (mpeg2) {
        switch (code) {
        case 1:
            pw = ph = 1;
            break;
        case 2:
            pw = 4 * s.displayHeight;
            ph = 3 * s.displayWidth;
            break;
        case 3:
            pw = 16 * s.displayHeight;
            ph = 9 * s.displayWidth;
            break;
        case 4:
            pw = 221 * s.displayHeight;
            ph = 100 * s.displayWidth;
            break;
        default:
            break;
        }
    } else {
        switch (code) {
        case 0:
        case 15:
            break;
        case 1:
            pw = ph = 1;
            break;
        case 3:
            pw = 64;
            ph = 45;
            break;
        case 6:
            pw = 32;
            ph = 27;
            break;
        case 12:
            pw = 8;
            ph = 9;
            break;
        default:
            // The remaining MPEG-1 codes follow a linear formula for height over width: code 8
            // gives 2000:1875, which reduces to 16:15.
            pw = 2000;
            ph = 88 * code + 1171;
            break;
        }
    }
    // Unknown shapes stay 0:0; reducing them would divide by a greatest common divisor of 0.
    if (pw && ph) {
        const uint32_t g = std::gcd(pw, ph);
        pw /= g;
        ph /= g;
    }
    s.pixelWidth = pw;
    s.pixelHeight = ph;

    if (sequenceCurrent_) {
        // A changed bit rate alone is no change of sequence.
        sequence_.byteRate = s.byteRate;
        if (!SameSequence(sequence_, s)) {
            // The return leaves the old sequence_ in place, with only its rate updated, and sends
            // the engine to the reset step.
            next_ = StepSeekHeaderReset;
            state_ = StateInvalid;
            return;
        }
        state_ = StateSequenceRepeated;
    }
    sequence_ = s;
    sequenceCurrent_ = true;
    info_.sequence = &sequence_;
    lowDelay_ = (s.flags & SequenceLowDelay) != 0;

    LoadMatrices();
    SliceSequenceParameters& q = decoders_[0]->sequence;
    q.mpeg1 = !mpeg2;
    q.width = (int)s.width;
    q.height = (int)s.height;
    // Slice start codes number rows up to 175, and 175 * 16 is 2800; taller pictures carry extra
    // row bits in the slice header.
    q.verticalPositionExtension = s.pictureHeight > 2800;
    q.chromaFormat = parsedChromaFormat_;
    SliceRegion& r = decoders_[0]->region;
    // The region's far edges are only ever lowered here, to the coded size rather than the display
    // size.
    if (r.right > (int32_t)s.width)
        r.right = (int32_t)s.width;
    if (r.bottom > (int32_t)s.height)
        r.bottom = (int32_t)s.height;
}

void Mpeg2DecoderCore::FinishPicture()
{
    LoadMatrices();
    // The order matters: the bookkeeping needs the type of the previous picture, which the next
    // line overwrites.
    PictureBookkeeping(pendingCodingType_);
    previousCodingType_ = pendingCodingType_;
}
