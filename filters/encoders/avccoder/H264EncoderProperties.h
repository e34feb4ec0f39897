// Settings of the H.264 encoder filter: the QORV4_H264EncoderParams block
// and fifteen page values, with the level presets per profile.
#pragma once

#include <BaseVideoEncoderProperties.h>

class H264EncoderProperties : public CTableEncoderProperties<QORV4_H264EncoderParams> {
public:
    H264EncoderProperties();

    HRESULT GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t n) override;

    // Size, 25 fps and the bit rate of a level for a profile; E_FAIL for an
    // unknown level (nothing written) or profile (after the common writes).
    static HRESULT ApplyLevelPresets(int level_idc, int profile_idc, QORV4_H264EncoderParams* block);
    static void WriteBlockDefaults(QORV4_H264EncoderParams* block);
    static int ProfileIdcOfIndex(int index);
    static int ProfileIndexOfIdc(int idc);
    static int LevelIdcOfIndex(int index);
    // The largest page index whose level is not above level_idc; previous below 1.0.
    static int LevelIndexOfIdc(int idc, int previous);

protected:
    HRESULT AfterSet(int id) override;
    void BlockToPage() override;
    void PageToBlock() override;
    void BlockToParams(UMC::VideoEncoderParams* params) override;
    void ParamsToBlock(const UMC::VideoEncoderParams& params) override;
};
