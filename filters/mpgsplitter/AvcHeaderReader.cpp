// H.264 parameter sets in an Annex B window, and the media types of the
// sub-picture and subtitle streams (which need no parsing).
#include "MpegHeaderReader.h"

#include "SplitterMediaType.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMpeg2InfoHeader = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
// The most offsets a picture-order cycle can list.
constexpr ULONGLONG kMaxRefFramesInPocCycle = 255;

}  // namespace

// Reads the part of a sequence parameter set that gives the picture size
// (the reader stands behind the NAL header byte). False when a count read
// from it is out of range.
static bool ParseSps(BufferedInputReader& r, AvcHeader& h)
{
    const BYTE profile = static_cast<BYTE>(r.ReadBits(8));
    r.ReadBits(8);  // constraint flags
    const BYTE level = static_cast<BYTE>(r.ReadBits(8));
    r.ReadUnsignedExpGolomb();  // seq_parameter_set_id
    if (profile >= 100) {
        if (r.ReadUnsignedExpGolomb() == 3)
            r.ReadBits(1);          // separate_colour_plane_flag
        r.ReadUnsignedExpGolomb();  // bit_depth_luma_minus8
        r.ReadUnsignedExpGolomb();  // bit_depth_chroma_minus8
        r.ReadBits(1);              // qpprime_y_zero_transform_bypass_flag
        if (r.ReadBits(1)) {        // seq_scaling_matrix_present_flag
            for (int list = 0; list < 8; ++list) {
                if (!r.ReadBits(1))
                    continue;
                const int entries = list < 6 ? 16 : 64;
                int next = 8;
                for (int j = 0; j < entries; ++j) {
                    next = (next + static_cast<int>(r.ReadSignedExpGolomb())) & 0xFF;
                    if (next == 0)
                        break;
                }
            }
        }
    }
    r.ReadUnsignedExpGolomb();  // log2_max_frame_num_minus4
    const ULONGLONG pocType = r.ReadUnsignedExpGolomb();
    if (pocType == 0) {
        r.ReadUnsignedExpGolomb();  // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        r.ReadBits(1);            // delta_pic_order_always_zero_flag
        r.ReadSignedExpGolomb();  // offset_for_non_ref_pic
        r.ReadSignedExpGolomb();  // offset_for_top_to_bottom_field
        const ULONGLONG cycle = r.ReadUnsignedExpGolomb();
        if (cycle > kMaxRefFramesInPocCycle)
            return false;
        for (ULONGLONG i = 0; i < cycle; ++i)
            r.ReadSignedExpGolomb();
    }
    r.ReadUnsignedExpGolomb();  // num_ref_frames
    r.ReadBits(1);              // gaps_in_frame_num_value_allowed_flag
    const ULONGLONG widthMbs = r.ReadUnsignedExpGolomb() + 1;
    const ULONGLONG heightUnits = r.ReadUnsignedExpGolomb() + 1;
    const ULONGLONG frameMbsOnly = r.ReadBits(1);
    // A size beyond any level's limits means a damaged set.
    if (widthMbs > 0x10000 || heightUnits > 0x10000)
        return false;
    h.profile = profile;
    h.level = level;
    h.width = static_cast<int>(widthMbs * 16);
    h.height = static_cast<int>(heightUnits * (2 - frameMbsOnly) * 16);
    return true;
}

bool MpegHeaderReader::ReadAvcHeader(AvcHeader& h, int limit, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    const LONGLONG end = GetPosition() + limit + 4;
    // 4 for 00 00 00 01, 3 for 00 00 01, else 0.
    auto startCode = [this]() { return ReadBits(32, true) == 1 ? 4 : ReadBits(24, true) == 1 ? 3 : 0; };
    if (GetPosition() >= end || startCode() != 4)
        return false;

    // Parameter sets are taken only behind four-byte start codes (the
    // three-byte ones of MPEG-2 slices 0x67 and 0x68 never pass for them),
    // and each runs to the next start code of either length, so that a
    // following SEI with a three-byte code does not become part of it. The
    // first complete copy of each goes into the format block.
    LONGLONG spsPos = -1, spsSize = 0, ppsPos = -1, ppsSize = 0;
    for (;;) {
        const LONGLONG p = GetPosition();
        const int codeLength = startCode();
        ReadBits(8 * codeLength);
        const BYTE nal = static_cast<BYTE>(ReadBits(8));
        if (spsPos >= 0 && spsSize == 0)
            spsSize = p - spsPos;
        else if (ppsPos >= 0 && ppsSize == 0)
            ppsSize = p - ppsPos;

        if (codeLength == 4 && (nal & 0x9F) == 7 && (nal & 0x60) != 0) {
            AvcHeader parsed = h;
            if (ParseSps(*this, parsed)) {
                h = parsed;
                if (spsPos < 0)
                    spsPos = p;
            }
        } else if (codeLength == 4 && (nal & 0x9F) == 8 && (nal & 0x60) != 0) {
            if (ppsPos < 0)
                ppsPos = p;
        }

        AlignToByte();
        while (GetPosition() < end && GetLength() - GetPosition() > 0 && startCode() == 0)
            ReadBits(8);
        if (GetPosition() >= end || GetLength() - GetPosition() <= 0 || startCode() == 0)
            break;
    }
    if (spsPos < 0 || spsSize == 0 || ppsPos < 0 || ppsSize == 0)
        return false;
    if (!mediaType)
        return true;

    // Each unit is stored behind a 16-bit length; a longer one cannot be.
    const LONGLONG spsUnit = spsSize - 4, ppsUnit = ppsSize - 4;
    if (spsUnit > 0xFFFF || ppsUnit > 0xFFFF)
        return false;
    const size_t blockLength = kMpeg2InfoHeader + static_cast<size_t>(spsUnit + 2 + ppsUnit + 2);
    BYTE* block = static_cast<BYTE*>(std::calloc(1, blockLength));
    if (!block) {
        m_allocationFailed = true;
        return false;
    }
    MPEG2VIDEOINFO* info = reinterpret_cast<MPEG2VIDEOINFO*>(block);
    info->hdr.dwPictAspectRatioX = static_cast<DWORD>(h.width);
    info->hdr.dwPictAspectRatioY = static_cast<DWORD>(h.height);
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = h.width;
    info->hdr.bmiHeader.biHeight = h.height;
    info->hdr.bmiHeader.biCompression = 0x31435641;  // "AVC1"
    info->dwProfile = h.profile;
    info->dwLevel = h.level;
    info->dwFlags = 4;  // the byte length of the NAL size prefixes
    info->cbSequenceHeader = static_cast<DWORD>(spsUnit + 2 + ppsUnit + 2);

    BYTE* out = block + kMpeg2InfoHeader;
    bool ok = true;
    const LONGLONG units[2][2] = {{spsPos, spsUnit}, {ppsPos, ppsUnit}};
    for (const auto& unit : units) {
        out[0] = static_cast<BYTE>(unit[1] >> 8);
        out[1] = static_cast<BYTE>(unit[1]);
        Seek(unit[0] + 4);
        if (ReadBytes(out + 2, unit[1]) != S_OK)
            ok = false;
        out += 2 + unit[1];
    }
    if (ok)
        ok = SetMediaType(mediaType, MEDIATYPE_Video, MEDIASUBTYPE_AVC1, FORMAT_MPEG2Video, block,
                          static_cast<ULONG>(blockLength));
    std::free(block);
    return ok;
}

bool MpegHeaderReader::SetTypeOnly(SubpictureHeader& header, CMediaType* mediaType, const GUID& major,
                                   const GUID& subtype)
{
    header = SubpictureHeader();
    if (mediaType)
        SetMediaType(mediaType, major, subtype, FORMAT_None, nullptr, 0);
    return true;
}

bool MpegHeaderReader::ReadDvdSubpictureHeader(SubpictureHeader& header, CMediaType* mediaType)
{
    return SetTypeOnly(header, mediaType, MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE);
}

bool MpegHeaderReader::ReadCvdSubpictureHeader(SubpictureHeader& header, CMediaType* mediaType)
{
    return SetTypeOnly(header, mediaType, MEDIATYPE_Video, MEDIASUBTYPE_CVD_SUBPICTURE);
}

bool MpegHeaderReader::ReadSvcdSubpictureHeader(SubpictureHeader& header, CMediaType* mediaType)
{
    return SetTypeOnly(header, mediaType, MEDIATYPE_Video, MEDIASUBTYPE_SVCD_SUBPICTURE);
}

bool MpegHeaderReader::ReadFf90SubtitleHeader(SubpictureHeader& header, CMediaType* mediaType)
{
    return SetTypeOnly(header, mediaType, MEDIATYPE_Subtitle, MEDIASUBTYPE_FF90_SUBTITLE);
}
