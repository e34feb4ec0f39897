// Damage target: profile files (".pro.qzpf") loaded the way the encoding
// options' "Load" command loads them, then the current sub-profiles taken
// and the bit rate calculated from what was loaded. Seeds are profile files
// saved here for each output format.
#include "support/fuzz/FuzzTarget.h"

#include "kstCompressProfile.h"
#include "kstProfileHost.h"

namespace {

// A damaged file is told in a message box; here it is only answered.
class QuietHost : public kstProfileHost {
public:
    int ShowMessage(UINT, UINT) override { return IDOK; }
};

QuietHost& quietHost()
{
    static QuietHost host;
    SetProfileHost(&host);
    return host;
}

const int kFormats[] = {kstCompressProfile::FormatVCD, kstCompressProfile::FormatDVD,  kstCompressProfile::FormatAVI,
                        kstCompressProfile::FormatWMV, kstCompressProfile::FormatREAL, kstCompressProfile::FormatMP4};

void MakeProfileSeeds(mvxfuzz::SeedList& seeds)
{
    quietHost();
    const mvxfuzz::ScratchFile file("seed.pro.qzpf");
    for (int format : kFormats) {
        kstCompressProfile profile;
        profile.SelectVideoFormat(format);
        if (profile.LoadSaveProfilePath(false, file.path()) == 1)
            seeds.push_back(mvxfuzz::readFile(file.path()));
    }
}

}  // namespace

MVX_FUZZ_SEEDS(MakeProfileSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quietHost();
    static const mvxfuzz::ScratchFile file("profile.pro.qzpf");
    if (!file.write(data, size))
        return 0;
    kstCompressProfile profile;
    if (profile.LoadSaveProfilePath(true, file.path()) != 1)
        return 0;
    profile.GetCurrentMPEGProfile();
    profile.GetCurrentAVIProfile();
    profile.GetCurrentWMVProfile();
    profile.GetCurrentRealProfile();
    profile.GetCurrentM3GPProfile();
    profile.GetCurrentMPEG4Profile();
    profile.CalcBitrate();
    return 0;
}
