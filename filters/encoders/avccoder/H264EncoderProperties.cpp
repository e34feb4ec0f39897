/*
 * Keeps the H.264 settings in two forms, the codec block m_block and the page values m_page, and
 * converts between them and the encoder's parameters. PageToBlock and BlockToPage move values
 * between page and block, while BlockToParams and ParamsToBlock move them between block and
 * encoder. A new profile or level also runs the presets, which rewrite the block before the page
 * is refreshed from it. The tables at the top tie row ids, page slots and list indexes together,
 * so they must change together.
 */
#include "H264EncoderProperties.h"

#include <cstddef>

namespace {

// The position in each array is the index stored in the page, so the order must match the choice
// strings of rows 100 and 101. kPageLevels must also stay ascending for LevelIndexOfIdc.
const int kProfileIdc[] = {66, 77, 88, 100, 110, 122, 144};
const int kPageLevels[] = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 50, 51};

// The last four fields are bit rates in kbps, picked by profile: base serves 66, 77 and 88, high
// serves 100, high10 serves 110, and high422 serves both 122 and 144.
struct LevelPreset {
    int level_idc, width, height, base, high, high10, high422;
};
// 8092 for level 2.0 in High 4:2:2/4:4:4 is what the program has always used.
const LevelPreset kPresets[] = {
    {10, 128, 96, 64, 80, 192, 256},
    {11, 176, 144, 192, 240, 576, 768},
    {12, 320, 240, 384, 480, 1152, 1536},
    {13, 352, 288, 768, 960, 2304, 3072},
    {20, 352, 288, 2048, 2560, 6144, 8092},
    {21, 352, 576, 4096, 5120, 12288, 16384},
    {22, 352, 576, 4096, 5120, 12288, 16384},
    {30, 720, 576, 10240, 12800, 30720, 40960},
    {31, 720, 576, 10240, 12800, 30720, 40960},
    {32, 720, 576, 10240, 12800, 30720, 40960},
    {40, 720, 576, 10240, 12800, 30720, 40960},
    {41, 720, 576, 10240, 12800, 30720, 40960},
    {42, 720, 576, 10240, 12800, 30720, 40960},
    {50, 720, 576, 10240, 12800, 30720, 40960},
    {51, 720, 576, 10240, 12800, 30720, 40960},
};

// For a choice row the upper limit is the number of entries less one: seven profiles give 0 to 6,
// twelve levels give 0 to 11. The level list has no 1.3, 4.1 or 4.2, though kPresets has rows for
// them. Page slot 7, the frame rate class, has no row here, which is why kPageOfId jumps from 6 to
// 8.
CodecPropertyDesc g_rows[] = {
    {100, 0, kCodecPropChoice, 0, 6, 1, 0, "Profile:", "Baseline|Main|Extended|High|High10|High422|High444", 1, 0},
    {101, 0, kCodecPropChoice, 0, 11, 11, 0, "Level:", "1.0|1.1|1.2|2.0|2.1|2.2|3.0|3.1|3.2|4.0|5.0|5.1", 1, 0},
    {102, 0, kCodecPropNumber, 16, 4096, 720, 0, "Output Width:", nullptr, 0, 0},
    {103, 0, kCodecPropNumber, 16, 2048, 576, 0, "Output Height:", nullptr, 0, 0},
    {104, 0, kCodecPropNumber, 1, 160, 1, 0, "Aspect Ratio Width:", nullptr, 0, 0},
    {105, 0, kCodecPropNumber, 1, 99, 1, 0, "Aspect Ratio Height:", nullptr, 0, 0},
    {106, 0, kCodecPropChoice, 0, 2, 2, 0, "Rate Control Mode:", "Quantizer Value|Constant Bitrate|Variable Bitrate", 1,
     0},
    {107, 0, kCodecPropNumber, 0, 51, 20, 0, "Quantizer Value (0-51):", nullptr, 0, 0},
    {108, 0, kCodecPropNumber, 16, 1000000, 1000, 0, "Bitrate (kbps):", nullptr, 0, 0},
    {109, 0, kCodecPropNumber, 0, 250, 1, 0, "IDR-Frame Distance:", nullptr, 0, 0},
    {110, 0, kCodecPropNumber, 0, 250, 100, 0, "I-Frame Distance:", nullptr, 0, 0},
    {111, 0, kCodecPropNumber, 0, 10, 1, 0, "P-Frame Distance:", nullptr, 0, 0},
    {112, 0, kCodecPropChoice, 0, 1, 0, 0, "Prediction Mode:", "Temporal|Spatial", 0, 0},
    {113, 0, kCodecPropNumber, 0, 16, 1, 0, "Reference Frames:", nullptr, 0, 0},
};

// Page value of each row id 100..113.
const int kPageOfId[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Each range below starts at a reserved field and ends at the offset of the next field that is
// kept, so no array length has to be repeated.
#define MVX_H264_AT(f) offsetof(QORV4_H264EncoderParams, f)
// Never copied: what the defaults alone write, and the unlisted bytes.
const BlockRange kReserved[] = {
    {MVX_H264_AT(reserved44), MVX_H264_AT(param48)},      {MVX_H264_AT(reserved52), MVX_H264_AT(param104)},
    {MVX_H264_AT(reserved135), MVX_H264_AT(param136)},    {MVX_H264_AT(reserved141), MVX_H264_AT(param144)},
    {MVX_H264_AT(reserved185), MVX_H264_AT(param188)},    {MVX_H264_AT(reserved195), MVX_H264_AT(param196)},
    {MVX_H264_AT(reserved209), MVX_H264_AT(profile_idc)}, {MVX_H264_AT(reserved217), MVX_H264_AT(param220)},
    {MVX_H264_AT(reserved233), MVX_H264_AT(param236)},    {MVX_H264_AT(reserved260), sizeof(QORV4_H264EncoderParams)},
};
#undef MVX_H264_AT

// The row and range counts follow their arrays, but kPageOfId has no count and needs one entry per
// row, in row order. The last five numbers equal the m_page slots used below for aspect width,
// aspect height, bit rate, output width and output height.
const CodecSettingsTable kTable = {g_rows,
                                   int(sizeof g_rows / sizeof g_rows[0]),
                                   kPageOfId,
                                   kReserved,
                                   int(sizeof kReserved / sizeof kReserved[0]),
                                   5,
                                   6,
                                   10,
                                   3,
                                   4};

}  // namespace

// An index outside the list gives 77, the entry at index 1. ProfileIndexOfIdc falls back to that
// same index for an unknown idc, so the two agree on the default.
int H264EncoderProperties::ProfileIdcOfIndex(int index)
{
    return index >= 0 && index < 7 ? kProfileIdc[index] : 77;
}

int H264EncoderProperties::ProfileIndexOfIdc(int idc)
{
    // An idc outside the list, say 118, is shown as index 1. While the page stays there,
    // PageToBlock sees no change and leaves 118 in the block.
    for (int i = 0; i < 7; ++i)
        if (kProfileIdc[i] == idc)
            return i;
    return 1;
}

// Unlike the profile lookup, an index out of range is clamped to the nearest end: -3 gives level
// 10 and 40 gives level 51.
int H264EncoderProperties::LevelIdcOfIndex(int index)
{
    if (index < 0)
        index = 0;
    if (index > 11)
        index = 11;
    return kPageLevels[index];
}

int H264EncoderProperties::LevelIndexOfIdc(int idc, int previous)
{
    int index = previous;
    // The loop runs on after a match, so the last entry not above idc wins, which works only
    // because the list ascends. Level 13 gives index 2 (1.2), and 41 or 42 gives index 9 (4.0).
    for (int i = 0; i < 12; ++i)
        if (kPageLevels[i] <= idc)
            index = i;
    return index;
}

// The order matters. The block defaults hold profile 66 and level 12, PageToBlock replaces them
// with the page's 77 and 51, and the presets then read those two from the block. The block ends
// with 720x576 at 10240 kbps, because the preset runs after the page's 1000 was copied in.
H264EncoderProperties::H264EncoderProperties() : CTableEncoderProperties(kTable)
{
    const int32_t defaults[16] = {0, 1, 11, 720, 576, 1, 1, 0, 2, 20, 1000, 1, 20, 1, 0, 2};
    for (int i = 0; i < 16; ++i)
        m_page[i] = defaults[i];
    WriteBlockDefaults(&m_block);
    PageToBlock();
    ApplyLevelPresets(m_block.level, m_block.profile_idc, &m_block);
}

// Writes fixed values without reading the block, including profile 66 and level 12. A caller that
// wants to keep either must save it first, as GetDefaultOptions does with the profile.
void H264EncoderProperties::WriteBlockDefaults(QORV4_H264EncoderParams* b)
{
    b->width = 720;
    b->height = 576;
    b->colorFormat = 1;
    b->kbitrate = 2048;
    b->aspectX = b->aspectY = 1;
    b->frameRate = 25.0;
    b->duration = 0.0;
    b->interlaceType = 0;
    b->param48 = 1;
    const int32_t r56[5] = {51, 0, 2, 37, 0};
    for (int i = 0; i < 5; ++i)
        b->reserved56[i] = r56[i];
    b->reserved80[0] = 0.5;
    b->reserved80[1] = b->reserved80[2] = 2.0;
    b->param104 = 0;
    b->pFrameDistance = 0;
    b->param112 = 0;
    b->refFrames = 1;
    b->param120 = 1;
    b->level = 12;
    b->rateControl = 2;
    b->quantI = b->quantP = b->quantB = 20;
    b->param136 = 1;
    b->param138[0] = b->param138[1] = b->param138[2] = 0;
    b->param144[0] = b->param144[1] = b->param144[2] = 2;
    b->param156 = 0;
    b->param160 = 1;
    b->param164[0] = b->param164[1] = 8;
    b->param172[0] = b->param172[1] = b->param172[2] = 0;
    b->directMode = 0;
    b->param188 = 1;
    b->param192 = b->param193 = 1;
    b->param194 = 0;
    b->param196 = 1;
    b->iFrameDistance = 20;
    b->idrDistance = 1;
    b->param208 = 1;
    b->profile_idc = 66;
    b->param216 = 0;
    b->param220[0] = b->param220[1] = b->param220[2] = 0;
    b->param232 = 0;
    b->param236[0] = b->param236[1] = 0;
    b->param244[0] = b->param244[1] = b->param244[2] = 8;
    b->param256 = 0;
}

// Writes the profile but not b->level, so a caller that changes level must store it itself. Level
// 31 with profile 110, for example, gives 720x576, 25 fps and 30720 kbps.
HRESULT H264EncoderProperties::ApplyLevelPresets(int level_idc, int profile_idc, QORV4_H264EncoderParams* b)
{
    const LevelPreset* p = nullptr;
    // Binding by reference matters here: p must point into the static table, since the address of
    // a loop copy would be dead once the loop ends.
    for (const LevelPreset& e : kPresets)
        if (e.level_idc == level_idc)
            p = &e;
    if (!p)
        return E_FAIL;
    b->profile_idc = profile_idc;
    b->frameRate = 25.0;
    b->width = p->width;
    b->height = p->height;
    b->pFrameDistance = 1;
    b->param192 = 1;
    b->param48 = 1;
    b->param244[1] = 8;
    b->param244[2] = 8;
    b->interlaceType = 0;
    b->param193 = 2;
    b->param104 = 0;
    // The writes above suit profiles 77 and up, apart from the bit rate. Cases 66 and 88 undo some
    // of them, so the switch has to come after the common part.
    switch (profile_idc) {
    case 66:
        b->kbitrate = p->base;
        b->pFrameDistance = 0;
        b->param192 = 0;
        b->param193 = 0;
        break;
    case 77:
        b->kbitrate = p->base;
        break;
    case 88:
        b->kbitrate = p->base;
        b->param192 = 0;
        b->param193 = 0;
        break;
    case 100:
        b->kbitrate = p->high;
        break;
    case 110:
        b->kbitrate = p->high10;
        break;
    case 122:
    // Both profiles share one column: level 30 gives 40960 kbps for either.
    case 144:
        b->kbitrate = p->high422;
        break;
    default:
        return E_FAIL;
    }
    return S_OK;
}

HRESULT H264EncoderProperties::GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t)
{
    if (!block)
        return E_POINTER;
    auto* b = static_cast<QORV4_H264EncoderParams*>(block);
    // The caller's profile is an input and must be read before WriteBlockDefaults replaces it with
    // 66. With profile 100 the block comes back as 176x144 at 240 kbps. An unlisted profile
    // returns E_FAIL after the defaults have already been written.
    const int32_t profile = b->profile_idc;
    WriteBlockDefaults(b);
    return ApplyLevelPresets(11, profile, b);
}

// Reads the profile and level from m_block, so the new choice must be there before this runs.
// Choosing either one discards an earlier size, frame rate, bit rate and P-frame distance.
HRESULT H264EncoderProperties::AfterSet(int id)
{
    if (id != 100 && id != 101)
        return S_OK;
    const HRESULT hr = ApplyLevelPresets(m_block.level, m_block.profile_idc, &m_block);
    // Runs even when the preset failed, so the page shows whatever was written. Without it the old
    // page values would go back into the block at the next PageToBlock.
    BlockToPage();
    return hr;
}

// Slot 0 is not touched. The level and frame rate class pass their present page value along, for
// use when the block's value has no match: a level idc of 9 leaves the shown level as it was.
void H264EncoderProperties::BlockToPage()
{
    const QORV4_H264EncoderParams& b = m_block;
    m_page[1] = ProfileIndexOfIdc(b.profile_idc);
    m_page[2] = LevelIndexOfIdc(b.level, m_page[2]);
    m_page[3] = b.width;
    m_page[4] = b.height;
    m_page[5] = b.aspectX;
    m_page[6] = b.aspectY;
    m_page[7] = FrameRateClass(b.frameRate, m_page[7]);
    m_page[8] = b.rateControl;
    // Three quantisers become one page value, so the page cannot show that they differ.
    m_page[9] = AverageQuantiser(b.quantI, b.quantP, b.quantB);
    m_page[10] = b.kbitrate;
    m_page[11] = b.idrDistance;
    m_page[12] = b.iFrameDistance;
    m_page[13] = b.pFrameDistance;
    m_page[14] = b.directMode;
    m_page[15] = b.refFrames;
}

void H264EncoderProperties::PageToBlock()
{
    QORV4_H264EncoderParams& b = m_block;
    // Profile and level change only when the page chose another entry, so
    // that a caller's level_idc the list cannot show (13, 41, 42) stays.
    if (ProfileIndexOfIdc(b.profile_idc) != m_page[1])
        b.profile_idc = ProfileIdcOfIndex(m_page[1]);
    // With level 41 in the block the page shows index 9. If it still holds 9, the 41 stays, and
    // choosing index 10 writes 50. The fallback of -1 matches no list index, so a level below 10
    // is replaced by the page's choice.
    if (LevelIndexOfIdc(b.level, -1) != m_page[2])
        b.level = LevelIdcOfIndex(m_page[2]);
    b.width = m_page[3];
    b.height = m_page[4];
    b.aspectX = m_page[5];
    b.aspectY = m_page[6];
    // The rate class is only shown: the block keeps its exact rate.
    b.rateControl = m_page[8];
    // One page value sets all three, so separate I, P and B values do not survive this call. The
    // row's limit of 51 fits int8_t.
    b.quantI = b.quantP = b.quantB = int8_t(m_page[9]);
    b.kbitrate = m_page[10];
    b.idrDistance = m_page[11];
    b.iFrameDistance = m_page[12];
    b.pFrameDistance = m_page[13];
    b.directMode = int8_t(m_page[14]);
    b.refFrames = m_page[15];
}

// The shared stream info is written for any parameter type, and the H.264 fields only when the
// cast succeeds. ParamsToBlock mirrors this list, so a new field must be added to both or it is
// lost on the way back.
void H264EncoderProperties::BlockToParams(UMC::VideoEncoderParams* params)
{
    const QORV4_H264EncoderParams& b = m_block;
    InfoToParams(&params->info);
    auto* p = dynamic_cast<UMC::H264EncoderParams*>(params);
    if (!p)
        return;
    p->profile_idc = b.profile_idc;
    p->level_idc = b.level;
    p->param48 = b.param48;
    p->param104 = b.param104;
    p->PFrameDistance = b.pFrameDistance;
    p->param112 = b.param112;
    p->num_ref_frames = b.refFrames;
    p->param120 = b.param120;
    p->rate_control = b.rateControl;
    p->quantI = b.quantI;
    p->quantP = b.quantP;
    p->quantB = b.quantB;
    p->param136 = b.param136;
    // These arrays are copied for three entries each. param164 and param236 have two entries
    // copied and stay outside the loop.
    for (int k = 0; k < 3; ++k) {
        p->param138[k] = b.param138[k];
        p->param144[k] = b.param144[k];
        p->param172[k] = b.param172[k];
        p->param220[k] = b.param220[k];
        p->param244[k] = b.param244[k];
    }
    p->param156 = b.param156;
    p->param160 = b.param160;
    p->param164[0] = b.param164[0];
    p->param164[1] = b.param164[1];
    p->direct_pred_mode = b.directMode;
    p->param188 = b.param188;
    p->param192 = b.param192;
    p->param193 = b.param193;
    p->param194 = b.param194;
    p->param196 = b.param196;
    p->IFrameDistance = b.iFrameDistance;
    p->IDRDistance = b.idrDistance;
    p->param208 = b.param208;
    p->param216 = b.param216;
    p->param232 = b.param232;
    p->param236[0] = b.param236[0];
    p->param236[1] = b.param236[1];
    p->param256 = b.param256;
}

// Updates the block alone. m_page keeps its old values until BlockToPage runs, and a PageToBlock
// before that would overwrite what was just read.
void H264EncoderProperties::ParamsToBlock(const UMC::VideoEncoderParams& params)
{
    QORV4_H264EncoderParams& b = m_block;
    InfoFromParams(params.info);
    const auto* p = dynamic_cast<const UMC::H264EncoderParams*>(&params);
    if (!p)
        return;
    b.profile_idc = p->profile_idc;
    // The level is taken as it is, with no rounding to the page's list, so 13, 41 and 42 come
    // through unchanged.
    b.level = p->level_idc;
    b.param48 = p->param48;
    b.param104 = p->param104;
    b.pFrameDistance = p->PFrameDistance;
    b.param112 = p->param112;
    b.refFrames = p->num_ref_frames;
    b.param120 = p->param120;
    b.rateControl = p->rate_control;
    b.quantI = p->quantI;
    b.quantP = p->quantP;
    b.quantB = p->quantB;
    b.param136 = p->param136;
    for (int k = 0; k < 3; ++k) {
        b.param138[k] = p->param138[k];
        b.param144[k] = p->param144[k];
        b.param172[k] = p->param172[k];
        b.param220[k] = p->param220[k];
        b.param244[k] = p->param244[k];
    }
    b.param156 = p->param156;
    b.param160 = p->param160;
    b.param164[0] = p->param164[0];
    b.param164[1] = p->param164[1];
    b.directMode = p->direct_pred_mode;
    b.param188 = p->param188;
    b.param192 = p->param192;
    b.param193 = p->param193;
    b.param194 = p->param194;
    b.param196 = p->param196;
    b.iFrameDistance = p->IFrameDistance;
    b.idrDistance = p->IDRDistance;
    b.param208 = p->param208;
    b.param216 = p->param216;
    b.param232 = p->param232;
    b.param236[0] = p->param236[0];
    b.param236[1] = p->param236[1];
    b.param256 = p->param256;
}
