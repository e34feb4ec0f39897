#include "nSampleGrabber.h"

#include <cstring>

#include "AfxFile.h"
#include "MediaType.h"
#include "nBuffer.h"
#include "nMediaType.h"

namespace DirectShow {

// ---- callbacks ------------------------------------------------------------------------

STDMETHODIMP iSampleGrabberCB::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ISampleGrabberCB || riid == IID_IUnknown) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP iSampleGrabberCB::SampleCB(double sampleTime, IMediaSample* sample)
{
    OnSample(sampleTime, sample);
    return S_OK;
}

STDMETHODIMP iSampleGrabberCB::BufferCB(double sampleTime, BYTE* buffer, long length)
{
    OnBuffer(sampleTime, buffer, length);
    return S_OK;
}

void iSampleGrabberCB::OnSample(double, IMediaSample*) {}

void iSampleGrabberCB::OnBuffer(double, BYTE*, long) {}

// ---- the holder -----------------------------------------------------------------------

nSampleGrabber::~nSampleGrabber()
{
    iSampleGrabber::Release();
    iBaseFilter::Release();
}

bool nSampleGrabber::Create()
{
    Release();
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleGrabber,
                                  reinterpret_cast<void**>(iSampleGrabber::HeldAddress()));
    if (FAILED(hr))
        *iSampleGrabber::HeldAddress() = nullptr;
    else
        iBaseFilter::Attach(iSampleGrabber::GetHeld());
    return CheckResult(hr);
}

bool nSampleGrabber::Release()
{
    bool grabber = iSampleGrabber::Release();
    bool filter = iBaseFilter::Release();
    return grabber || filter;
}

// ---- the kept sample ---------------------------------------------------------------------

bool iSampleGrabber::GetCurrentBuffer(nBuffer& buffer)
{
    if (!IsValid())
        return false;
    long size = 0;
    m_pHeld->GetCurrentBuffer(&size, nullptr);
    if (!buffer.Alloc(size > 0 ? static_cast<DWORD>(size) : 0))
        return false;
    long copied = static_cast<long>(buffer.size);
    HRESULT hr = m_pHeld->GetCurrentBuffer(&copied, reinterpret_cast<long*>(buffer.data));
    // The grabber reports what it copied; never more than the block holds.
    if (SUCCEEDED(hr) && copied >= 0 && static_cast<DWORD>(copied) < buffer.size)
        buffer.size = static_cast<DWORD>(copied);
    return CheckResult(hr);
}

namespace {

// The bitmap header of a connected uncompressed RGB type whose pixels can
// be written behind a 54-byte header: a VIDEOINFOHEADER of 16 or more bits
// per pixel without colour masks. Null for anything else.
const BITMAPINFOHEADER* PlainRgbHeader(const nMediaType& type)
{
    if (type.formattype != FORMAT_VideoInfo || type.cbFormat != sizeof(VIDEOINFOHEADER) || !type.pbFormat)
        return nullptr;
    const BITMAPINFOHEADER* header = &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biCompression != BI_RGB || header->biBitCount < 16)
        return nullptr;
    return header;
}

// The bytes of the picture the header describes: rows padded to four bytes.
ULONGLONG ImageBytes(const BITMAPINFOHEADER& header)
{
    LONGLONG width = header.biWidth < 0 ? -static_cast<LONGLONG>(header.biWidth) : header.biWidth;
    LONGLONG height = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight) : header.biHeight;
    ULONGLONG stride = static_cast<ULONGLONG>((width * header.biBitCount + 31) / 32) * 4;
    return stride * static_cast<ULONGLONG>(height);
}

}  // namespace

bool iSampleGrabber::SaveBitmap(const char* fileName)
{
    if (!IsValid() || !fileName)
        return false;
    nBuffer pixels;
    GetCurrentBuffer(pixels);
    nMediaType type;
    AM_MEDIA_TYPE connected = {};
    if (GetConnectedMediaType(&connected)) {
        type = &connected;
        ::FreeMediaType(connected);
    }
    // Without a frame, or without a header that describes it, there is
    // nothing a bitmap file could hold.
    const BITMAPINFOHEADER* header = PlainRgbHeader(type);
    if (!header || pixels.size == 0)
        return false;
    // A kept sample shorter than the picture its header describes would
    // make a bitmap file whose pixels end before its rows do.
    if (pixels.size < ImageBytes(*header))
        return false;

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = pixels.size + sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    BITMAPINFOHEADER info = {};
    std::memcpy(&info, header, sizeof(info));
    info.biSize = sizeof(BITMAPINFOHEADER);

    CFile out;
    if (!out.Open(fileName, CFile::modeCreate | CFile::modeWrite))
        return false;
    try {
        out.Write(&file, sizeof(file));
        out.Write(&info, sizeof(info));
        out.Write(pixels.data, pixels.size);
        out.Close();
    } catch (CException* error) {
        error->Delete();
        out.Abort();
        DeleteFileA(fileName);  // a half-written picture is no picture
        return false;
    }
    return true;
}

}  // namespace DirectShow
