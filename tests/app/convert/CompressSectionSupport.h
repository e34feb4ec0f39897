// Helpers of the MP4/3GP and WMV compress section tests: push sources of
// raw pictures and PCM in a graph of Wine's, the names of the filters a
// section added, and a profile manager that records the text it is given
// (and can cut streams out of it) before our own manager loads it.
#pragma once

#include <windows.h>

#include <dshow.h>
#include <wmsdkidl.h>

#include <string>
#include <vector>

namespace kit {
class PushSource;
struct PushSourceConfig;
}  // namespace kit

namespace sectiontest {

kit::PushSourceConfig VideoSource(const GUID& subtype, int width, int height, int frames, REFERENCE_TIME frameTime);
kit::PushSourceConfig PcmSource(int rate, int channels, double seconds);
// A source of one type the system cannot convert to anything.
kit::PushSourceConfig OpaqueSource(const GUID& major, const GUID& subtype);

// A graph with up to two push sources; the pins stay valid while it lives.
class SourceGraph {
public:
    SourceGraph();
    ~SourceGraph();
    SourceGraph(const SourceGraph&) = delete;
    SourceGraph& operator=(const SourceGraph&) = delete;

    IPin* Add(const kit::PushSourceConfig& config, const wchar_t* name);
    std::vector<std::string> FilterNames() const;
    bool Has(const std::string& name) const;
    // Runs to the end of the stream; the ending event (0 on time-out).
    long Run(DWORD timeoutMs);

    IGraphBuilder* graph = nullptr;

private:
    std::vector<kit::PushSource*> m_sources;
    std::vector<IPin*> m_pins;
};

// The profile manager the runtime binding hands out while a test binds
// RecordingProfileManager::Create: LoadProfileByData records the text,
// drops the stream configs whose major type is named in s_drop ("video"
// or "audio") and hands it to our own manager.
struct ProfileManagerRecord {
    static std::wstring s_lastText;
    static std::string s_drop;
    static HRESULT WINAPI Create(IWMProfileManager** manager);
};

std::string Narrow(const std::wstring& text);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace sectiontest
