// The compress sections of the formats whose sub-profiles build their own:
// WMV (the sub-profile's compress section), 3GP and MP4 (the sub-profile's
// graph builder). Each sub-profile class owns its builder; a class without
// one yet contributes no compress section.
#include "kstCompressProfile.h"

#include <type_traits>
#include <utility>

#include "ConvertMessages.h"
#include "WrappersFilter.h"

namespace {

template <class P, class = void> struct HasCompressSection : std::false_type {};
template <class P>
struct HasCompressSection<P, std::void_t<decltype(std::declval<P&>().BuildCompressSection(
                                 static_cast<const char*>(nullptr), static_cast<IPin*>(nullptr),
                                 static_cast<IPin*>(nullptr), 0, static_cast<DirectShow::iPin*>(nullptr)))>>
    : std::true_type {};

template <class P, class = void> struct HasGraphBuilder : std::false_type {};
template <class P>
struct HasGraphBuilder<P, std::void_t<decltype(std::declval<P&>().BuildGraph(
                              static_cast<const char*>(nullptr), static_cast<IPin*>(nullptr),
                              static_cast<IPin*>(nullptr), false))>> : std::true_type {};

// The WMV section takes the first value and an optional preview pin, which
// a conversion does not ask for.
template <class P> int CallCompressSection(P* profile, const char* out, IPin* video, IPin* audio, int p1)
{
    if constexpr (HasCompressSection<P>::value) {
        return profile ? profile->BuildCompressSection(out, video, audio, p1, nullptr) : 0;
    } else {
        ConvertLog("No compress section for this format");
        return 0;
    }
}

template <class P> int CallGraphBuilder(P* profile, const char* out, IPin* video, IPin* audio, bool overwrite)
{
    if constexpr (HasGraphBuilder<P>::value) {
        return profile ? profile->BuildGraph(out, video, audio, overwrite) : 0;
    } else {
        ConvertLog("No compress section for this format");
        return 0;
    }
}

}  // namespace

int kstCompressProfile::BuildOtherFormatSection(const char* outputPath, IPin* videoPin, IPin* audioPin,
                                                int passThrough1, int)
{
    switch (GetVideoFormat()) {
    case FormatWMV:
        return CallCompressSection(GetCurrentWMVProfile(), outputPath, videoPin, audioPin, passThrough1);
    case Format3GP:
        return CallGraphBuilder(GetCurrentM3GPProfile(), outputPath, videoPin, audioPin, m_bOverwriteFiles);
    case FormatMP4:
        return CallGraphBuilder(GetCurrentMPEG4Profile(), outputPath, videoPin, audioPin, m_bOverwriteFiles);
    default:
        return 0;
    }
}
