// The wrappers of filter-level interfaces: filters, pins, file source and
// sink, stream configuration, sample grabber, AVI multiplexer settings and
// the capture-device interfaces, plus the filter mapper holder. Every method
// follows the call rule of DSIntWrapper.h unless its comment says
// otherwise. Results that are wrappers come by value; an empty wrapper has
// no owner and holds nothing.
#pragma once

#include <windows.h>
#include "DShowHeaders.h"

#include "AfxString.h"
#include "DSIntWrapper.h"
#include "nArray.h"
#include "nMediaType.h"
#include "qedit_supplement.h"

class nBuffer;
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class nNotifyMap;

namespace DirectShow {

class iGraphBuilder;
class iPin;

class iBaseFilter : public DSIntWrapper<IBaseFilter, IID_IBaseFilter> {
    MVX_DS_WRAPPER(iBaseFilter, IBaseFilter)

    // The index-th pin (from 0) among the pins of that direction, in the
    // filter's order; an empty wrapper (and the line "Filter::GetPin
    // failed") when there is none.
    iPin GetPin(PIN_DIRECTION direction, int index);
    iPin GetInputPin(int index);
    iPin GetOutputPin(int index);
    // A wrapper whose owner is the filter's graph (borrowed: the graph keeps
    // itself alive while the filter is in it), holding nothing yet; empty
    // when the filter is in no graph.
    iGraphBuilder GetGraph();
    // The filter's name in its graph; empty without a filter.
    CString GetName();
    // The vendor text, empty unless the filter answers S_OK.
    CString QueryVendorInfo();

    // Removes the filter from its graph (if any); release also gives the
    // filter back. True whenever a filter is held.
    bool RemoveFromGraph(bool release);
    // Disconnects this side of every connected pin of the filter.
    bool DisconnectAll();
    // True when any pin of the filter is connected.
    bool IsConnected();
};

class iPin : public DSIntWrapper<IPin, IID_IPin> {
    MVX_DS_WRAPPER(iPin, IPin)

    // Gives back what is held and takes the pin as owner.
    iPin& operator=(IPin* pin)
    {
        Release();
        m_pOwner = pin;
        return *this;
    }

    // The type of the pin's connection, filled by the pin (the caller frees
    // its format block).
    bool ConnectionMediaType(AM_MEDIA_TYPE* type)
    {
        return Call([&](IPin* p) { return p->ConnectionMediaType(type); });
    }
    // A wrapper whose owner is the pin's filter, holding nothing yet.
    iBaseFilter GetFilter();
    // Every type the pin enumerates, as deep copies (each also dumped to
    // the debug trace). The array is left alone when the pin enumerates
    // nothing at all.
    bool GetMediaTypes(nArray<nMediaType>& types);
    // The first type, or with skip the first whose subtype is not null (the
    // first type when all are); an empty type when there are none.
    nMediaType GetPreferredMediaType(bool skipWithoutSubtype);
};

class iFileSourceFilter : public DSIntWrapper<IFileSourceFilter, IID_IFileSourceFilter> {
    MVX_DS_WRAPPER(iFileSourceFilter, IFileSourceFilter)

    // An ANSI file name (null passed as null) and an optional type.
    bool Load(const char* fileName, const AM_MEDIA_TYPE* type);
    // The type of the loaded file into type (when not null); the file name
    // the filter hands out is freed.
    bool GetCurFile(nMediaType* type);
};

class iFileSinkFilter : public DSIntWrapper<IFileSinkFilter, IID_IFileSinkFilter> {
    MVX_DS_WRAPPER(iFileSinkFilter, IFileSinkFilter)

    bool SetFileName(const char* fileName, const AM_MEDIA_TYPE* type);
};

class iAMStreamConfig : public DSIntWrapper<IAMStreamConfig, IID_IAMStreamConfig> {
    MVX_DS_WRAPPER(iAMStreamConfig, IAMStreamConfig)

    bool SetFormat(AM_MEDIA_TYPE* type)
    {
        return Call([&](IAMStreamConfig* p) { return p->SetFormat(type); });
    }
    bool GetNumberOfCapabilities(int* count, int* size)
    {
        return Call([&](IAMStreamConfig* p) { return p->GetNumberOfCapabilities(count, size); });
    }
    // The type lands in *type; the caller frees it (DeleteMediaType).
    bool GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
    {
        return Call([&](IAMStreamConfig* p) { return p->GetStreamCaps(index, type, caps); });
    }

    // Format operations of capture and conversion code (CaptureDevices.h).
    typedef nNotifyMap<int, int, nWaveFormatEx, nWaveFormatEx&> AudioFormatList;
    bool GetFormat(nMediaType& type);
    bool SetSubtype(const GUID& subtype);
    bool SetFormatByIndex(int index);
    bool SetAudioFormat(int channels, int samplesPerSec, int avgBytesPerSec);
    bool GetAudioFormats(AudioFormatList& formats, bool clear);
};

class iSampleGrabber : public DSIntWrapper<ISampleGrabber, IID_ISampleGrabber> {
    MVX_DS_WRAPPER(iSampleGrabber, ISampleGrabber)

    bool SetMediaType(const AM_MEDIA_TYPE* type)
    {
        return Call([&](ISampleGrabber* p) { return p->SetMediaType(const_cast<AM_MEDIA_TYPE*>(type)); });
    }
    bool GetConnectedMediaType(AM_MEDIA_TYPE* type)
    {
        return Call([&](ISampleGrabber* p) { return p->GetConnectedMediaType(type); });
    }
    // which: 0 the sample callback, 1 the buffer callback.
    bool SetCallback(ISampleGrabberCB* callback, long which)
    {
        return Call([&](ISampleGrabber* p) { return p->SetCallback(callback, which); });
    }
    bool SetBufferSamples(BOOL keep)
    {
        return Call([&](ISampleGrabber* p) { return p->SetBufferSamples(keep); });
    }

    // The kept sample into a buffer, and as a bitmap file (nSampleGrabber.h).
    bool GetCurrentBuffer(nBuffer& buffer);
    bool SaveBitmap(const char* fileName);
};

class iConfigAviMux : public DSIntWrapper<IConfigAviMux, IID_IConfigAviMux> {
    MVX_DS_WRAPPER(iConfigAviMux, IConfigAviMux)

    bool SetMasterStream(long stream)
    {
        return Call([&](IConfigAviMux* p) { return p->SetMasterStream(stream); });
    }
    bool SetOutputCompatibilityIndex(BOOL oldIndex)
    {
        return Call([&](IConfigAviMux* p) { return p->SetOutputCompatibilityIndex(oldIndex); });
    }
};

class iConfigInterleaving : public DSIntWrapper<IConfigInterleaving, IID_IConfigInterleaving> {
    MVX_DS_WRAPPER(iConfigInterleaving, IConfigInterleaving)

    bool put_Mode(InterleavingMode mode)
    {
        return Call([&](IConfigInterleaving* p) { return p->put_Mode(mode); });
    }
    bool put_Interleaving(const REFERENCE_TIME* period, const REFERENCE_TIME* preroll)
    {
        return Call([&](IConfigInterleaving* p) { return p->put_Interleaving(period, preroll); });
    }
};

class iAMDroppedFrames : public DSIntWrapper<IAMDroppedFrames, IID_IAMDroppedFrames> {
    MVX_DS_WRAPPER(iAMDroppedFrames, IAMDroppedFrames)
};

class iAMVfwCompressDialogs : public DSIntWrapper<IAMVfwCompressDialogs, IID_IAMVfwCompressDialogs> {
    MVX_DS_WRAPPER(iAMVfwCompressDialogs, IAMVfwCompressDialogs)
};

class iAMCrossbar : public DSIntWrapper<IAMCrossbar, IID_IAMCrossbar> {
    MVX_DS_WRAPPER(iAMCrossbar, IAMCrossbar)
};

class iAMAnalogVideoDecoder : public DSIntWrapper<IAMAnalogVideoDecoder, IID_IAMAnalogVideoDecoder> {
    MVX_DS_WRAPPER(iAMAnalogVideoDecoder, IAMAnalogVideoDecoder)
};

// The fifteen arguments of IFilterMapper2::EnumMatchingFilters, in order.
struct EnumMatchingFiltersArgs {
    IEnumMoniker** ppEnum = nullptr;
    DWORD flags = 0;
    BOOL exactMatch = FALSE;
    DWORD minMerit = 0;
    BOOL inputNeeded = FALSE;
    DWORD inputTypeCount = 0;
    const GUID* inputTypes = nullptr;
    const REGPINMEDIUM* inputMedium = nullptr;
    const CLSID* inputPinCategory = nullptr;
    BOOL render = FALSE;
    BOOL outputNeeded = FALSE;
    DWORD outputTypeCount = 0;
    const GUID* outputTypes = nullptr;
    const REGPINMEDIUM* outputMedium = nullptr;
    const CLSID* outputPinCategory = nullptr;
};

// The filter mapper: a plain holder (no owner, no lazy query) that follows
// the call rule once it holds a mapper.
class iFilterMapper2 {
public:
    iFilterMapper2() = default;
    virtual ~iFilterMapper2();
    iFilterMapper2(const iFilterMapper2&) = delete;
    iFilterMapper2& operator=(const iFilterMapper2&) = delete;

    // Creates the platform's mapper (giving back a previous one).
    bool Create();
    void Release();
    IFilterMapper2* Get() const { return m_pMapper; }
    // False without a call when no mapper is held.
    bool EnumMatchingFilters(const EnumMatchingFiltersArgs* args);

private:
    IFilterMapper2* m_pMapper = nullptr;
};

}  // namespace DirectShow
