// Settings of the MPEG-4 encoder filter: the QORV4_Mpeg4EncoderParams block
// and eleven page values, with the profile@level presets of MPEG-4 Visual
// (Simple, Advanced Simple, Advanced Real Time Simple).
#pragma once

#include <BaseVideoEncoderProperties.h>

class MPEG4EncoderProperties : public CTableEncoderProperties<QORV4_Mpeg4EncoderParams> {
public:
    MPEG4EncoderProperties();

    HRESULT GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t n) override;

    static const int kProfileLevels = 14;
    // Clamps +48 to 0..13 and writes size, bit rate, packet length and
    // P-frame distance of that profile@level.
    static void ApplyLevelPresets(QORV4_Mpeg4EncoderParams* block);
    static void WriteBlockDefaults(QORV4_Mpeg4EncoderParams* block);

protected:
    int32_t StoredValue(int id, int32_t value) override;
    HRESULT AfterSet(int id) override;
    void BlockToPage() override;
    void PageToBlock() override;
    void BlockToParams(UMC::VideoEncoderParams* params) override;
    void ParamsToBlock(const UMC::VideoEncoderParams& params) override;
};
