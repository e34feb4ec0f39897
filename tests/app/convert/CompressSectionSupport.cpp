/*
 * Supplies generated sources and a DirectShow graph for tests of the compress sections. A source
 * configuration goes to SourceGraph::Add, which puts a push filter into the graph and returns its
 * output pin; the test builds its section on those pins and calls Run. ProfileManagerRecord works
 * beside this: its manager notes the profile text it is given and can load it with one stream cut
 * out. That text and the choice of stream are static, so they carry over from one test to the next
 * until they are changed.
 */
#include "CompressSectionSupport.h"

#include "GraphWait.h"
#include "KitChain.h"
#include "PcmSource.h"
#include "PushSource.h"

#include <VideoFrameLayout.h>
#include <WmProfileManager.h>

#include <mmreg.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace sectiontest {

// All pictures are generated up front and held in memory: 125 RGB24 pictures of 720x576 take about
// 155 MB. Keep the count small.
kit::PushSourceConfig VideoSource(const GUID& subtype, int width, int height, int frames, REFERENCE_TIME frameTime)
{
    kit::PushSourceConfig c;
    c.types.push_back(MakeVideoInfoType(subtype, width, height, frameTime));
    VideoFrameLayout layout;
    DescribeVideoFrame(&c.types[0], &layout);
    c.bufferSize = layout.frameBytes;
    for (int f = 0; f < frames; ++f) {
        kit::SampleScript s;
        s.data.resize(size_t(layout.frameBytes));
        // Smooth gradients and a box that moves: content of the kind the
        // encoders' rate control is made for.
        const int bpp = layout.planeCount == 1 ? layout.bytesPerPixel : 1;
        // Packed formats have one plane with several bytes per pixel, planar ones a byte per
        // sample in each plane; dividing by bpp gives w in pixels for both.
        for (int p = 0; p < layout.planeCount; ++p) {
            const VideoPlane& plane = layout.planes[p];
            const int w = plane.rowBytes / bpp;
            for (int y = 0; y < plane.rows; ++y) {
                BYTE* row = s.data.data() + plane.offset + y * plane.stride;
                for (int x = 0; x < plane.rowBytes; ++x) {
                    // The box starts 3 columns further right and 2 rows lower with each frame and
                    // wraps around. The fallback of 1 avoids a zero or negative divisor on planes
                    // of 40 or less. Near the edge the box is cut off, because it is a test on
                    // pixels inside the plane and not a separate write.
                    const int px = x / bpp, bx = (f * 3) % (w > 40 ? w - 40 : 1), by = (f * 2) % (plane.rows > 40 ? plane.rows - 40 : 1);
                    const bool box = px >= bx && px < bx + w / 8 && y >= by && y < by + plane.rows / 8;
                    row[x] = box ? BYTE(235 - (x % bpp) * 60) : BYTE((px + y + f * 2 + (x % bpp) * 50) & 0xFF);
                }
            }
        }
        // Each sample starts where the one before it stops, so the stream has no gaps: frame 1 at
        // 25 fps runs from 400000 to 800000.
        s.start = f * frameTime;
        s.stop = (f + 1) * frameTime;
        s.sync = true;
        c.samples.push_back(std::move(s));
    }
    return c;
}

kit::PushSourceConfig PcmSource(int rate, int channels, double seconds)
{
    return kit::PcmSourceConfig(rate, channels, seconds, rate / 20);
}

kit::PushSourceConfig OpaqueSource(const GUID& major, const GUID& subtype)
{
    kit::PushSourceConfig c;
    CMediaType mt(&major);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&GUID_NULL);
    c.types.push_back(mt);
    c.samples = kit::CountingSamples(2, 64, 400000);
    return c;
}

// Needs COM initialised on the calling thread. A failure is not reported here; Add then returns
// null and FilterNames an empty list.
SourceGraph::SourceGraph()
{
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
}

SourceGraph::~SourceGraph()
{
    // The pin references taken in Add go first; then the graph is stopped before its last
    // reference here is released.
    for (IPin* p : m_pins)
        p->Release();
    if (graph) {
        IMediaControl* control = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->Stop();
            control->Release();
        }
        graph->Release();
    }
}

// The pin stays owned by this object, which releases it in its destructor, so callers must not
// release it or use it afterwards.
IPin* SourceGraph::Add(const kit::PushSourceConfig& config, const wchar_t* name)
{
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(config, &hr);
    if (!source || !graph)
        return nullptr;
    if (FAILED(graph->AddFilter(source, name)))
        return nullptr;
    IPin* pin = kit::FilterPin(source, PINDIR_OUTPUT);
    m_pins.push_back(pin);
    return pin;
}

std::vector<std::string> SourceGraph::FilterNames() const
{
    std::vector<std::string> names;
    IEnumFilters* list = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&list)))
        return names;
    IBaseFilter* f = nullptr;
    while (list->Next(1, &f, nullptr) == S_OK) {
        FILTER_INFO info = {};
        f->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it reports; without this release the graph
        // would never be freed.
        if (info.pGraph)
            info.pGraph->Release();
        names.push_back(Narrow(info.achName));
        f->Release();
    }
    list->Release();
    return names;
}

bool SourceGraph::Has(const std::string& name) const
{
    for (const std::string& n : FilterNames())
        if (n == name)
            return true;
    return false;
}

// Returns the event code that ended the graph, or 0 if it could not be started. The graph is
// stopped in both cases.
long SourceGraph::Run(DWORD timeoutMs)
{
    IMediaControl* control = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))))
        return 0;
    long code = 0;
    if (SUCCEEDED(control->Run()))
        kit::WaitForGraphEnd(graph, &code, timeoutMs);
    control->Stop();
    control->Release();
    return code;
}

std::wstring ProfileManagerRecord::s_lastText;
std::string ProfileManagerRecord::s_drop;

namespace {

// Removes the first streamconfig element of the given kind, end tag included. The kind is matched
// by the start of its media type GUID; a non-empty kind other than "video" means audio. Text
// without such a stream comes back unchanged.
std::wstring DropStream(std::wstring text, const std::string& kind)
{
    if (kind.empty())
        return text;
    const std::wstring major = kind == "video" ? L"{73646976" : L"{73647561";
    const size_t at = text.find(L"<streamconfig majortype=\"" + major);
    if (at == std::wstring::npos)
        return text;
    const std::wstring end = L"</streamconfig>";
    const size_t stop = text.find(end, at);
    if (stop != std::wstring::npos)
        text.erase(at, stop + end.size() - at);
    return text;
}

class Recorder : public CWmProfileManager {
public:
    STDMETHODIMP LoadProfileByData(const WCHAR* text, IWMProfile** profile) override
    {
        // Saved before the cut, so tests see the text as the section wrote it. A null text is
        // recorded as empty.
        ProfileManagerRecord::s_lastText = text ? text : L"";
        const std::wstring changed = DropStream(ProfileManagerRecord::s_lastText, ProfileManagerRecord::s_drop);
        return CWmProfileManager::LoadProfileByData(changed.c_str(), profile);
    }
};

}  // namespace

// Has the signature of WMCreateProfileManager, so it can be used where a function of that type is
// expected.
HRESULT WINAPI ProfileManagerRecord::Create(IWMProfileManager** manager)
{
    *manager = new Recorder;
    return S_OK;
}

// Keeps just the low byte of each character, so it suits ASCII names only.
std::string Narrow(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text)
        s += char(c);
    return s;
}

// A file that cannot be opened gives an empty string, the same as an empty file; FileExists tells
// the two apart. Binary mode keeps line ends unchanged.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Also true for a directory.
bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace sectiontest
