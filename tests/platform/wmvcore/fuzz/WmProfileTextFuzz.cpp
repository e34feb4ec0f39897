// Damage target: profile text loaded the way the WMV output hands it to
// the profile manager (LoadProfileByData of a NUL-terminated wide string),
// then every stream's media type read back. Seeds: the program's golden
// profile text and the system profiles' streams.
#include "support/fuzz/FuzzTarget.h"

#include <WmProfile.h>
#include <WmProfileManager.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void MakeTextSeeds(mvxfuzz::SeedList& seeds)
{
    const char* source = std::getenv("MVX_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/app/convert/golden/new_generator.prx");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.empty())  // without the source tree: a profile of one audio stream
        s = "<profile version=\"589824\" storageformat=\"1\" name=\"x\" description=\"\"><streamconfig "
            "majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" streamname=\"Audio1\" "
            "inputname=\"\" bitrate=\"8000\" bufferwindow=\"3000\" reliabletransport=\"0\" "
            "decodercomplexity=\"\" rfc1766langid=\"de\"><wmmediatype "
            "subtype=\"{00000161-0000-0010-8000-00AA00389B71}\" bfixedsizesamples=\"1\" "
            "btemporalcompression=\"0\" lsamplesize=\"0\"><waveformatex wFormatTag=\"353\" nChannels=\"1\" "
            "nSamplesPerSec=\"8000\" nAvgBytesPerSec=\"1000\" nBlockAlign=\"640\" wBitsPerSample=\"16\" "
            "codecdata=\"00220000260080070000\"/></wmmediatype></streamconfig></profile>";
        seeds.push_back(std::vector<std::uint8_t>(s.begin(), s.end()));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeTextSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The program converts at most 4096 characters of ANSI text.
    std::wstring text;
    for (std::size_t i = 0; i < size && i < 4096; ++i)
        text += wchar_t(data[i]);
    CWmProfileManager* manager = new CWmProfileManager;
    IWMProfile* profile = nullptr;
    if (SUCCEEDED(manager->LoadProfileByData(text.c_str(), &profile)) && profile) {
        DWORD count = 0;
        profile->GetStreamCount(&count);
        for (DWORD i = 0; i < count; ++i) {
            IWMStreamConfig* config = nullptr;
            if (FAILED(profile->GetStream(i, &config)) || !config)
                continue;
            IWMMediaProps* props = nullptr;
            if (SUCCEEDED(config->QueryInterface(__uuidof(IWMMediaProps), reinterpret_cast<void**>(&props)))) {
                DWORD bytes = 0;
                props->GetMediaType(nullptr, &bytes);
                std::vector<BYTE> buffer(bytes);
                if (bytes >= sizeof(WM_MEDIA_TYPE))
                    props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data()), &bytes);
                props->Release();
            }
            config->Release();
        }
        profile->Release();
    }
    manager->Release();
    return 0;
}
