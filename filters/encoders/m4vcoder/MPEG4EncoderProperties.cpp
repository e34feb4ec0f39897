/*
 * Keeps the MPEG-4 settings as a codec block and as page values, and converts between them and the
 * encoder's parameters. One index from 0 to 13 stands for profile and level together. It selects a
 * preset, and it is split into separate profile and level numbers on the way to the encoder and
 * joined again on the way back. Choosing it on the page rewrites the block from the preset and
 * then refreshes the page. The bit rate is held twice, in kbit and in bits, and both must be kept
 * in step.
 */
#include "MPEG4EncoderProperties.h"

#include <cstddef>

namespace {

// One row per combined index, with kbit in units of 1024 bits.
struct LevelPreset {
    int width, height, kbit, packetLength, pDistance;
};

// The row order must match kProfileChoices and the splits in BlockToParams: 0 to 3 Simple, 4 to 9
// AS, 10 to 13 ARTS. Too many rows fail to compile, but a missing one would be filled with zeros.
const LevelPreset kPresets[MPEG4EncoderProperties::kProfileLevels] = {
    {176, 144, 64, 2048, 0},   {176, 144, 128, 2048, 0},   {352, 288, 128, 4096, 0}, {352, 288, 384, 8192, 0},
    {176, 144, 128, 2048, 2},  {176, 144, 128, 2048, 2},   {352, 288, 384, 4096, 2}, {352, 288, 768, 4096, 2},
    {352, 576, 3072, 8192, 2}, {720, 576, 8192, 16384, 2}, {176, 144, 64, 8192, 2},  {352, 288, 128, 16384, 2},
    {352, 288, 384, 16384, 2}, {352, 288, 2048, 16384, 2},
};

// The page's list says 64k for Simple@L1, whose preset is 128 kbit.
const char kProfileChoices[] =
    "Simple@L0  176x144  64k|Simple@L1  176x144  64k|Simple@L2  352x288  128k|Simple@L3  352x288  384k|"
    "AS@L0  176x144  128k|AS@L1  176x144  128k|AS@L2  352x288  384k|AS@L3  352x288  768k|AS@L4  352x576  3072k|"
    "AS@L5  720x576  8192k|ARTS@L1  176x144  64k|ARTS@L2  352x288  128k|ARTS@L3  352x288  384k|"
    "ARTS@L4  352x288  2048k";

// Row 100 stores the position in kProfileChoices, so its limit of 13 is one less than
// kProfileLevels. Slot 6, the frame rate class, has no row, so id 105 maps to slot 7.
CodecPropertyDesc g_rows[] = {
    {100, 0, kCodecPropChoice, 0, 13, 0, 0, "Profile@Level (sugg. values):", kProfileChoices, 1, 0},
    {101, 0, kCodecPropNumber, 16, 4096, 720, 0, "Output Width:", nullptr, 0, 0},
    {102, 0, kCodecPropNumber, 16, 2048, 576, 0, "Output Height:", nullptr, 0, 0},
    {103, 0, kCodecPropNumber, 1, 100, 1, 0, "Aspect Ratio Width:", nullptr, 0, 0},
    {104, 0, kCodecPropNumber, 1, 100, 1, 0, "Aspect Ratio Height:", nullptr, 0, 0},
    {105, 0, kCodecPropChoice, 0, 2, 2, 0, "Rate Control Mode:", "Quantizer Value|Constant Bitrate|Variable Bitrate", 0,
     0},
    {106, 0, kCodecPropNumber, 1, 31, 6, 0, "Quantizer Value (1-31):", nullptr, 0, 0},
    {107, 0, kCodecPropNumber, 16, 1000000, 1000, 0, "Bitrate (kbps):", nullptr, 0, 0},
    {108, 0, kCodecPropNumber, 0, 250, 20, 0, "I-Frame Distance:", nullptr, 0, 0},
    {109, 0, kCodecPropNumber, 0, 10, 1, 0, "P-Frame Distance:", nullptr, 0, 0},
};

// Page value of each row id 100..109.
const int kPageOfId[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};

// The byte ranges of the block that are never copied.
const BlockRange kReserved[] = {
    {offsetof(QORV4_Mpeg4EncoderParams, reserved44), offsetof(QORV4_Mpeg4EncoderParams, profileLevel)},
    {offsetof(QORV4_Mpeg4EncoderParams, reserved60), offsetof(QORV4_Mpeg4EncoderParams, timeResolution)},
    {offsetof(QORV4_Mpeg4EncoderParams, reserved84), offsetof(QORV4_Mpeg4EncoderParams, further148)},
    {offsetof(QORV4_Mpeg4EncoderParams, reserved156), offsetof(QORV4_Mpeg4EncoderParams, further220)},
};

// The last five numbers equal the m_page slots used below for aspect width, aspect height, bit
// rate, output width and output height. They must follow if the slots are renumbered.
const CodecSettingsTable kTable = {g_rows,
                                   int(sizeof g_rows / sizeof g_rows[0]),
                                   kPageOfId,
                                   kReserved,
                                   int(sizeof kReserved / sizeof kReserved[0]),
                                   4,
                                   5,
                                   9,
                                   2,
                                   3};

}  // namespace

MPEG4EncoderProperties::MPEG4EncoderProperties() : CTableEncoderProperties(kTable)
{
    const int32_t defaults[12] = {0, 9, 720, 576, 1, 1, 0, 2, 6, 2048, 100, 3};
    for (int i = 0; i < 12; ++i)
        m_page[i] = defaults[i];
    WriteBlockDefaults(&m_block);
    // Must run while frameRate is still the default 25.0, because PageToBlock derives
    // timeResolution from it. The rate of class 0 is put in only afterwards, so timeResolution
    // stays 25.
    PageToBlock();
    // A new object encodes at the source's rate, the rate of class 0.
    m_block.frameRate = FrameRateOfClass(m_page[6]);
    // Runs last, so preset 9 decides the block's size and rate: 720x576 at 8192 kbit, in place of
    // the 2048 copied from the page.
    ApplyLevelPresets(&m_block);
}

void MPEG4EncoderProperties::WriteBlockDefaults(QORV4_Mpeg4EncoderParams* b)
{
    b->width = 720;
    b->height = 576;
    b->colorFormat = 1;
    b->kbitrate = 2048;
    b->aspectX = 1;
    b->aspectY = 1;
    b->frameRate = 25.0;
    b->interlaceType = 0;
    b->profileLevel = 9;
    b->encodedWidth = 720;
    b->encodedHeight = 576;
    b->timeResolution = 25;
    b->timeIncrement = 1001;
    for (int32_t& v : b->further72)
        v = 0;
    b->further148[0] = b->further148[1] = 0;
    b->further220 = 0;
    b->quantI = b->quantP = b->quantB = 6;
    b->iFrameDistance = 100;
    b->pFrameDistance = 2;
    for (int32_t& v : b->searchRange)
        v = 15;
    const int32_t f268[9] = {1, 2, 0, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        b->further268[i] = f268[i];
    b->packetLength = 8192;
    // +308 .. +384: 0, 0, 0, 1, 1, twelve 0, 1, 1, 0
    for (int32_t& v : b->further308)
        v = 0;
    // Entry k lies at offset 308 + 4 * k, so these are the ones at 320 and 324, and the next line
    // sets those at 376 and 380.
    b->further308[3] = b->further308[4] = 1;
    b->further308[17] = b->further308[18] = 1;
    b->rateControl = 2;
    // The same rate as kbitrate above: 2048 * 1024.
    b->bitrate = 2097152;
    b->further396 = 50;
}

void MPEG4EncoderProperties::ApplyLevelPresets(QORV4_Mpeg4EncoderParams* b)
{
    // The clamped index is written back to the block, so the table access stays in range and the
    // block names the preset it really got.
    if (b->profileLevel < 0)
        b->profileLevel = 0;
    if (b->profileLevel > 13)
        b->profileLevel = 13;
    const LevelPreset& p = kPresets[b->profileLevel];
    // Each size and rate goes to both of its fields. Index 3 gives 352x288, 384 in kbitrate and
    // 393216 in bitrate.
    b->width = b->encodedWidth = p.width;
    b->height = b->encodedHeight = p.height;
    b->kbitrate = p.kbit;
    b->bitrate = p.kbit * 1024;
    b->packetLength = p.packetLength;
    b->pFrameDistance = p.pDistance;
}

HRESULT MPEG4EncoderProperties::GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t)
{
    if (!block)
        return E_POINTER;
    auto* b = static_cast<QORV4_Mpeg4EncoderParams*>(block);
    // The caller's choice is an input, and WriteBlockDefaults would replace it with 9, so it is
    // saved and put back before the preset reads it. A choice of 20 ends as 13 instead of failing.
    const int32_t choice = b->profileLevel;
    WriteBlockDefaults(b);
    b->profileLevel = choice;
    ApplyLevelPresets(b);
    return S_OK;
}

int32_t MPEG4EncoderProperties::StoredValue(int id, int32_t value)
{
    // Uses the same limits as ApplyLevelPresets, so the stored value and the preset cannot
    // disagree. Other ids pass through unchanged.
    if (id == 100)
        return value < 0 ? 0 : value > 13 ? 13 : value;
    return value;
}

HRESULT MPEG4EncoderProperties::AfterSet(int id)
{
    // Only the combined profile and level has side effects. It replaces size, bit rate, packet
    // length and P-frame distance, while quantisers, rate control and I-frame distance stay.
    if (id == 100) {
        ApplyLevelPresets(&m_block);
        BlockToPage();
    }
    return S_OK;
}

void MPEG4EncoderProperties::BlockToPage()
{
    const QORV4_Mpeg4EncoderParams& b = m_block;
    m_page[1] = b.profileLevel;
    m_page[2] = b.width;
    m_page[3] = b.height;
    m_page[4] = b.aspectX;
    m_page[5] = b.aspectY;
    m_page[6] = FrameRateClass(b.frameRate, m_page[6]);
    m_page[7] = b.rateControl;
    m_page[8] = AverageQuantiser(b.quantI, b.quantP, b.quantB);
    // The page rate comes from bitrate, not kbitrate, and the division drops the rest: 1000000
    // shows as 976, and PageToBlock would turn that into 999424.
    m_page[9] = b.bitrate / 1024;
    m_page[10] = b.iFrameDistance;
    m_page[11] = b.pFrameDistance;
}

void MPEG4EncoderProperties::PageToBlock()
{
    QORV4_Mpeg4EncoderParams& b = m_block;
    b.profileLevel = m_page[1];
    b.width = m_page[2];
    b.height = m_page[3];
    b.aspectX = m_page[4];
    b.aspectY = m_page[5];
    // The rate class is only shown: the block keeps its exact rate.
    b.timeResolution = int32_t(b.frameRate);
    b.rateControl = m_page[7];
    b.quantI = b.quantP = b.quantB = m_page[8];
    b.kbitrate = m_page[9];
    // The row's limit of 1000000 gives 1024000000, which still fits in 32 bits.
    b.bitrate = m_page[9] * 1024;
    b.iFrameDistance = m_page[10];
    b.pFrameDistance = m_page[11];
}

void MPEG4EncoderProperties::BlockToParams(UMC::VideoEncoderParams* params)
{
    const QORV4_Mpeg4EncoderParams& b = m_block;
    InfoToParams(&params->info);
    auto* p = dynamic_cast<UMC::MPEG4EncoderParams*>(params);
    if (!p)
        return;
    const int i = b.profileLevel;
    // The highest range is tested first, so each branch needs only its lower bound. Index 12 gives
    // profile 9 level 3, index 9 gives profile 15 level 5, and index 2 gives profile 0 level 2.
    // ARTS levels start at 1, hence the 9 subtracted from 10.
    if (i >= 10) {
        p->profile = 9;
        p->level = i - 9;
    } else if (i >= 4) {
        p->profile = 15;
        p->level = i - 4;
    } else {
        p->profile = 0;
        p->level = i;
    }
    p->Width = b.encodedWidth;
    p->Height = b.encodedHeight;
    p->TimeResolution = b.timeResolution;
    p->TimeIncrement = b.timeIncrement;
    for (int k = 0; k < 3; ++k)
        p->further72[k] = b.further72[k];
    p->further148[0] = b.further148[0];
    p->further148[1] = b.further148[1];
    p->further220 = b.further220;
    p->quantIVOP = b.quantI;
    p->quantPVOP = b.quantP;
    p->quantBVOP = b.quantB;
    p->IVOPdist = b.iFrameDistance;
    p->PVOPdist = b.pFrameDistance;
    for (int k = 0; k < 6; ++k)
        p->searchRange[k] = b.searchRange[k];
    for (int k = 0; k < 9; ++k)
        p->further268[k] = b.further268[k];
    p->VideoPacketLength = b.packetLength;
    // The bound of 20 covers offsets 308 to 384 in steps of four.
    for (int k = 0; k < 20; ++k)
        p->further308[k] = b.further308[k];
    p->RateControl = b.rateControl;
    p->further396 = b.further396;
}

void MPEG4EncoderProperties::ParamsToBlock(const UMC::VideoEncoderParams& params)
{
    QORV4_Mpeg4EncoderParams& b = m_block;
    InfoFromParams(params.info);
    const auto* p = dynamic_cast<const UMC::MPEG4EncoderParams*>(&params);
    if (!p)
        return;
    // Reverses the split in BlockToParams: profile 9 level 3 gives 12, profile 15 level 5 gives 9.
    // Any other profile number uses the level itself as the index.
    b.profileLevel = p->profile == 9 ? p->level + 9 : p->profile == 15 ? p->level + 4 : p->level;
    b.encodedWidth = p->Width;
    b.encodedHeight = p->Height;
    b.timeResolution = p->TimeResolution;
    b.timeIncrement = p->TimeIncrement;
    for (int k = 0; k < 3; ++k)
        b.further72[k] = p->further72[k];
    b.further148[0] = p->further148[0];
    b.further148[1] = p->further148[1];
    b.further220 = p->further220;
    b.quantI = p->quantIVOP;
    b.quantP = p->quantPVOP;
    b.quantB = p->quantBVOP;
    b.iFrameDistance = p->IVOPdist;
    b.pFrameDistance = p->PVOPdist;
    for (int k = 0; k < 6; ++k)
        b.searchRange[k] = p->searchRange[k];
    for (int k = 0; k < 9; ++k)
        b.further268[k] = p->further268[k];
    b.packetLength = p->VideoPacketLength;
    for (int k = 0; k < 20; ++k)
        b.further308[k] = p->further308[k];
    b.rateControl = p->RateControl;
    // The rate in bits is taken from the shared stream info, as BlockToParams sets no bit rate
    // among the MPEG-4 fields. BlockToPage reads this field for the page.
    b.bitrate = params.info.bitrate;
    b.further396 = p->further396;
}
