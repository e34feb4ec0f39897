// The COM interfaces and identifiers of the splitter filter and its pins
// beyond the system's own: the reader abort hook, the key-frame, buffer and
// bit-rate reports, and the class id of the MPEG splitter.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <selectany_guid.h>

MVX_SELECTANY_GUID(CLSID_MpegSplitter, 0x0994D1E8, 0xB697, 0x47DE, 0xB1, 0xE3, 0x36, 0xD2, 0x69, 0x37, 0xD5, 0xB4);

MVX_SELECTANY_GUID(IID_IAbortableReader, 0x6DDB4EE7, 0x45A0, 0x4459, 0xA5, 0x08, 0xBD, 0x77, 0xB3, 0x2C, 0x91, 0xB2);
MVX_SELECTANY_GUID(IID_ISplitterKeyFrameInfo, 0x01A5BBD3, 0xFE71, 0x487C, 0xA2, 0xEC, 0xF5, 0x85, 0x91, 0x8A, 0x87,
                   0x24);
MVX_SELECTANY_GUID(IID_ISplitterBufferInfo, 0x46070104, 0x1318, 0x4A82, 0x88, 0x22, 0xE9, 0x9A, 0xB7, 0xCD, 0x15, 0xC1);
MVX_SELECTANY_GUID(IID_ISplitterBitRateInfo, 0xEB2CD9E6, 0xBA08, 0x4ACB, 0xAA, 0x0F, 0x3D, 0x8D, 0x0D, 0xD5, 0x21,
                   0xCA);

// Offered by a reader whose reads can wait for a growing input: the event,
// once signalled, makes a waiting read return early.
struct IAbortableReader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetAbortEvent(HANDLE event) = 0;
};

// Key-frame tables; the MPEG splitter keeps none and answers E_NOTIMPL.
struct ISplitterKeyFrameInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetKeyFrameCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKeyFrames(const GUID* format, REFERENCE_TIME* times, UINT* count) = 0;
};

// The output queues of the filter.
struct ISplitterBufferInfo : public IUnknown {
    virtual int STDMETHODCALLTYPE GetOutputCount() = 0;
    // S_OK for a connected pin, S_FALSE for an unconnected one,
    // E_INVALIDARG for an index outside the pins.
    virtual HRESULT STDMETHODCALLTYPE GetQueueStatus(int index, int& packets, int& bytes) = 0;
    // 0 while the delivery threads run at normal priority, -1 while lowered.
    virtual int STDMETHODCALLTYPE GetDeliveryPriority() = 0;
};

// The measured bit rates of an output pin, in bit/s.
struct ISplitterBitRateInfo : public IUnknown {
    virtual DWORD STDMETHODCALLTYPE GetRecentBitRate() = 0;
    virtual DWORD STDMETHODCALLTYPE GetMeanBitRate() = 0;
};

__CRT_UUID_DECL(IAbortableReader, 0x6DDB4EE7, 0x45A0, 0x4459, 0xA5, 0x08, 0xBD, 0x77, 0xB3, 0x2C, 0x91, 0xB2)
__CRT_UUID_DECL(ISplitterKeyFrameInfo, 0x01A5BBD3, 0xFE71, 0x487C, 0xA2, 0xEC, 0xF5, 0x85, 0x91, 0x8A, 0x87, 0x24)
__CRT_UUID_DECL(ISplitterBufferInfo, 0x46070104, 0x1318, 0x4A82, 0x88, 0x22, 0xE9, 0x9A, 0xB7, 0xCD, 0x15, 0xC1)
__CRT_UUID_DECL(ISplitterBitRateInfo, 0xEB2CD9E6, 0xBA08, 0x4ACB, 0xAA, 0x0F, 0x3D, 0x8D, 0x0D, 0xD5, 0x21, 0xCA)
