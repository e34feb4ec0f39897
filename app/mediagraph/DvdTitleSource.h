// The source section of a DVD title: the multiple-file source reads the
// title's VOB files (named by the ".lst" list file the conversion engine
// writes) as one MPEG-2 program stream, configured through IMultiFileSource
// with the title, program chain, audio tracks and sub-picture files, and
// the platform's MPEG-2 Splitter splits it. The operations are members of
// DirectShow::nFilterGraph:
//
//   DirectShow::iPin video, audio;
//   graph.AddDvdSource(track.file, &video, &audio, track.dvd, spuFolder);
//   if (video.IsValid()) ...   // empty pins: the title gave none
//
// Audio: one track is read from the VOBs (no file name); with two or more
// each comes from its extracted AC-3 file (CDVDSource::GetAudioFileName in
// the description's target folder). Sub-pictures: "<folder>\DVD_<j>.spu",
// j counted by list position.
#pragma once

#include "AfxString.h"

namespace DirectShow {

// The filter names under which the section is added.
extern const char* const kMultiFileSourceName;  // "Tervalis Multiple Filesource-Filter"
extern const char* const kDvdSplitterName;      // "MPEG-2 Splitter-Filter"

// The sub-picture file of list position index: the folder, a backslash
// unless it ends with one (a null or empty folder gives a lone backslash),
// then "DVD_<index>.spu".
CString SubpictureFileName(const char* folder, int index);

}  // namespace DirectShow
