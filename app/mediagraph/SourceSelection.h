// The source section of a media file: which source filter and splitter
// open it, and which output pins carry its video and audio. The operations
// themselves are members of DirectShow::nFilterGraph:
//
//   DirectShow::nFilterGraph graph;
//   DirectShow::iBaseFilter source;
//   DirectShow::iPin video, audio;
//   if (graph.AddSourceFilter("C:\\clip.mpg", &source, &video, &audio, options.MPEGSplitter))
//       ... connect the decoders to video and audio ...
//
// Three stages: a fixed source filter for ".wmv"/".wma"/".asf" (Windows
// Media), ".avs" (AVI/WAV File Source), ".m2v" and ".mpv" (the outside
// push source) and the QuickTime family (the QuickTime source, when it
// loads the file); otherwise the graph's own source lookup followed by a
// splitter stage (MPEG-2, MPEG-1, RealMedia, an AC-3 guess, then any
// registered filter that takes the stream); and a pin search that inserts the Windows
// Media codec handlers and the DV Splitter where the pins need them.
//
// The splitter choice (the option "MPEGSplitter") names the splitter of
// the MPEG-2 step: 0 and below the platform's MPEG-2 Demultiplexer, 1 its
// MPEG-2 Splitter, 2 the outside splitter when it can be created, else
// mpgsplitter, else the MPEG-2 Splitter; 3 as 2, and every file with MPEG-2
// video takes the MPEG-2 step; 4 and above mpgsplitter when it can be
// created, else the MPEG-2 Splitter. The MPEG-2 step also takes transport
// streams and MPEG-2 video in an MPEG-1 multiplex or in a stream the
// lookup cannot name; MPEG-1 system streams go to the outside splitter
// when the choice found it, else to mpgsplitter, for every choice.
#pragma once

#include <windows.h>

#include "AfxString.h"

namespace DirectShow {

// The filters the source section creates.
namespace SourceClass {
// {187463A0-5BB7-11D3-ACBE-0080C75E246E} WM ASF Reader ("UseWMSource" 0)
inline constexpr CLSID WMAsfReader = {0x187463A0, 0x5BB7, 0x11D3, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};
// {6B6D0800-9ADA-11D0-A520-00A0D10129C0} the older Windows Media Source
inline constexpr CLSID WMSource = {0x6B6D0800, 0x9ADA, 0x11D0, {0xA5, 0x20, 0x00, 0xA0, 0xD1, 0x01, 0x29, 0xC0}};
// {D3588AB0-0781-11CE-B03A-0020AF0BA770} AVI/WAV File Source, for ".avs"
inline constexpr CLSID AviFileSource = {0xD3588AB0, 0x0781, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {6F3B2C41-8E0D-4A7B-9C52-3D1E7A4B6C90} the QuickTime source, for ".mp4",
// ".m4v", ".mov", ".3gp" and ".3g2"
inline constexpr CLSID QuickTimeSource = {0x6F3B2C41, 0x8E0D, 0x4A7B, {0x9C, 0x52, 0x3D, 0x1E, 0x7A, 0x4B, 0x6C, 0x90}};
// {798A92F7-0527-479E-B430-7E56DB8EB4EB} push source for ".m2v"
inline constexpr CLSID PushSource = {0x798A92F7, 0x0527, 0x479E, {0xB4, 0x30, 0x7E, 0x56, 0xDB, 0x8E, 0xB4, 0xEB}};
// {B9D1F322-C401-11D0-A520-000000000000} / {B9D1F321-...} WM codec handlers
inline constexpr CLSID WMIcmHandler = {0xB9D1F322, 0xC401, 0x11D0, {0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr CLSID WMAcmHandler = {0xB9D1F321, 0xC401, 0x11D0, {0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
// {4EB31670-9FC6-11CF-AF6E-00AA00B67A42} DV Splitter
inline constexpr CLSID DVSplitter = {0x4EB31670, 0x9FC6, 0x11CF, {0xAF, 0x6E, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
// {AFB6C280-2C41-11D3-8A60-0000F81E0E4A} the platform's MPEG-2 Demultiplexer
inline constexpr CLSID Mpeg2Demultiplexer = {
    0xAFB6C280, 0x2C41, 0x11D3, {0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E, 0x4A}};
// {3AE86B20-7BE8-11D1-ABE6-00A0C905F375} the platform's MPEG-2 Splitter
inline constexpr CLSID Mpeg2Splitter = {0x3AE86B20, 0x7BE8, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
// {02CC5F21-B683-4280-ACF2-0692764FA171} the outside MPEG splitter
inline constexpr CLSID OutsideSplitter = {0x02CC5F21, 0xB683, 0x4280, {0xAC, 0xF2, 0x06, 0x92, 0x76, 0x4F, 0xA1, 0x71}};
// {0994D1E8-B697-47DE-B1E3-36D26937D5B4} mpgsplitter, the program's own
inline constexpr CLSID MpgSplitter = {0x0994D1E8, 0xB697, 0x47DE, {0xB1, 0xE3, 0x36, 0xD2, 0x69, 0x37, 0xD5, 0xB4}};
// {336475D0-942A-11CE-A870-00AA002FEAB5} MPEG-I Stream Splitter
inline constexpr CLSID Mpeg1Splitter = {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
// {E21BE468-5C18-43EB-B0CC-DB93A847D769} RealMedia splitter
inline constexpr CLSID RealMediaSplitter = {
    0xE21BE468, 0x5C18, 0x43EB, {0xB0, 0xCC, 0xDB, 0x93, 0xA8, 0x47, 0xD7, 0x69}};
// {280A3020-86CF-11D1-ABE6-00A0C905F375} AC-3 parser
inline constexpr CLSID Ac3Parser = {0x280A3020, 0x86CF, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
}  // namespace SourceClass

// The Windows Media stream type and the subtypes that need a codec handler.
namespace SourceType {
inline constexpr GUID WMStream = {0x18056900, 0xC406, 0x11D0, {0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr GUID WMVideoNeedsIcm = {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
inline constexpr GUID WMAudioNeedsAcm = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
}  // namespace SourceType

// The program's "UseWMSource" value, read once at start-up by the
// application (default 0): 0 opens Windows Media files with the WM ASF
// Reader, any other value with the older Windows Media Source filter.
extern int g_UseWMSource;

// The extension as the platform finds it (from the last dot of the last
// path component on, dot included; empty when there is none), lower case.
CString SourceExtension(const char* fileName);

// The class the MPEG-2 step creates for a splitter choice. For 2 and above
// the candidates are created only to learn whether they can be, and
// released at once.
CLSID Mpeg2SplitterClass(int splitterChoice);

// Texts of the program's string table that the source section reports:
// the table's entry in the thread's language, else the English text.
const UINT IDS_NO_VIDEO_OR_AUDIO = 5107;  // "Could not find any video or audio data."
const UINT IDS_MAYBE_ENCRYPTED = 5108;    // "Maybe the file is encrypted or ..."
CString SourceSelectionText(UINT id);

}  // namespace DirectShow
