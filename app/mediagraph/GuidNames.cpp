/*
 * Turns the GUIDs of media types, formats, classes and interfaces into names for people to read.
 * The lookups compare by value against fixed tables of GUID addresses and names, the first match
 * winning. GetMediaSubtypeName goes on from the general table to wave format tags and
 * four-character codes, and GuidName puts the MPEG table in front of that. GetFormatTypeName knows
 * the general table alone, while GetMediaTypeText falls back on the braced GUID text. The tables
 * are constant; the one thing that changes between calls is the static buffer of GuidName.
 */
#include "GuidNames.h"

#include <cstdio>
#include <cstring>

#include <amvideo.h>
#include <dvdmedia.h>
#include <ks.h>
#include <ksmedia.h>
#include <ddraw.h>
#include <strmif.h>
#include <uuids.h>

#include "SourceSelection.h"
#include "dshow_subtypes.h"
#include "wmsdk_supplement.h"

// Interface ids of the DirectDraw, video-port and mixer families, present in
// the platform's id library but not declared by the headers included here.
extern "C" {
// A const at file level is private to its file in C++ unless declared extern, and the C linkage
// gives the plain symbol name the id library holds. No value stands here: an id that the library
// lacks stops the link instead of giving a wrong name.
extern const IID IID_IAMDirectSound;
extern const IID IID_IAMLine21Decoder;
extern const IID IID_IBaseVideoMixer;
extern const IID IID_IDDVideoPortContainer;
extern const IID IID_IDirectDrawKernel;
extern const IID IID_IDirectDrawSurfaceKernel;
extern const IID IID_IDirectDrawVideo;
extern const IID IID_IFullScreenVideo;
extern const IID IID_IFullScreenVideoEx;
extern const IID IID_IKsDataTypeHandler;
extern const IID IID_IKsInterfaceHandler;
extern const IID IID_IKsPin;
extern const IID IID_IMixerPinConfig;
extern const IID IID_IMixerPinConfig2;
extern const IID IID_IMpegAudioDecoder;
extern const IID IID_IQualProp;
extern const IID IID_IVPConfig;
extern const IID IID_IVPControl;
extern const IID IID_IVPNotify;
extern const IID IID_IVPNotify2;
extern const IID IID_IVPObject;
extern const IID IID_IVPVBIConfig;
extern const IID IID_IVPVBINotify;
extern const IID IID_IVPVBIObject;
}

namespace {

// One row of a lookup table: a GUID and the text reported for it. Both members are addresses of
// objects that last as long as the program, so a row owns nothing and a found name can be handed
// on without a copy.
struct NamedGuid {
    const GUID* guid;
    const char* name;
};

// The general table, in its fixed order: the first entry with an equal GUID
// wins, so names that share a GUID are reported by the earlier one.
const NamedGuid kNamedGuids[] = {
    // The older Windows Media Source delivers its streams under a major
    // type of its own, with the ASF stream types as subtypes.
    {&DirectShow::SourceType::WMStream, "MEDIATYPE_WMUnknown"},
    {&DirectShow::SourceType::WMVideoNeedsIcm, "MEDIASUBTYPE_WMVideoStream"},
    {&DirectShow::SourceType::WMAudioNeedsAcm, "MEDIASUBTYPE_WMAudioStream"},
    {&DirectShow::SourceClass::Ac3Parser, "CLSID_AC3_PARSER"},
    {&MEDIASUBTYPE_Asf, "MEDIASUBTYPE_Asf"},
    {&MEDIASUBTYPE_Avi, "MEDIASUBTYPE_Avi"},
    {&MEDIASUBTYPE_CFCC, "MEDIASUBTYPE_CFCC"},
    {&MEDIASUBTYPE_CLJR, "MEDIASUBTYPE_CLJR"},
    {&MEDIASUBTYPE_CPLA, "MEDIASUBTYPE_CPLA"},
    {&MEDIASUBTYPE_CLPL, "MEDIASUBTYPE_CLPL"},
    {&MEDIASUBTYPE_DOLBY_AC3, "MEDIASUBTYPE_DOLBY_AC3"},
    {&MEDIASUBTYPE_DOLBY_AC3_SPDIF, "MEDIASUBTYPE_DOLBY_AC3_SPDIF"},
    {&MEDIASUBTYPE_DVCS, "MEDIASUBTYPE_DVCS"},
    {&MEDIASUBTYPE_DVD_LPCM_AUDIO, "MEDIASUBTYPE_DVD_LPCM_AUDIO"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_DSI, "MEDIASUBTYPE_DVD_NAVIGATION_DSI"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_PCI, "MEDIASUBTYPE_DVD_NAVIGATION_PCI"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_PROVIDER, "MEDIASUBTYPE_DVD_NAVIGATION_PROVIDER"},
    {&MEDIASUBTYPE_DVD_SUBPICTURE, "MEDIASUBTYPE_DVD_SUBPICTURE"},
    {&MEDIASUBTYPE_DVSD, "MEDIASUBTYPE_DVSD"},
    {&MEDIASUBTYPE_DRM_Audio, "MEDIASUBTYPE_DRM_Audio"},
    {&MEDIASUBTYPE_DssAudio, "MEDIASUBTYPE_DssAudio"},
    {&MEDIASUBTYPE_DssVideo, "MEDIASUBTYPE_DssVideo"},
    {&MEDIASUBTYPE_IF09, "MEDIASUBTYPE_IF09"},
    {&MEDIASUBTYPE_IEEE_FLOAT, "MEDIASUBTYPE_IEEE_FLOAT"},
    {&MEDIASUBTYPE_IJPG, "MEDIASUBTYPE_IJPG"},
    {&MEDIASUBTYPE_IYUV, "MEDIASUBTYPE_IYUV"},
    {&MEDIASUBTYPE_Line21_BytePair, "MEDIASUBTYPE_Line21_BytePair"},
    {&MEDIASUBTYPE_Line21_GOPPacket, "MEDIASUBTYPE_Line21_GOPPacket"},
    {&MEDIASUBTYPE_Line21_VBIRawData, "MEDIASUBTYPE_Line21_VBIRawData"},
    {&MEDIASUBTYPE_MDVF, "MEDIASUBTYPE_MDVF"},
    {&MEDIASUBTYPE_MJPG, "MEDIASUBTYPE_MJPG"},
    {&MEDIASUBTYPE_MPEG1Audio, "MEDIASUBTYPE_MPEG1Audio"},
    {&MEDIASUBTYPE_MPEG1AudioPayload, "MEDIASUBTYPE_MPEG1AudioPayload"},
    {&MEDIASUBTYPE_MPEG1Packet, "MEDIASUBTYPE_MPEG1Packet"},
    {&MEDIASUBTYPE_MPEG1Payload, "MEDIASUBTYPE_MPEG1Payload"},
    {&MEDIASUBTYPE_MPEG1System, "MEDIASUBTYPE_MPEG1System"},
    {&MEDIASUBTYPE_MPEG1Video, "MEDIASUBTYPE_MPEG1Video"},
    {&MEDIASUBTYPE_MPEG1VideoCD, "MEDIASUBTYPE_MPEG1VideoCD"},
    {&MEDIASUBTYPE_MPEG2_AUDIO, "MEDIASUBTYPE_MPEG2_AUDIO"},
    {&MEDIASUBTYPE_MPEG2_PROGRAM, "MEDIASUBTYPE_MPEG2_PROGRAM"},
    {&MEDIASUBTYPE_MPEG2_TRANSPORT, "MEDIASUBTYPE_MPEG2_TRANSPORT"},
    {&MEDIASUBTYPE_MPEG2_VIDEO, "MEDIASUBTYPE_MPEG2_VIDEO"},
    {&MEDIASUBTYPE_None, "MEDIASUBTYPE_None"},
    {&MEDIASUBTYPE_Overlay, "MEDIASUBTYPE_Overlay"},
    {&MEDIASUBTYPE_PCM, "MEDIASUBTYPE_PCM"},
    {&MEDIASUBTYPE_PCMAudio_Obsolete, "MEDIASUBTYPE_PCMAudio_Obsolete"},
    {&MEDIASUBTYPE_Plum, "MEDIASUBTYPE_Plum"},
    {&MEDIASUBTYPE_QTJpeg, "MEDIASUBTYPE_QTJpeg"},
    {&MEDIASUBTYPE_QTMovie, "MEDIASUBTYPE_QTMovie"},
    {&MEDIASUBTYPE_QTRle, "MEDIASUBTYPE_QTRle"},
    {&MEDIASUBTYPE_QTRpza, "MEDIASUBTYPE_QTRpza"},
    {&MEDIASUBTYPE_QTSmc, "MEDIASUBTYPE_QTSmc"},
    {&MEDIASUBTYPE_RAW_SPORT, "MEDIASUBTYPE_RAW_SPORT"},
    {&MEDIASUBTYPE_RGB1, "MEDIASUBTYPE_RGB1"},
    {&MEDIASUBTYPE_RGB24, "MEDIASUBTYPE_RGB24"},
    {&MEDIASUBTYPE_RGB32, "MEDIASUBTYPE_RGB32"},
    {&MEDIASUBTYPE_RGB4, "MEDIASUBTYPE_RGB4"},
    {&MEDIASUBTYPE_RGB555, "MEDIASUBTYPE_RGB555"},
    {&MEDIASUBTYPE_RGB565, "MEDIASUBTYPE_RGB565"},
    {&MEDIASUBTYPE_RGB8, "MEDIASUBTYPE_RGB8"},
    {&MEDIASUBTYPE_SPDIF_TAG_241h, "MEDIASUBTYPE_SPDIF_TAG_241h"},
    {&MEDIASUBTYPE_TELETEXT, "MEDIASUBTYPE_TELETEXT"},
    {&MEDIASUBTYPE_TVMJ, "MEDIASUBTYPE_TVMJ"},
    {&MEDIASUBTYPE_UYVY, "MEDIASUBTYPE_UYVY"},
    {&MEDIASUBTYPE_VPVBI, "MEDIASUBTYPE_VPVBI"},
    {&MEDIASUBTYPE_VPVideo, "MEDIASUBTYPE_VPVideo"},
    {&MEDIASUBTYPE_WAKE, "MEDIASUBTYPE_WAKE"},
    {&MEDIASUBTYPE_WAVE, "MEDIASUBTYPE_WAVE"},
    {&MEDIASUBTYPE_Y211, "MEDIASUBTYPE_Y211"},
    {&MEDIASUBTYPE_Y411, "MEDIASUBTYPE_Y411"},
    {&MEDIASUBTYPE_Y41P, "MEDIASUBTYPE_Y41P"},
    {&MEDIASUBTYPE_YUY2, "MEDIASUBTYPE_YUY2"},
    {&MEDIASUBTYPE_YV12, "MEDIASUBTYPE_YV12"},
    {&MEDIASUBTYPE_YVU9, "MEDIASUBTYPE_YVU9"},
    {&MEDIASUBTYPE_YVYU, "MEDIASUBTYPE_YVYU"},
    {&MEDIASUBTYPE_YUYV, "MEDIASUBTYPE_YUYV"},
    {&MEDIASUBTYPE_dvhd, "MEDIASUBTYPE_dvhd"},
    {&MEDIASUBTYPE_dvsd, "MEDIASUBTYPE_dvsd"},
    {&MEDIASUBTYPE_dvsl, "MEDIASUBTYPE_dvsl"},
    {&MEDIATYPE_AUXLine21Data, "MEDIATYPE_AUXLine21Data"},
    {&MEDIATYPE_AnalogAudio, "MEDIATYPE_AnalogAudio"},
    {&MEDIATYPE_AnalogVideo, "MEDIATYPE_AnalogVideo"},
    {&MEDIATYPE_Audio, "MEDIATYPE_Audio"},
    {&MEDIATYPE_DVD_ENCRYPTED_PACK, "MEDIATYPE_DVD_ENCRYPTED_PACK"},
    {&MEDIATYPE_DVD_NAVIGATION, "MEDIATYPE_DVD_NAVIGATION"},
    {&MEDIATYPE_File, "MEDIATYPE_File"},
    {&MEDIATYPE_Interleaved, "MEDIATYPE_Interleaved"},
    {&MEDIATYPE_LMRT, "MEDIATYPE_LMRT"},
    {&MEDIATYPE_MPEG1SystemStream, "MEDIATYPE_MPEG1SystemStream"},
    {&MEDIATYPE_MPEG2_PES, "MEDIATYPE_MPEG2_PES"},
    {&MEDIATYPE_Midi, "MEDIATYPE_Midi"},
    {&MEDIATYPE_ScriptCommand, "MEDIATYPE_ScriptCommand"},
    {&MEDIATYPE_Stream, "MEDIATYPE_Stream"},
    {&MEDIATYPE_Text, "MEDIATYPE_Text"},
    {&MEDIATYPE_Timecode, "MEDIATYPE_Timecode"},
    {&MEDIATYPE_URL_STREAM, "MEDIATYPE_URL_STREAM"},
    {&MEDIATYPE_VBI, "MEDIATYPE_VBI"},
    {&MEDIATYPE_Video, "MEDIATYPE_Video"},
    {&WMMEDIATYPE_Audio, "WMMEDIATYPE_Audio"},
    {&WMMEDIATYPE_Video, "WMMEDIATYPE_Video"},
    {&WMMEDIATYPE_Script, "WMMEDIATYPE_Script"},
    {&WMMEDIATYPE_Image, "WMMEDIATYPE_Image"},
    {&WMMEDIATYPE_FileTransfer, "WMMEDIATYPE_FileTransfer"},
    {&WMMEDIATYPE_Text, "WMMEDIATYPE_Text"},
    {&WMMEDIASUBTYPE_Base, "WMMEDIASUBTYPE_Base"},
    {&WMMEDIASUBTYPE_RGB1, "WMMEDIASUBTYPE_RGB1"},
    {&WMMEDIASUBTYPE_RGB4, "WMMEDIASUBTYPE_RGB4"},
    {&WMMEDIASUBTYPE_RGB8, "WMMEDIASUBTYPE_RGB8"},
    {&WMMEDIASUBTYPE_RGB565, "WMMEDIASUBTYPE_RGB565"},
    {&WMMEDIASUBTYPE_RGB555, "WMMEDIASUBTYPE_RGB555"},
    {&WMMEDIASUBTYPE_RGB24, "WMMEDIASUBTYPE_RGB24"},
    {&WMMEDIASUBTYPE_RGB32, "WMMEDIASUBTYPE_RGB32"},
    {&WMMEDIASUBTYPE_I420, "WMMEDIASUBTYPE_I420"},
    {&WMMEDIASUBTYPE_IYUV, "WMMEDIASUBTYPE_IYUV"},
    {&WMMEDIASUBTYPE_YV12, "WMMEDIASUBTYPE_YV12"},
    {&WMMEDIASUBTYPE_YUY2, "WMMEDIASUBTYPE_YUY2"},
    {&WMMEDIASUBTYPE_UYVY, "WMMEDIASUBTYPE_UYVY"},
    {&WMMEDIASUBTYPE_YVYU, "WMMEDIASUBTYPE_YVYU"},
    {&WMMEDIASUBTYPE_YVU9, "WMMEDIASUBTYPE_YVU9"},
    {&WMMEDIASUBTYPE_MP43, "WMMEDIASUBTYPE_MP43"},
    {&WMMEDIASUBTYPE_MP4S, "WMMEDIASUBTYPE_MP4S"},
    {&WMMEDIASUBTYPE_WMV1, "WMMEDIASUBTYPE_WMV1"},
    {&WMMEDIASUBTYPE_WMV2, "WMMEDIASUBTYPE_WMV2"},
    {&WMMEDIASUBTYPE_WMV3, "WMMEDIASUBTYPE_WMV3"},
    {&WMMEDIASUBTYPE_MSS1, "WMMEDIASUBTYPE_MSS1"},
    {&WMMEDIASUBTYPE_MSS2, "WMMEDIASUBTYPE_MSS2"},
    {&WMMEDIASUBTYPE_MPEG2_VIDEO, "WMMEDIASUBTYPE_MPEG2_VIDEO"},
    {&WMMEDIASUBTYPE_PCM, "WMMEDIASUBTYPE_PCM"},
    {&WMMEDIASUBTYPE_DRM, "WMMEDIASUBTYPE_DRM"},
    {&WMMEDIASUBTYPE_WMAudioV9, "WMMEDIASUBTYPE_WMAudioV9"},
    {&WMMEDIASUBTYPE_WMAudio_Lossless, "WMMEDIASUBTYPE_WMAudio_Lossless"},
    {&WMMEDIASUBTYPE_WMAudioV8, "WMMEDIASUBTYPE_WMAudioV8"},
    {&WMMEDIASUBTYPE_WMAudioV7, "WMMEDIASUBTYPE_WMAudioV7"},
    {&WMMEDIASUBTYPE_WMAudioV2, "WMMEDIASUBTYPE_WMAudioV2"},
    {&WMMEDIASUBTYPE_ACELPnet, "WMMEDIASUBTYPE_ACELPnet"},
    {&WMMEDIASUBTYPE_WMSP1, "WMMEDIASUBTYPE_WMSP1"},
    {&WMFORMAT_VideoInfo, "WMFORMAT_VideoInfo"},
    {&WMFORMAT_WaveFormatEx, "WMFORMAT_WaveFormatEx"},
    {&WMFORMAT_Script, "WMFORMAT_Script"},
    {&WMFORMAT_MPEG2Video, "WMFORMAT_MPEG2Video"},
    {&MEDIASUBTYPE_AIFF, "MEDIASUBTYPE_AIFF"},
    {&MEDIASUBTYPE_AU, "MEDIASUBTYPE_AU"},
    {&MEDIASUBTYPE_AnalogVideo_NTSC_M, "MEDIASUBTYPE_AnalogVideo_NTSC_M"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_B, "MEDIASUBTYPE_AnalogVideo_PAL_B"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_D, "MEDIASUBTYPE_AnalogVideo_PAL_D"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_G, "MEDIASUBTYPE_AnalogVideo_PAL_G"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_H, "MEDIASUBTYPE_AnalogVideo_PAL_H"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_I, "MEDIASUBTYPE_AnalogVideo_PAL_I"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_M, "MEDIASUBTYPE_AnalogVideo_PAL_M"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_N, "MEDIASUBTYPE_AnalogVideo_PAL_N"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_B, "MEDIASUBTYPE_AnalogVideo_SECAM_B"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_D, "MEDIASUBTYPE_AnalogVideo_SECAM_D"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_G, "MEDIASUBTYPE_AnalogVideo_SECAM_G"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_H, "MEDIASUBTYPE_AnalogVideo_SECAM_H"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_K, "MEDIASUBTYPE_AnalogVideo_SECAM_K"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_K1, "MEDIASUBTYPE_AnalogVideo_SECAM_K1"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_L, "MEDIASUBTYPE_AnalogVideo_SECAM_L"},
    {&MEDIASUBTYPE_ARGB1555, "MEDIASUBTYPE_ARGB1555"},
    {&MEDIASUBTYPE_ARGB4444, "MEDIASUBTYPE_ARGB4444"},
    {&MEDIASUBTYPE_ARGB32, "MEDIASUBTYPE_ARGB32"},
    {&MEDIASUBTYPE_AYUV, "MEDIASUBTYPE_AYUV"},
    {&MEDIASUBTYPE_AI44, "MEDIASUBTYPE_AI44"},
    {&MEDIASUBTYPE_IA44, "MEDIASUBTYPE_IA44"},
    {&WMSCRIPTTYPE_TwoStrings, "WMSCRIPTTYPE_TwoStrings"},
    {&PIN_CATEGORY_ANALOGVIDEOIN, "PIN_CATEGORY_ANALOGVIDEOIN"},
    {&PIN_CATEGORY_CAPTURE, "PIN_CATEGORY_CAPTURE"},
    {&PIN_CATEGORY_CC, "PIN_CATEGORY_CC"},
    {&PIN_CATEGORY_EDS, "PIN_CATEGORY_EDS"},
    {&PIN_CATEGORY_NABTS, "PIN_CATEGORY_NABTS"},
    {&PIN_CATEGORY_PREVIEW, "PIN_CATEGORY_PREVIEW"},
    {&PIN_CATEGORY_STILL, "PIN_CATEGORY_STILL"},
    {&PIN_CATEGORY_TELETEXT, "PIN_CATEGORY_TELETEXT"},
    {&PIN_CATEGORY_TIMECODE, "PIN_CATEGORY_TIMECODE"},
    {&PIN_CATEGORY_VBI, "PIN_CATEGORY_VBI"},
    {&PIN_CATEGORY_VIDEOPORT, "PIN_CATEGORY_VIDEOPORT"},
    {&PIN_CATEGORY_VIDEOPORT_VBI, "PIN_CATEGORY_VIDEOPORT_VBI"},
    {&CLSID_ACMWrapper, "CLSID_ACMWrapper"},
    {&CLSID_AVICo, "CLSID_AVICo"},
    {&CLSID_AVIDec, "CLSID_AVIDec"},
    {&CLSID_AVIDoc, "CLSID_AVIDoc"},
    {&CLSID_AVIDraw, "CLSID_AVIDraw"},
    {&CLSID_AVIMIDIRender, "CLSID_AVIMIDIRender"},
    {&CLSID_ActiveMovieCategories, "CLSID_ActiveMovieCategories"},
    {&CLSID_AnalogVideoDecoderPropertyPage, "CLSID_AnalogVideoDecoderPropertyPage"},
    {&CLSID_WMAsfReader, "CLSID_WMAsfReader"},
    {&CLSID_WMAsfWriter, "CLSID_WMAsfWriter"},
    {&CLSID_AsyncReader, "CLSID_AsyncReader"},
    {&CLSID_AudioCompressorCategory, "CLSID_AudioCompressorCategory"},
    {&CLSID_AudioInputDeviceCategory, "CLSID_AudioInputDeviceCategory"},
    {&CLSID_AudioProperties, "CLSID_AudioProperties"},
    {&CLSID_AudioRecord, "CLSID_AudioRecord"},
    {&CLSID_AudioRender, "CLSID_AudioRender"},
    {&CLSID_AudioRendererCategory, "CLSID_AudioRendererCategory"},
    {&CLSID_AviDest, "CLSID_AviDest"},
    {&CLSID_AviMuxProptyPage, "CLSID_AviMuxProptyPage"},
    {&CLSID_AviMuxProptyPage1, "CLSID_AviMuxProptyPage1"},
    {&CLSID_AviReader, "CLSID_AviReader"},
    {&CLSID_AviSplitter, "CLSID_AviSplitter"},
    {&CLSID_CAcmCoClassManager, "CLSID_CAcmCoClassManager"},
    {&CLSID_CDeviceMoniker, "CLSID_CDeviceMoniker"},
    {&CLSID_CIcmCoClassManager, "CLSID_CIcmCoClassManager"},
    {&CLSID_CMidiOutClassManager, "CLSID_CMidiOutClassManager"},
    {&CLSID_CMpegAudioCodec, "CLSID_CMpegAudioCodec"},
    {&CLSID_CMpegVideoCodec, "CLSID_CMpegVideoCodec"},
    {&CLSID_CQzFilterClassManager, "CLSID_CQzFilterClassManager"},
    {&CLSID_CVidCapClassManager, "CLSID_CVidCapClassManager"},
    {&CLSID_CWaveOutClassManager, "CLSID_CWaveOutClassManager"},
    {&CLSID_CWaveinClassManager, "CLSID_CWaveinClassManager"},
    {&CLSID_CameraControlPropertyPage, "CLSID_CameraControlPropertyPage"},
    {&CLSID_CaptureGraphBuilder, "CLSID_CaptureGraphBuilder"},
    {&CLSID_CaptureProperties, "CLSID_CaptureProperties"},
    {&CLSID_Colour, "CLSID_Colour"},
    {&CLSID_CrossbarFilterPropertyPage, "CLSID_CrossbarFilterPropertyPage"},
    {&CLSID_DSoundRender, "CLSID_DSoundRender"},
    {&CLSID_DVDHWDecodersCategory, "CLSID_DVDHWDecodersCategory"},
    {&CLSID_DVDNavigator, "CLSID_DVDNavigator"},
    {&CLSID_DVDecPropertiesPage, "CLSID_DVDecPropertiesPage"},
    {&CLSID_DVEncPropertiesPage, "CLSID_DVEncPropertiesPage"},
    {&CLSID_DVMux, "CLSID_DVMux"},
    {&CLSID_DVMuxPropertyPage, "CLSID_DVMuxPropertyPage"},
    {&CLSID_DVSplitter, "CLSID_DVSplitter"},
    {&CLSID_DVVideoCodec, "CLSID_DVVideoCodec"},
    {&CLSID_DVVideoEnc, "CLSID_DVVideoEnc"},
    {&CLSID_DirectDraw, "CLSID_DirectDraw"},
    {&CLSID_DirectDrawClipper, "CLSID_DirectDrawClipper"},
    {&CLSID_DirectDrawProperties, "CLSID_DirectDrawProperties"},
    {&CLSID_Dither, "CLSID_Dither"},
    {&CLSID_DvdGraphBuilder, "CLSID_DvdGraphBuilder"},
    {&CLSID_FGControl, "CLSID_FGControl"},
    {&CLSID_FileSource, "CLSID_FileSource"},
    {&CLSID_FileWriter, "CLSID_FileWriter"},
    {&CLSID_FilterGraph, "CLSID_FilterGraph"},
    {&CLSID_FilterGraphNoThread, "CLSID_FilterGraphNoThread"},
    {&CLSID_FilterMapper, "CLSID_FilterMapper"},
    {&CLSID_FilterMapper2, "CLSID_FilterMapper2"},
    {&CLSID_InfTee, "CLSID_InfTee"},
    {&CLSID_LegacyAmFilterCategory, "CLSID_LegacyAmFilterCategory"},
    {&CLSID_Line21Decoder, "CLSID_Line21Decoder"},
    {&CLSID_MOVReader, "CLSID_MOVReader"},
    {&CLSID_MPEG1Doc, "CLSID_MPEG1Doc"},
    {&CLSID_MPEG1PacketPlayer, "CLSID_MPEG1PacketPlayer"},
    {&CLSID_MPEG1Splitter, "CLSID_MPEG1Splitter"},
    {&CLSID_MediaPropertyBag, "CLSID_MediaPropertyBag"},
    {&CLSID_MemoryAllocator, "CLSID_MemoryAllocator"},
    {&CLSID_MidiRendererCategory, "CLSID_MidiRendererCategory"},
    {&CLSID_ModexProperties, "CLSID_ModexProperties"},
    {&CLSID_ModexRenderer, "CLSID_ModexRenderer"},
    {&CLSID_OverlayMixer, "CLSID_OverlayMixer"},
    {&CLSID_PerformanceProperties, "CLSID_PerformanceProperties"},
    {&CLSID_PersistMonikerPID, "CLSID_PersistMonikerPID"},
    {&CLSID_ProtoFilterGraph, "CLSID_ProtoFilterGraph"},
    {&CLSID_QualityProperties, "CLSID_QualityProperties"},
    {&CLSID_SeekingPassThru, "CLSID_SeekingPassThru"},
    {&CLSID_SmartTee, "CLSID_SmartTee"},
    {&CLSID_SystemClock, "CLSID_SystemClock"},
    {&CLSID_SystemDeviceEnum, "CLSID_SystemDeviceEnum"},
    {&CLSID_TVAudioFilterPropertyPage, "CLSID_TVAudioFilterPropertyPage"},
    {&CLSID_TVTunerFilterPropertyPage, "CLSID_TVTunerFilterPropertyPage"},
    {&CLSID_TextRender, "CLSID_TextRender"},
    {&CLSID_URLReader, "CLSID_URLReader"},
    {&CLSID_VBISurfaces, "CLSID_VBISurfaces"},
    {&CLSID_VPObject, "CLSID_VPObject"},
    {&CLSID_VPVBIObject, "CLSID_VPVBIObject"},
    {&CLSID_VfwCapture, "CLSID_VfwCapture"},
    {&CLSID_VideoCompressorCategory, "CLSID_VideoCompressorCategory"},
    {&CLSID_VideoInputDeviceCategory, "CLSID_VideoInputDeviceCategory"},
    {&CLSID_VideoProcAmpPropertyPage, "CLSID_VideoProcAmpPropertyPage"},
    {&CLSID_VideoRenderer, "CLSID_VideoRenderer"},
    {&CLSID_VideoStreamConfigPropertyPage, "CLSID_VideoStreamConfigPropertyPage"},
    {&CLSID_WMMUTEX_Language, "CLSID_WMMUTEX_Language"},
    {&CLSID_WMMUTEX_Bitrate, "CLSID_WMMUTEX_Bitrate"},
    {&CLSID_WMMUTEX_Presentation, "CLSID_WMMUTEX_Presentation"},
    {&CLSID_WMMUTEX_Unknown, "CLSID_WMMUTEX_Unknown"},
    {&CLSID_WMBandwidthSharing_Exclusive, "CLSID_WMBandwidthSharing_Exclusive"},
    {&CLSID_WMBandwidthSharing_Partial, "CLSID_WMBandwidthSharing_Partial"},
    {&FORMAT_AnalogVideo, "FORMAT_AnalogVideo"},
    {&FORMAT_DVD_LPCMAudio, "FORMAT_DVD_LPCMAudio"},
    {&FORMAT_DolbyAC3, "FORMAT_DolbyAC3"},
    {&FORMAT_DvInfo, "FORMAT_DvInfo"},
    {&FORMAT_MPEG2Audio, "FORMAT_MPEG2Audio"},
    {&FORMAT_MPEG2Video, "FORMAT_MPEG2Video"},
    {&FORMAT_MPEG2_VIDEO, "FORMAT_MPEG2_VIDEO"},
    {&FORMAT_MPEGStreams, "FORMAT_MPEGStreams"},
    {&FORMAT_MPEGVideo, "FORMAT_MPEGVideo"},
    {&FORMAT_None, "FORMAT_None"},
    {&FORMAT_VIDEOINFO2, "FORMAT_VIDEOINFO2"},
    {&FORMAT_VideoInfo, "FORMAT_VideoInfo"},
    {&FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
    {&FORMAT_WaveFormatEx, "FORMAT_WaveFormatEx"},
    {&TIME_FORMAT_BYTE, "TIME_FORMAT_BYTE"},
    {&TIME_FORMAT_FIELD, "TIME_FORMAT_FIELD"},
    {&TIME_FORMAT_FRAME, "TIME_FORMAT_FRAME"},
    {&TIME_FORMAT_MEDIA_TIME, "TIME_FORMAT_MEDIA_TIME"},
    {&TIME_FORMAT_SAMPLE, "TIME_FORMAT_SAMPLE"},
    {&AMPROPSETID_Pin, "AMPROPSETID_Pin"},
    {&AM_INTERFACESETID_Standard, "AM_INTERFACESETID_Standard"},
    {&AM_KSCATEGORY_AUDIO, "AM_KSCATEGORY_AUDIO"},
    {&AM_KSCATEGORY_CAPTURE, "AM_KSCATEGORY_CAPTURE"},
    {&AM_KSCATEGORY_CROSSBAR, "AM_KSCATEGORY_CROSSBAR"},
    {&AM_KSCATEGORY_DATACOMPRESSOR, "AM_KSCATEGORY_DATACOMPRESSOR"},
    {&AM_KSCATEGORY_RENDER, "AM_KSCATEGORY_RENDER"},
    {&AM_KSCATEGORY_TVAUDIO, "AM_KSCATEGORY_TVAUDIO"},
    {&AM_KSCATEGORY_TVTUNER, "AM_KSCATEGORY_TVTUNER"},
    {&AM_KSCATEGORY_VIDEO, "AM_KSCATEGORY_VIDEO"},
    {&AM_KSPROPSETID_AC3, "AM_KSPROPSETID_AC3"},
    {&AM_KSPROPSETID_CopyProt, "AM_KSPROPSETID_CopyProt"},
    {&AM_KSPROPSETID_DvdSubPic, "AM_KSPROPSETID_DvdSubPic"},
    {&AM_KSPROPSETID_TSRateChange, "AM_KSPROPSETID_TSRateChange"},
    {&IID_IAMDirectSound, "IID_IAMDirectSound"},
    {&IID_IAMLine21Decoder, "IID_IAMLine21Decoder"},
    {&IID_IBaseVideoMixer, "IID_IBaseVideoMixer"},
    {&IID_IDDVideoPortContainer, "IID_IDDVideoPortContainer"},
    {&IID_IDirectDraw, "IID_IDirectDraw"},
    {&IID_IDirectDraw2, "IID_IDirectDraw2"},
    {&IID_IDirectDrawClipper, "IID_IDirectDrawClipper"},
    {&IID_IDirectDrawColorControl, "IID_IDirectDrawColorControl"},
    {&IID_IDirectDrawKernel, "IID_IDirectDrawKernel"},
    {&IID_IDirectDrawPalette, "IID_IDirectDrawPalette"},
    {&IID_IDirectDrawSurface, "IID_IDirectDrawSurface"},
    {&IID_IDirectDrawSurface2, "IID_IDirectDrawSurface2"},
    {&IID_IDirectDrawSurface3, "IID_IDirectDrawSurface3"},
    {&IID_IDirectDrawSurfaceKernel, "IID_IDirectDrawSurfaceKernel"},
    {&IID_IDirectDrawVideo, "IID_IDirectDrawVideo"},
    {&IID_IFullScreenVideo, "IID_IFullScreenVideo"},
    {&IID_IFullScreenVideoEx, "IID_IFullScreenVideoEx"},
    {&IID_IKsDataTypeHandler, "IID_IKsDataTypeHandler"},
    {&IID_IKsInterfaceHandler, "IID_IKsInterfaceHandler"},
    {&IID_IKsPin, "IID_IKsPin"},
    {&IID_IMixerPinConfig, "IID_IMixerPinConfig"},
    {&IID_IMixerPinConfig2, "IID_IMixerPinConfig2"},
    {&IID_IMpegAudioDecoder, "IID_IMpegAudioDecoder"},
    {&IID_IQualProp, "IID_IQualProp"},
    {&IID_IVPConfig, "IID_IVPConfig"},
    {&IID_IVPControl, "IID_IVPControl"},
    {&IID_IVPNotify, "IID_IVPNotify"},
    {&IID_IVPNotify2, "IID_IVPNotify2"},
    {&IID_IVPObject, "IID_IVPObject"},
    {&IID_IVPVBIConfig, "IID_IVPVBIConfig"},
    {&IID_IVPVBINotify, "IID_IVPVBINotify"},
    {&IID_IVPVBIObject, "IID_IVPVBIObject"},
    {&LOOK_DOWNSTREAM_ONLY, "LOOK_DOWNSTREAM_ONLY"},
    {&LOOK_UPSTREAM_ONLY, "LOOK_UPSTREAM_ONLY"},
};

// The MPEG and DVD names that GuidName looks at before the table.
const NamedGuid kMpegGuids[] = {
    {&MEDIATYPE_MPEG2_PACK, "MEDIATYPE_MPEG2_PACK"},
    {&MEDIATYPE_MPEG2_PES, "MEDIATYPE_MPEG2_PES"},
    {&MEDIASUBTYPE_MPEG2_VIDEO, "MEDIASUBTYPE_MPEG2_VIDEO"},
    {&FORMAT_MPEG2_VIDEO, "FORMAT_MPEG2_VIDEO"},
    {&FORMAT_VIDEOINFO2, "FORMAT_VIDEOINFO2"},
    {&MEDIASUBTYPE_MPEG2_PROGRAM, "MEDIASUBTYPE_MPEG2_PROGRAM"},
    {&MEDIASUBTYPE_MPEG2_TRANSPORT, "MEDIASUBTYPE_MPEG2_TRANSPORT"},
    {&MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE, "MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE"},
    {&MEDIASUBTYPE_MPEG2_AUDIO, "MEDIASUBTYPE_MPEG2_AUDIO"},
    {&MEDIASUBTYPE_DOLBY_AC3, "MEDIASUBTYPE_DOLBY_AC3"},
    {&MEDIASUBTYPE_DVD_SUBPICTURE, "MEDIASUBTYPE_DVD_SUBPICTURE"},
    {&MEDIASUBTYPE_DVD_LPCM_AUDIO, "MEDIASUBTYPE_DVD_LPCM_AUDIO"},
    {&MEDIASUBTYPE_DTS, "MEDIASUBTYPE_DTS"},
    {&MEDIASUBTYPE_SDDS, "MEDIASUBTYPE_SDDS"},
    {&MEDIATYPE_DVD_ENCRYPTED_PACK, "MEDIATYPE_DVD_ENCRYPTED_PACK"},
    {&MEDIATYPE_DVD_NAVIGATION, "MEDIATYPE_DVD_NAVIGATION"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_PCI, "MEDIASUBTYPE_DVD_NAVIGATION_PCI"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_DSI, "MEDIASUBTYPE_DVD_NAVIGATION_DSI"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_PROVIDER, "MEDIASUBTYPE_DVD_NAVIGATION_PROVIDER"},
    {&FORMAT_MPEG2Video, "FORMAT_MPEG2Video"},  // same GUID as FORMAT_MPEG2_VIDEO: never reached
    {&FORMAT_DolbyAC3, "FORMAT_DolbyAC3"},
    {&FORMAT_MPEG2Audio, "FORMAT_MPEG2Audio"},
    {&FORMAT_DVD_LPCMAudio, "FORMAT_DVD_LPCMAudio"},
};

// Data1 holds the four characters low byte first: 0x44 'D', 0x58 'X', 0x35 '5', 0x30 '0'. The rest
// is the tail that IsFourCCFamily tests for, so without its own check in GetMediaSubtypeName this
// GUID would come out as MEDIASUBTYPE_DX50.
const GUID kDivX5 = {0x30355844, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'DX50'
// Likewise 0x44 'D', 0x49 'I', 0x56 'V', 0x33 '3', which would otherwise read MEDIASUBTYPE_DIV3.
// The comparison is exact, so a lower-case spelling such as 'div3' does not match and keeps its
// own characters.
const GUID kDivX3 = {0x33564944, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'DIV3'

// Wave format tags with names of their own.
struct NamedTag {
    // As wide as Data1 of a GUID, because the whole of Data1 is compared: 0x00000055 matches the
    // tag 0x0055, while a character code such as 0x34363248 matches no row.
    DWORD tag;
    const char* name;
};
// Looked at only after the general table and only for GUIDs of the four-character family, so a tag
// whose GUID is also in kNamedGuids goes by the name given there. No tag occurs twice, so the
// order of the rows is free; two tags may share a name, as 0x0050 and 0x0055 do. A tag without a
// row is not refused but spelled out as four characters.
const NamedTag kWaveTags[] = {
    {0x0001, "MEDIASUBTYPE_PCM"},      {0x0050, "MEDIASUBTYPE_MP3"},
    {0x0055, "MEDIASUBTYPE_MP3"},      {0x00FF, "MEDIASUBTYPE_AAC"},
    {0x0130, "MEDIASUBTYPE_ACELP"},    {0x0161, "MEDIASUBTYPE_WMAudio"},
    {0x0162, "MEDIASUBTYPE_WMAudio9"}, {0x0163, "MEDIASUBTYPE_WMAudioLossless"},
    {0x2000, "MEDIASUBTYPE_AC3"},      {0x2001, "MEDIASUBTYPE_DTS"},
    {0xF1AC, "MEDIASUBTYPE_FLAC"},
};

// Linear search from the first row, comparing the GUIDs by value, so the order of a table decides
// which of several names for one GUID is seen. kNamedGuids has FORMAT_MPEG2Video before
// FORMAT_MPEG2_VIDEO and reports the former; kMpegGuids has them the other way round. N is deduced
// from the array, so a row can be added without a count to keep in step. The result is a string
// literal that the caller must not free, or null when no row matches.
template <size_t N> const char* Find(const NamedGuid (&table)[N], const GUID& guid)
{
    for (const NamedGuid& entry : table)
        if (IsEqualGUID(*entry.guid, guid))
            return entry.name;
    return nullptr;
}

// Whether the GUID has the form xxxxxxxx-0000-0010-8000-00AA00389B71, in which Data1 alone carries
// a wave format tag or a four-character code. Data1 is left out of the comparison:
// {34363248-0000-0010-8000-00AA00389B71} passes, {E436EBB3-524F-11CE-9F53-0020AF0BA770} fails at
// Data2, 0x524F against 0.
bool IsFourCCFamily(const GUID& guid)
{
    static const GUID base = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    return guid.Data2 == base.Data2 && guid.Data3 == base.Data3 && std::memcmp(guid.Data4, base.Data4, 8) == 0;
}

// Copies at most size - 1 characters and terminates them, so a name too long for the buffer is cut
// and not refused. The size must be positive: the cast would turn a negative one into a huge
// size_t, and with 0 nothing is written, not even the terminator.
void CopyName(char* buffer, int size, const char* name)
{
    std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
}

// The table name, or the braced GUID text; 0 or the failure of
// StringFromCLSID.
HRESULT NameOrGuidText(char* out, int size, const GUID& guid)
{
    // Only the general table is asked here: tags and four-character codes without a row there come
    // out as GUID text, which keeps the full value. The size must be at least 1, since the last
    // byte of the buffer is written below.
    if (const char* name = Find(kNamedGuids, guid)) {
        CopyName(out, size, name);
        return S_OK;
    }
    // StringFromCLSID allocates the text with the COM task allocator and leaves it to the caller
    // to free; on failure there is nothing to free and out stays as it was.
    LPOLESTR text = nullptr;
    HRESULT hr = StringFromCLSID(guid, &text);
    if (FAILED(hr))
        return hr;
    // The braced text is 38 characters and a terminator, 39 bytes in the ANSI code page; the -1
    // makes the conversion include the terminator.
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr);
    // When the text does not fit, the conversion stops without a terminator; this one keeps a
    // reader inside the buffer.
    out[size - 1] = 0;
    CoTaskMemFree(text);
    return S_OK;
}

}  // namespace

// Writes the name into a buffer that must hold DirectShow::GuidNameBufferSize characters, as no
// size is passed. The sources run from the most exact to the most general: the table, the two DivX
// codes, the wave tags, then the characters of Data1. Returns 0 when a name was found or made and
// 1 when only the stock text was written, so the buffer is filled either way.
int GetMediaSubtypeName(char* buffer, const GUID& guid)
{
    const int size = DirectShow::GuidNameBufferSize;
    // The table comes first so that listed members of the four-character family keep their listed
    // names, and so that GUIDs with other tails, such as MEDIASUBTYPE_RGB24, are found at all.
    if (const char* name = Find(kNamedGuids, guid)) {
        CopyName(buffer, size, name);
        return 0;
    }
    // Both DivX tests stand before the family test, which these GUIDs would pass as well and which
    // would then spell out the bare code.
    if (IsEqualGUID(guid, kDivX5)) {
        CopyName(buffer, size, "MEDIASUBTYPE_DivX5");
        return 0;
    }
    if (IsEqualGUID(guid, kDivX3)) {
        CopyName(buffer, size, "MEDIASUBTYPE_DivX3");
        return 0;
    }
    // Everything with the family tail ends inside this block with a result of 0, whether or not
    // the code is known. The prefix is fixed, so a major type of this family without a table row
    // would be reported as a subtype too.
    if (IsFourCCFamily(guid)) {
        // Tags are tried before characters because a tag makes poor text: 0x0055 would show as 'U'
        // and three blanks, and the list turns it into MEDIASUBTYPE_MP3.
        for (const NamedTag& tag : kWaveTags)
            if (tag.tag == guid.Data1) {
                CopyName(buffer, size, tag.name);
                return 0;
            }
        // The four bytes of Data1 as characters, low byte first; a zero byte
        // would end the text early, so it shows as a blank.
        char fourcc[5];
        // For Data1 = 0x34363248 the shifts by 0, 8, 16 and 24 give 0x48, 0x32, 0x36 and 0x34,
        // that is "H264". The shifts work on the value, so the result does not depend on the byte
        // order in memory.
        for (int i = 0; i < 4; ++i) {
            char c = static_cast<char>((guid.Data1 >> (8 * i)) & 0xFF);
            // Only zero is replaced; other unprintable bytes pass through. A tag without a row,
            // say 0x0002, gives the byte 0x02 and three blanks.
            fourcc[i] = c ? c : ' ';
        }
        fourcc[4] = 0;
        // 13 characters of prefix, 4 of code and the terminator make 18 bytes; a smaller buffer
        // would cut the code.
        std::snprintf(buffer, static_cast<size_t>(size), "MEDIASUBTYPE_%s", fourcc);
        return 0;
    }
    // Reached by GUIDs with another tail and no row in the general table, for example
    // MEDIASUBTYPE_DTS, which stands in kMpegGuids alone.
    CopyName(buffer, size, "GUID_UNKNOWN");
    return 1;
}

// Names the format block type from the general table, with no DivX, tag or character step. A
// listed type gives 0; a null type or an unlisted GUID gives "Format_None" and 1. The listed GUID
// FORMAT_None gives "FORMAT_None" and 0, so the result is the surer way to tell a real 'none' from
// an unknown type.
int GetFormatTypeName(char* buffer, const AM_MEDIA_TYPE* type, int size)
{
    // Turns away a size that CopyName could not take; the buffer is then untouched, though the
    // result is the same 1 as for an unlisted type.
    if (!buffer || size <= 0)
        return 1;
    const char* name = type ? Find(kNamedGuids, type->formattype) : nullptr;
    CopyName(buffer, size, name ? name : "Format_None");
    return name ? 0 : 1;
}

// Writes major type and subtype, two blanks apart. Video with a listed subtype reads
// "MEDIATYPE_Video  MEDIASUBTYPE_YUY2"; an H264 code, having no row, shows as
// {34363248-0000-0010-8000-00AA00389B71}, since NameOrGuidText does not spell codes out. The
// caller's buffer must hold both texts, the blanks and the terminator: at most 2 *
// GuidNameBufferSize + 1 characters.
HRESULT GetMediaTypeText(char* buffer, const AM_MEDIA_TYPE* type)
{
    if (!buffer || !type)
        return E_POINTER;
    // Both texts are built in local arrays first, so a failure of either leaves the caller's
    // buffer unchanged.
    char major[DirectShow::GuidNameBufferSize];
    char sub[DirectShow::GuidNameBufferSize];
    HRESULT hr = NameOrGuidText(major, sizeof(major), type->majortype);
    if (SUCCEEDED(hr))
        hr = NameOrGuidText(sub, sizeof(sub), type->subtype);
    if (FAILED(hr))
        return hr;
    std::sprintf(buffer, "%s  %s", major, sub);
    return S_OK;
}

namespace DirectShow {

// Names a GUID without a buffer from the caller. A result taken from kMpegGuids and the text
// "Unknown" are literals and stay; other names lie in a static buffer that the next such call
// overwrites. So use or copy the text before asking again: two calls in one printf-style argument
// list can show the same name twice. Nothing here locks the buffer, so calls from several threads
// must be kept apart by the callers.
const char* GuidName(const GUID& guid)
{
    // MEDIATYPE_MPEG2_PACK, MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE, MEDIASUBTYPE_DTS and
    // MEDIASUBTYPE_SDDS have no row in the general table and would end as "Unknown" without this
    // search. It also settles that the MPEG-2 video format is reported as FORMAT_MPEG2_VIDEO here,
    // where GetFormatTypeName says FORMAT_MPEG2Video.
    if (const char* name = Find(kMpegGuids, guid))
        return name;
    static char buffer[GuidNameBufferSize];
    // 0 means named, the reverse of a truth value. On 1 the buffer holds GUID_UNKNOWN, which is
    // dropped for the shorter text below.
    if (GetMediaSubtypeName(buffer, guid) == 0)
        return buffer;
    return "Unknown";
}

}  // namespace DirectShow
