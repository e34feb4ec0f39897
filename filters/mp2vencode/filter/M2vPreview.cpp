// The preview pin's copies, the snapshot of the held picture as a BMP file
// and the skip switch.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "DebugTrace.h"
#include "M2vEncoderFilter.h"

#include <uuids.h>
#include "PlanarYuvConverters.h"
#include "YuvToRgb.h"

// Sends a copy in a buffer of the preview pin's own, so the sample that the engine still has to
// convert is not shared with the preview. GetDeliveryBuffer may block or fail; on failure this
// preview is left out and encoding goes on.
void m2vEnc::DeliverPreview(IMediaSample* pSample)
{
    IMediaSample* out = nullptr;
    if (FAILED(m_pPreviewPin->GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out) {
        DbgLog((LOG_ERROR, 0, "DeliverPreview: GetDeliveryBuffer failed!"));
        return;
    }
    BYTE *src = nullptr, *dst = nullptr;
    long bytes = 0;
    if (SUCCEEDED(pSample->GetPointer(&src)) && SUCCEEDED(out->GetPointer(&dst)) && src && dst) {
        bytes = pSample->GetActualDataLength();
        // A smaller preview buffer gets a cut-off copy rather than an overrun. If either pointer
        // is missing, the sample still goes out, with a length of 0.
        if (bytes > out->GetSize())
            bytes = out->GetSize();
        if (bytes > 0)
            memcpy(dst, src, bytes);
    }
    REFERENCE_TIME ms = 0, me = 0;
    if (pSample->GetMediaTime(&ms, &me) == S_OK)
        out->SetMediaTime(&ms, &me);
    out->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    out->SetPreroll(pSample->IsPreroll() == S_OK);
    out->SetDiscontinuity(pSample->IsDiscontinuity() == S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    // S_OK means that the sample carries a media type; the structure handed out belongs to the
    // caller and is freed here once it has been passed on.
    if (pSample->GetMediaType(&mt) == S_OK && mt) {
        out->SetMediaType(mt);
        DeleteMediaType(mt);
    }
    out->SetActualDataLength(bytes > 0 ? bytes : 0);
    m_pPreviewPin->Deliver(out);
    out->Release();
}

// Any nonzero mode makes Receive send its pictures through SkipPath, to the preview and not to the
// engine.
STDMETHODIMP m2vEnc::SetPreviewMode(int mode)
{
    m_PreviewMode = mode;
    DbgLog((LOG_TRACE, 1, "SetPreviewMode = %d", mode));
    return S_OK;
}

// Measures the skip in stream time and adds it to a running sum that HandOver takes off the
// picture times. A skip from 50000000 to 80000000 adds 30000000, 3 s, so the frame numbers close
// up over the gap.
STDMETHODIMP m2vEnc::SetSkip(int skip)
{
    CRefTime now;
    if (skip) {
        if (SUCCEEDED(StreamTime(now)))
            m_SkipStart = now;
    } else {
        REFERENCE_TIME t = 0;
        if (SUCCEEDED(StreamTime(now)))
            t = now;
        m_lSkippedInterval += static_cast<LONG>(t - m_SkipStart);
        DbgLog((LOG_TRACE, 0, "lSkippedInterval : %ld", static_cast<long>(m_lSkippedInterval)));
    }
    m_bSkip = skip;
    return S_OK;
}

// Saves the picture in the slot; once getVideo has taken it the slot is empty and the call fails.
// The sample lock is held to the end, so the picture cannot be released while it is read, and
// getVideo and HandOver wait until the file is written.
STDMETHODIMP m2vEnc::Snap(const char* fileName)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(&m_pInputPin->m_csSample);
    if (!m_pReceivedSample)
        return E_FAIL;
    BYTE* data = nullptr;
    if (FAILED(m_pReceivedSample->GetPointer(&data)) || !data)
        return E_FAIL;
    const long actual = m_pReceivedSample->GetActualDataLength();
    BITMAPINFOHEADER h = m_bmiInput;
    const GUID sub = *m_pInputPin->CurrentMediaType().Subtype();
    const int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The limit keeps the size sums below within an int: 16384 * 16384 * 4 is 2^30.
    if (w < 1 || ht < 1 || w > 16384 || ht > 16384)
        return E_FAIL;
    // Apart from RGB32 the file is described as 24-bit RGB, the format that convertYUV420SEToRGB24
    // produces further down.
    if (sub != MEDIASUBTYPE_RGB32) {
        h.biCompression = BI_RGB;
        h.biBitCount = 24;
        h.biSizeImage = w * 3 * ht;
    } else if (h.biSizeImage == 0) {
        h.biSizeImage = w * 4 * ht;
    }
    const DWORD image = h.biSizeImage;
    const DWORD colours = h.biClrUsed;
    if (colours > 256)
        return E_FAIL;
    // Zeroed, so that a short RGB sample leaves the rest of the picture at 0.
    std::vector<BYTE> pixels(image, 0);
    const bool yuy2 = sub == MEDIASUBTYPE_YUY2, uyvy = sub == MEDIASUBTYPE_UYVY;
    const bool planar = sub == MEDIASUBTYPE_YV12 || sub == MEDIASUBTYPE_IYUV || sub == MEDIASUBTYPE_I420;
    if (yuy2 || uyvy || planar) {
        // The picture through the engine's planar format back to RGB, so
        // the file shows the colours the encoder sees.
        const size_t need = planar ? static_cast<size_t>(w) * ht * 3 / 2 : static_cast<size_t>(w) * ht * 2;
        // A sample shorter than its picture is refused before a converter reads it. At 720x576
        // that is 622080 bytes for the planar formats and 829440 for the packed ones.
        if (actual < 0 || static_cast<size_t>(actual) < need)
            return E_FAIL;
        std::vector<MvxWord> yp(static_cast<size_t>(w) * ht), up(static_cast<size_t>(w / 2) * (ht / 2) + 16),
            vp(up.size());
        if (yuy2)
            convertYUY2ToYUV420SE_MMX(0, w, ht, data, yp.data(), up.data(), vp.data());
        else if (uyvy)
            convertUYVYToYUV420SE_MMX(0, w, ht, data, yp.data(), up.data(), vp.data());
        else if (sub == MEDIASUBTYPE_YV12)
            convertYV12ToYUV420SE_MMX(w, ht, data, yp.data(), up.data(), vp.data());
        else
            convertI420ToYUV420SE_MMX(w, ht, data, yp.data(), up.data(), vp.data());
        convertYUV420SEToRGB24(w, ht, yp.data(), up.data(), vp.data(), pixels.data());
    } else {
        const DWORD n = actual > 0 ? (static_cast<DWORD>(actual) < image ? actual : image) : 0;
        memcpy(pixels.data(), data, n);
    }

    // Opened only after the picture has been converted, so a refused picture leaves an existing
    // file as it was; from here on an old file is overwritten.
    HANDLE file =
        CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    // The pixels follow both headers and the colour table: offset 54 when there are no colours.
    fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof h + 4 * colours;
    h.biSize = sizeof h;
    fh.bfSize = fh.bfOffBits + image;
    std::vector<BYTE> table(4 * colours, 0);
    DWORD written = 0;
    // Each write runs only if those before it were complete. After a failure the file is closed
    // but stays on disk, cut short.
    bool ok = WriteFile(file, &fh, sizeof fh, &written, nullptr) && written == sizeof fh;
    ok = ok && WriteFile(file, &h, sizeof h, &written, nullptr) && written == sizeof h;
    if (ok && colours)
        ok = WriteFile(file, table.data(), 4 * colours, &written, nullptr) && written == 4 * colours;
    ok = ok && WriteFile(file, pixels.data(), image, &written, nullptr) && written == image;
    CloseHandle(file);
    return ok ? S_OK : E_FAIL;
}
