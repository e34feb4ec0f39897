// The MPEG video encoder filter's class ids and the interfaces through
// which the conversion program configures it and an application previews
// what it encodes.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "encoder_skip.h"

struct m2vOptions;

// {EFD8A271-7391-11D4-8807-00E018A8539A}
DEFINE_GUID(CLSID_M2vEncoder, 0xEFD8A271, 0x7391, 0x11D4, 0x88, 0x07, 0x00, 0xE0, 0x18, 0xA8, 0x53, 0x9A);
// {EFD8A272-7391-11D4-8807-00E018A8539A}
DEFINE_GUID(CLSID_M2vEncoderInfoPage, 0xEFD8A272, 0x7391, 0x11D4, 0x88, 0x07, 0x00, 0xE0, 0x18, 0xA8, 0x53, 0x9A);
// {8672BC3E-517D-4892-A79A-401992D621CC}
DEFINE_GUID(CLSID_M2vEncoderOptionsPage, 0x8672BC3E, 0x517D, 0x4892, 0xA7, 0x9A, 0x40, 0x19, 0x92, 0xD6, 0x21, 0xCC);
// {EFD8A273-7391-11D4-8807-00E018A8539A}: the filter object itself, for
// code inside the encoder's module.
DEFINE_GUID(IID_m2vEnc, 0xEFD8A273, 0x7391, 0x11D4, 0x88, 0x07, 0x00, 0xE0, 0x18, 0xA8, 0x53, 0x9A);

// {9A058FE4-A7EA-4665-9E5B-DB662470E45B}
DEFINE_GUID(IID_IEncoderPreview, 0x9A058FE4, 0xA7EA, 0x4665, 0x9E, 0x5B, 0xDB, 0x66, 0x24, 0x70, 0xE4, 0x5B);
// {8B658C07-BC53-407F-A96F-39FCB630F84F}
DEFINE_GUID(IID_IM2vEncoderOptions, 0x8B658C07, 0xBC53, 0x407F, 0xA9, 0x6F, 0x39, 0xFC, 0xB6, 0x30, 0xF8, 0x4F);
// {36006032-6FD9-414F-AA61-AA0781F313FA}
DEFINE_GUID(IID_IM2vEncoderOptions2, 0x36006032, 0x6FD9, 0x414F, 0xAA, 0x61, 0xAA, 0x07, 0x81, 0xF3, 0x13, 0xFA);

MIDL_INTERFACE("9A058FE4-A7EA-4665-9E5B-DB662470E45B")
IEncoderPreview : public IUnknown
{
public:
    // Nonzero: pictures only reach the preview pin, nothing is encoded.
    virtual HRESULT STDMETHODCALLTYPE SetPreviewMode(int mode) = 0;
    // Writes the picture being encoded as a BMP file; E_FAIL when no
    // picture is held or the file cannot be written.
    virtual HRESULT STDMETHODCALLTYPE Snap(const char* fileName) = 0;
};
__CRT_UUID_DECL(IEncoderPreview, 0x9A058FE4, 0xA7EA, 0x4665, 0x9E, 0x5B, 0xDB, 0x66, 0x24, 0x70, 0xE4, 0x5B)

MIDL_INTERFACE("8B658C07-BC53-407F-A96F-39FCB630F84F")
IM2vEncoderOptions : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE SetOptions(int codec, int profile, int bitrate, int N, int M, int speed,
                                                 int motionEstimation, int frameRate, int interlaced, int width,
                                                 int height, int resize, int ntsc) = 0;
};
__CRT_UUID_DECL(IM2vEncoderOptions, 0x8B658C07, 0xBC53, 0x407F, 0xA9, 0x6F, 0x39, 0xFC, 0xB6, 0x30, 0xF8, 0x4F)

// Fills one trailer picture's Y, U and V planes; 0 when no more come.
typedef int(__stdcall* M2vEncoderTrailerFn)(unsigned short* y, unsigned short* u, unsigned short* v);

MIDL_INTERFACE("36006032-6FD9-414F-AA61-AA0781F313FA")
IM2vEncoderOptions2 : public IUnknown
{
public:
    // Copies the caller's options block into the process's and repairs it.
    virtual HRESULT STDMETHODCALLTYPE SetOptions2(m2vOptions * options) = 0;
    // Pictures served before the first received one.
    virtual HRESULT STDMETHODCALLTYPE SetTrailer(int frames, M2vEncoderTrailerFn callback) = 0;
};
__CRT_UUID_DECL(IM2vEncoderOptions2, 0x36006032, 0x6FD9, 0x414F, 0xAA, 0x61, 0xAA, 0x07, 0x81, 0xF3, 0x13, 0xFA)
