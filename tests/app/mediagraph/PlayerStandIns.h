// Stand-ins for the outside filters the media player and the frame
// grabber name: the maker's null transform (here it relabels a picture of
// an unknown video subtype as RGB24, byte for byte), and a scripted video
// source under the elementary-stream source's class id, which the source
// section also opens ".m2v" files with.
#pragma once

#include "ClassRegistration.h"
#include "KitTypes.h"
#include "PushSource.h"

#include <functional>

namespace standin {

// A video type with a VIDEOINFOHEADER of that size and bit count; the
// subtype need not be one any decoder knows.
CMediaType VideoInfoType(const GUID& subtype, int bitCount, int width, int height, REFERENCE_TIME frame = 400000);
// A subtype no filter of the platform decodes.
extern const GUID MEDIASUBTYPE_KitVideo;

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> NullTransformCreator();
std::function<CUnknown*(LPUNKNOWN, HRESULT*)> VideoSourceCreator(kit::PushSourceConfig config);

// count frames of one picture each, frame i filled with the byte seed + i,
// 0.04 s apart; every frame a sync point.
std::vector<kit::SampleScript> Frames(int count, size_t bytes, BYTE seed);

// A filter without pins that answers IBasicAudio as an audio renderer
// does: volumes from -10000 to 0, anything else refused.
std::function<CUnknown*(LPUNKNOWN, HRESULT*)> VolumeFilterCreator();
extern const CLSID CLSID_KitVolumeFilter;

// A scripted ".m2v" source while it lives: the stand-in under the
// elementary-stream source's class id, offering one type and its frames.
struct ScriptedSource {
    ScriptedSource(const CMediaType& type, std::vector<kit::SampleScript> frames);
    static kit::PushSourceConfig Config(const CMediaType& type, std::vector<kit::SampleScript> frames);
    kit::ClassRegistration registration;
};

}  // namespace standin
