// The decoder filter's class id, its output layout "VY16" and the custom
// interfaces a host program may drive: settings, region of interest and
// timing (frame dropping, counters, the planar copy).
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <stdint.h>

#include "selectany_guid.h"

MVX_SELECTANY_GUID(CLSID_MPEG2Decoder, 0xBCF9A35A, 0xCD1F, 0x4D4A, 0xAD, 0x6D, 0x0A, 0x13, 0xDC, 0xB1, 0x32, 0xC9);
MVX_SELECTANY_GUID(MEDIASUBTYPE_VY16, 0xDD27FD05, 0x01FD, 0x4CA7, 0x86, 0xB7, 0x1A, 0x0D, 0x4C, 0x92, 0xF3, 0xF8);
MVX_SELECTANY_GUID(IID_IMpeg2DecoderSettings, 0xA6C61113, 0xB27A, 0x4D69, 0xBD, 0xE7, 0xEC, 0x71, 0xE9, 0x68, 0x66,
                   0xF4);
MVX_SELECTANY_GUID(IID_IDecoderRoi, 0x3DCA42FF, 0x758D, 0x4C73, 0xB9, 0x20, 0xFF, 0x6B, 0x18, 0x3B, 0xEA, 0x87);
MVX_SELECTANY_GUID(IID_IDecoderRoi2, 0xD9449278, 0x3BEA, 0x414E, 0x81, 0xA7, 0xEC, 0x28, 0x76, 0xEF, 0x39, 0xA7);
MVX_SELECTANY_GUID(IID_IDecoderTiming, 0x0D634BDD, 0x5F8B, 0x465B, 0x81, 0x74, 0xF6, 0x89, 0xD6, 0x61, 0x67, 0x66);

// What a displayed picture goes through before conversion.
enum DeinterlaceMode {
    DeinterlaceAuto = 0,        // none for progressive or film material, else blend
    DeinterlaceNone = 1,        // weave: the frame as decoded
    DeinterlaceBlend = 2,       // vertical 1-2-1 filter
    DeinterlaceBob = 3,         // one field, the other interpolated; half the display time
    DeinterlaceFieldShift = 4,  // this picture's first field with the previous picture's second
};

// The planar copy of YV12, I420 and IYUV output, replaceable by a host:
// copies h luma rows and the chroma rows of every second luma row of 4:2:0
// planes (chroma pitches are half the luma pitches). Nonzero on success.
// The caller removes the arguments.
typedef int(__cdecl* FrameCopyFunction)(void* reserved, int32_t width, int32_t height, uint8_t* dstY, uint8_t* dstU,
                                        uint8_t* dstV, int32_t dstPitch, const uint8_t* srcY, const uint8_t* srcU,
                                        const uint8_t* srcV, int32_t srcPitch);

// Getters return the value itself.
struct IMpeg2DecoderSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetDeinterlace(int32_t mode) = 0;
    virtual int32_t STDMETHODCALLTYPE GetDeinterlace() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBrightness(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetContrast(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHue(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSaturation(double value) = 0;
    virtual double STDMETHODCALLTYPE GetBrightness() = 0;
    virtual double STDMETHODCALLTYPE GetContrast() = 0;
    virtual double STDMETHODCALLTYPE GetHue() = 0;
    virtual double STDMETHODCALLTYPE GetSaturation() = 0;
    // Stored only; it changes nothing in decoding.
    virtual HRESULT STDMETHODCALLTYPE SetOptionFlag(bool on) = 0;
    virtual bool STDMETHODCALLTYPE GetOptionFlag() = 0;
    // Output families offered to negotiation: YV12, I420, IYUV / YUY2 /
    // ARGB32, RGB32, RGB24, RGB565. A change applies to the next connection.
    virtual HRESULT STDMETHODCALLTYPE SetYuvPlanar(bool on) = 0;
    virtual bool STDMETHODCALLTYPE GetYuvPlanar() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetYuvPacked(bool on) = 0;
    virtual bool STDMETHODCALLTYPE GetYuvPacked() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRgb(bool on) = 0;
    virtual bool STDMETHODCALLTYPE GetRgb() = 0;
};

// A rectangle of each picture (right and bottom exclusive, even values),
// decoded with a border around it; set while stopped, before the output
// connects.
struct IDecoderRoi : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetROI(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                             int32_t border) = 0;
};

// Edges per luma row; lefts are rounded down to multiples of 128 in the
// caller's array.
struct IDecoderRoi2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetROI2(int32_t top, int32_t bottom, int32_t border, int32_t* lefts,
                                              int32_t* rights, int32_t count) = 0;
};

struct IDecoderTiming : public IUnknown {
    // 0 keeps the stream's times; any other mode delivers continuous times.
    virtual HRESULT STDMETHODCALLTYPE SetDropMode(int32_t mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameCounts(int64_t* dropped, int64_t* total) = 0;
    // E_POINTER for null.
    virtual HRESULT STDMETHODCALLTYPE SetFrameCopyFunction(FrameCopyFunction copy) = 0;
};
