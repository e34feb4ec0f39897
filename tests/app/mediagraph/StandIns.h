// Test stand-ins for filters Wine does not have: splitters under the class
// ids the source section hard-wires (the platform MPEG-2 Demultiplexer and
// Splitter, the outside splitter, mpgsplitter), a multiple-file source that
// records the IMultiFileSource calls it gets, and a system device
// enumerator over fake monikers that counts how often it is asked.
// Register them in the test process with kit::ClassRegistration.
#pragma once

#include "KitTypes.h"
#include "multifilesource.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// The class ids the source section creates by.
extern const CLSID CLSID_Mpeg2Demultiplexer;  // {AFB6C280-2C41-11D3-8A60-0000F81E0E4A}
extern const CLSID CLSID_Mpeg2Splitter;       // {3AE86B20-7BE8-11D1-ABE6-00A0C905F375}
extern const CLSID CLSID_OutsideSplitter;     // {02CC5F21-B683-4280-ACF2-0692764FA171}
extern const CLSID CLSID_MpgSplitter;         // {0994D1E8-B697-47DE-B1E3-36D26937D5B4}

// A video and an audio type as a splitter's output pins would offer them.
CMediaType VideoType(const GUID& subtype = MEDIASUBTYPE_MPEG2_VIDEO);
CMediaType AudioType(const GUID& subtype = MEDIASUBTYPE_MPEG2_AUDIO);

struct SplitterConfig {
    std::vector<GUID> inputSubtypes;               // empty: any type
    std::vector<std::vector<CMediaType>> outputs;  // one list of types per output pin
};

// A splitter with one input pin and the configured output pins. It never
// streams; it only connects and shows its pins. GetClassID answers the
// class id it was made under.
class Splitter : public CBaseFilter {
public:
    static Splitter* Create(const CLSID& clsid, const SplitterConfig& config, HRESULT* phr);
    ~Splitter() override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

private:
    Splitter(const CLSID& clsid, const SplitterConfig& config, HRESULT* phr);
    class InputPin;
    CCritSec m_lock;
    SplitterConfig m_config;
    std::vector<CBasePin*> m_pins;  // the input pin first
};

// Registers a splitter stand-in (creator for kit::ClassRegistration).
std::function<CUnknown*(LPUNKNOWN, HRESULT*)> SplitterCreator(const CLSID& clsid, SplitterConfig config);
// A creator that refuses, as an unregistered class does.
std::function<CUnknown*(LPUNKNOWN, HRESULT*)> RefusingCreator();

// What the multiple-file source stand-in was told, one line per call:
// "Load(C:\x.lst)", "ResetStreams()", "SetTitle(3)", "AddAudioStream(<null>,0,1)" ...
typedef std::shared_ptr<std::vector<std::string>> CallLog;

class MultiFileSource : public CBaseFilter, public IFileSourceFilter, public IMultiFileSource {
public:
    static MultiFileSource* Create(CallLog log, bool withInterface, HRESULT* phr);
    ~MultiFileSource() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    STDMETHODIMP ResetStreams() override;
    STDMETHODIMP SetReadMode(int mode) override;
    int STDMETHODCALLTYPE GetReadMode() override { return m_mode; }
    STDMETHODIMP SetTitle(int titleSet) override;
    STDMETHODIMP SetPgc(int pgc) override;
    STDMETHODIMP SetAudioStream(int stream) override;
    STDMETHODIMP SetAudioFile(const char* file) override;
    STDMETHODIMP AddAudioStream(const char* file, int type, int stream) override;
    STDMETHODIMP AddSubtitleStream(const char* file, int stream) override;
    double STDMETHODCALLTYPE GetSomeParam() override { return 2.0; }

private:
    MultiFileSource(CallLog log, bool withInterface, HRESULT* phr);
    void Record(const std::string& line);
    CCritSec m_lock;
    CallLog m_log;
    bool m_withInterface;
    int m_mode = 0;
    std::wstring m_file;
    CBaseOutputPin* m_pPin;
};

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> MultiFileSourceCreator(CallLog log, bool withInterface = true);

// One device of the enumerator stand-in.
struct FakeDevice {
    std::wstring displayName;
    std::wstring friendlyName;  // empty: the bag has no "FriendlyName"
    std::wstring devicePath;    // empty: no "DevicePath"
};

// The devices of one category, shared with the test so that it can add a
// device between two lookups.
struct FakeCategory {
    GUID category;
    std::vector<FakeDevice> devices;
};
struct FakeDeviceTable {
    std::vector<FakeCategory> categories;
    long enumerations = 0;  // CreateClassEnumerator calls so far
};

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> DeviceEnumCreator(std::shared_ptr<FakeDeviceTable> table);

}  // namespace standin
