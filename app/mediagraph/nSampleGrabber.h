// The platform's sample grabber as the program uses it: a holder of the
// grabber filter through both its IBaseFilter (what the graph operations
// take) and ISampleGrabber (what is configured), and the base class of the
// objects that receive its callbacks.
//
//   class FrameCounter : public DirectShow::iSampleGrabberCB {
//       void OnSample(double time, IMediaSample* sample) override;  // streaming thread
//   } counter;
//   DirectShow::nSampleGrabber grabber;
//   grabber.Create();
//   graph.AddFilter(static_cast<DirectShow::iBaseFilter&>(grabber), "Grabber");
//   grabber.SetMediaType(&rgb24);                 // before connecting
//   grabber.SetCallback(&counter, 0);             // 0 OnSample, 1 OnBuffer
//   ...
//   grabber.SetBufferSamples(TRUE);               // keep a copy of each sample
//   grabber.SaveBitmap("C:\\frame.bmp");          // the kept frame as a BMP file
#pragma once

#include <windows.h>
#include <dshow.h>

#include "WrappersFilter.h"

namespace DirectShow {

// The callback base. The grabber's references change nothing: the object
// lives as long as whatever contains it. SampleCB and BufferCB run on the
// graph's streaming thread and always answer S_OK.
class iSampleGrabberCB : public ISampleGrabberCB {
public:
    // The object itself for IID_ISampleGrabberCB and IID_IUnknown, without
    // a reference; E_NOINTERFACE otherwise.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, long length) override;

    // Overridables; the base versions do nothing.
    virtual void OnSample(double sampleTime, IMediaSample* sample);
    virtual void OnBuffer(double sampleTime, BYTE* buffer, long length);

protected:
    iSampleGrabberCB() = default;
    ~iSampleGrabberCB() = default;
};

class nSampleGrabber : public iBaseFilter, public iSampleGrabber {
public:
    nSampleGrabber() = default;
    // The grabber part first, then the filter part.
    ~nSampleGrabber() override;
    nSampleGrabber(const nSampleGrabber&) = delete;
    nSampleGrabber& operator=(const nSampleGrabber&) = delete;

    // Gives back what it held and creates a new grabber; the filter part
    // then queries IBaseFilter from the same object. True when created.
    bool Create();
    // Both parts; true when either held an interface.
    bool Release() override;
};

}  // namespace DirectShow
