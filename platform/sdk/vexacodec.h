// The MPEG-4 and H.264 video encoder filters (m4vcoder, avccoder) as the
// program and the property page see them: class ids, IVexaCodecOpts with
// the two option blocks the program fills, and IVexaPageProps with the
// descriptor rows of the page. The blocks cross module boundaries as raw
// memory, so their layout is fixed here and checked below.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

#include "selectany_guid.h"

// {28BA68B9-B38A-49F7-9617-E52310536D9B}
MVX_SELECTANY_GUID(CLSID_Mpeg4Encoder, 0x28ba68b9, 0xb38a, 0x49f7, 0x96, 0x17, 0xe5, 0x23, 0x10, 0x53, 0x6d, 0x9b);
// {B5F45B8B-F567-4CF6-9405-AB3857217DF5}
MVX_SELECTANY_GUID(CLSID_Mpeg4EncoderPropertyPage, 0xb5f45b8b, 0xf567, 0x4cf6, 0x94, 0x05, 0xab, 0x38, 0x57, 0x21, 0x7d,
                   0xf5);
// {A88889A8-3C2A-4A32-8EAA-755D491D02A0}
MVX_SELECTANY_GUID(CLSID_H264Encoder, 0xa88889a8, 0x3c2a, 0x4a32, 0x8e, 0xaa, 0x75, 0x5d, 0x49, 0x1d, 0x02, 0xa0);
// {7A8F0A5A-AEDC-4FA5-AB94-2E3FB1268DB3}
MVX_SELECTANY_GUID(CLSID_H264EncoderPropertyPage, 0x7a8f0a5a, 0xaedc, 0x4fa5, 0xab, 0x94, 0x2e, 0x3f, 0xb1, 0x26, 0x8d,
                   0xb3);
// {698E0F57-B828-4C40-8867-095FF49F77D6}
MVX_SELECTANY_GUID(IID_IVexaCodecOpts, 0x698e0f57, 0xb828, 0x4c40, 0x88, 0x67, 0x09, 0x5f, 0xf4, 0x9f, 0x77, 0xd6);
// {78F69DDC-67D6-4109-8FA1-B2D52CDE3412}
MVX_SELECTANY_GUID(IID_IVexaPageProps, 0x78f69ddc, 0x67d6, 0x4109, 0x8f, 0xa1, 0xb2, 0xd5, 0x2c, 0xde, 0x34, 0x12);

// The common base of every codec option block handed to IVexaCodecOpts
// (the outside audio encoders' blocks derive from it too); it adds no bytes.
struct QORV4_BaseCodecOpts {};

#pragma pack(push, 4)

// The MPEG-4 filter's 400-byte block. From encodedWidth on the fields stand
// in the order of the engine's MPEG-4 parameter set; "further" fields pass
// to the engine unchanged and reserved ranges are never copied.
struct QORV4_Mpeg4EncoderParams : QORV4_BaseCodecOpts {
    int32_t width;            // +0
    int32_t height;           // +4
    int32_t colorFormat;      // +8
    int32_t kbitrate;         // +12, units of 1024 bit/s
    int32_t aspectX;          // +16
    int32_t aspectY;          // +20
    double frameRate;         // +24; 0.0: the source's rate
    double duration;          // +32
    int32_t interlaceType;    // +40
    int32_t reserved44;       // +44
    int32_t profileLevel;     // +48, index 0..13
    int32_t encodedWidth;     // +52
    int32_t encodedHeight;    // +56
    int32_t reserved60;       // +60
    int32_t timeResolution;   // +64
    int32_t timeIncrement;    // +68
    int32_t further72[3];     // +72
    int32_t reserved84[16];   // +84
    int32_t further148[2];    // +148
    int32_t reserved156[16];  // +156
    int32_t further220;       // +220
    int32_t quantI;           // +224
    int32_t quantP;           // +228
    int32_t quantB;           // +232
    int32_t iFrameDistance;   // +236
    int32_t pFrameDistance;   // +240
    int32_t searchRange[6];   // +244
    int32_t further268[9];    // +268
    int32_t packetLength;     // +304, bits
    int32_t further308[20];   // +308
    int32_t rateControl;      // +388: 0 quantiser, 1 constant, 2 variable bit rate
    int32_t bitrate;          // +392, bit/s
    int32_t further396;       // +396
};

// The H.264 filter's 264-byte block.
struct QORV4_H264EncoderParams : QORV4_BaseCodecOpts {
    int32_t width;           // +0
    int32_t height;          // +4
    int32_t colorFormat;     // +8
    int32_t kbitrate;        // +12, units of 1024 bit/s
    int32_t aspectX;         // +16
    int32_t aspectY;         // +20
    double frameRate;        // +24
    double duration;         // +32
    int32_t interlaceType;   // +40
    int32_t reserved44;      // +44
    int32_t param48;         // +48
    int32_t reserved52;      // +52
    int32_t reserved56[5];   // +56..+72, written by the defaults only
    int32_t reserved76;      // +76
    double reserved80[3];    // +80..+96, written by the defaults only
    int32_t param104;        // +104
    int32_t pFrameDistance;  // +108
    int32_t param112;        // +112
    int32_t refFrames;       // +116
    int32_t param120;        // +120
    int32_t level;           // +124, level_idc
    int32_t rateControl;     // +128
    int8_t quantI;           // +132
    int8_t quantP;           // +133
    int8_t quantB;           // +134
    int8_t reserved135;      // +135
    int16_t param136;        // +136
    int8_t param138[3];      // +138
    int8_t reserved141[3];   // +141
    int32_t param144[3];     // +144
    int32_t param156;        // +156
    int32_t param160;        // +160
    int32_t param164[2];     // +164
    int32_t param172[3];     // +172
    int8_t directMode;       // +184: 0 temporal, 1 spatial
    int8_t reserved185[3];   // +185
    int32_t param188;        // +188
    int8_t param192;         // +192
    int8_t param193;         // +193
    int8_t param194;         // +194
    int8_t reserved195;      // +195
    int32_t param196;        // +196
    int32_t iFrameDistance;  // +200
    int32_t idrDistance;     // +204
    int8_t param208;         // +208
    int8_t reserved209[3];   // +209
    int32_t profile_idc;     // +212
    int8_t param216;         // +216
    int8_t reserved217[3];   // +217
    int32_t param220[3];     // +220
    int8_t param232;         // +232
    int8_t reserved233[3];   // +233
    int32_t param236[2];     // +236
    int32_t param244[3];     // +244
    int32_t param256;        // +256
    int32_t reserved260;     // +260
};

// One row of a codec's settings table, as the property page reads it.
struct CodecPropertyDesc {
    int32_t id;  // 100 upwards
    int32_t reserved0;
    int32_t kind;  // kCodecPropNumber, kCodecPropChoice or kCodecPropSwitch
    int32_t minimum;
    int32_t maximum;       // for a choice the last index
    int32_t defaultValue;  // shown in the table only
    int64_t value;
    const char* label;
    const char* choices;  // "a|b|c" for a choice, else null
    int32_t refresh;      // not 0: the page re-reads every row after a change
    int32_t reserved1;
};

#pragma pack(pop)

enum CodecPropertyKind { kCodecPropNumber = 1, kCodecPropChoice = 3, kCodecPropSwitch = 5 };

static_assert(sizeof(QORV4_Mpeg4EncoderParams) == 400, "MPEG-4 block size");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, frameRate) == 24, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, profileLevel) == 48, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, reserved84) == 84, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, reserved156) == 156, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, quantI) == 224, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, searchRange) == 244, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, packetLength) == 304, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, rateControl) == 388, "MPEG-4 block layout");
static_assert(offsetof(QORV4_Mpeg4EncoderParams, bitrate) == 392, "MPEG-4 block layout");
static_assert(sizeof(QORV4_H264EncoderParams) == 264, "H.264 block size");
static_assert(offsetof(QORV4_H264EncoderParams, reserved80) == 80, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, pFrameDistance) == 108, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, level) == 124, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, quantI) == 132, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, param136) == 136, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, directMode) == 184, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, param192) == 192, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, iFrameDistance) == 200, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, profile_idc) == 212, "H.264 block layout");
static_assert(offsetof(QORV4_H264EncoderParams, param244) == 244, "H.264 block layout");
static_assert(sizeof(CodecPropertyDesc) == 48, "descriptor row size");
static_assert(offsetof(CodecPropertyDesc, value) == 24, "descriptor row layout");
static_assert(offsetof(CodecPropertyDesc, label) == 32, "descriptor row layout");
static_assert(offsetof(CodecPropertyDesc, refresh) == 40, "descriptor row layout");

// The program's side: all calls work on the settings the next run uses;
// blocks are copied inside the call. The second arguments are unused.
MIDL_INTERFACE("698E0F57-B828-4C40-8867-095FF49F77D6")
IVexaCodecOpts : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetVersion(int32_t * version) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE Reserved(void* p, int32_t n) = 0;
    // Fills the caller's block with the codec's defaults, keeping the caller's
    // profile choice, which decides size and bit rate.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultOptions(QORV4_BaseCodecOpts * block, int32_t n) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOptions(QORV4_BaseCodecOpts * block, int32_t n) = 0;
};
__CRT_UUID_DECL(IVexaCodecOpts, 0x698e0f57, 0xb828, 0x4c40, 0x88, 0x67, 0x09, 0x5f, 0xf4, 0x9f, 0x77, 0xd6)

// The property page's side: rows of the pending settings, which Apply makes
// the active ones and Revert drops. Row pointers stay the filter's.
MIDL_INTERFACE("78F69DDC-67D6-4109-8FA1-B2D52CDE3412")
IVexaPageProps : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetVersion(int32_t * version) = 0;
    // S_FALSE past the last row.
    virtual HRESULT STDMETHODCALLTYPE GetProperty(int32_t index, CodecPropertyDesc * *row) = 0;
    // The row's id picks the value; S_FALSE for an id the codec lacks.
    virtual HRESULT STDMETHODCALLTYPE SetProperty(int32_t index, CodecPropertyDesc * row) = 0;
    virtual HRESULT STDMETHODCALLTYPE ApplyProperties() = 0;
    virtual HRESULT STDMETHODCALLTYPE RevertProperties() = 0;
};
__CRT_UUID_DECL(IVexaPageProps, 0x78f69ddc, 0x67d6, 0x4109, 0x8f, 0xa1, 0xb2, 0xd5, 0x2c, 0xde, 0x34, 0x12)
