// CDVDSource: the description of a DVD title chosen as the source of a
// track: which title and program chain, its VOB files and the ".lst" list
// file that names them for the multiple-file source, its length, the audio
// tracks and sub-picture streams chosen, the chapter list and the switches
// of the DVD copy modes.
//
//   CDVDSource dvd;
//   dvd.isDVDSource = true;
//   dvd.title = 1; dvd.shortname = "movie";
//   dvd.AddAudioTrack()->streamindex = 1;
//   CString ac3 = dvd.GetAudioFileName(1, "C:\\temp");   // C:\temp\movie_1.ac3
//   archive->SerializeItem("m_DVDSource", &dvd);
//
// Audio track records are shared: a copy of a description refers to the
// same records as the original (a change through one copy shows in the
// other), and the last description that refers to a record frees it.
#pragma once

#include <cstdint>
#include <memory>

#include "AfxString.h"
#include "iArchive.h"
#include "nArray.h"

// One DVD audio stream of a title.
class CDVDAudioSource : public iArchiveItem {
public:
    // Stream kinds ("type").
    enum { TypeAC3 = 0, TypeMPEG = 2, TypePCM = 4, TypeDTS = 6, TypeSDDS = 7, TypeOther = -1 };

    CDVDAudioSource() = default;
    virtual ~CDVDAudioSource() = default;

    // "streamindex", "substreamid", "type" (4 bytes each), "displayname".
    void Serialize(iArchive* archive) override;

    int32_t streamindex = 0;  // number of the audio stream on the DVD
    int32_t substreamid = 0;
    int32_t type = 0;     // one of the stream kinds above
    CString displayname;  // language name and kind ("English AC3"), or "Audio"
};

class CDVDSource : public iArchiveItem {
public:
    typedef std::shared_ptr<CDVDAudioSource> AudioTrack;

    CDVDSource() = default;
    CDVDSource(const CDVDSource& other) { *this = other; }
    virtual ~CDVDSource() = default;

    // Copies every field; the audio track list refers to the same records.
    CDVDSource& operator=(const CDVDSource& other);

    // The folder with a backslash appended when it does not end in one
    // (also when it is empty), followed by "<shortname>_<track>.ac3" when
    // the description has at least one audio track.
    CString GetAudioFileName(int track, CString folder) const;
    // The same name into a caller's text; returns that text.
    CString& GetAudioFileName(CString& out, int track, CString folder) const;
    // The file the title's first audio track is extracted to: named after
    // that track's stream number on the DVD.
    CString GetFirstAudioFileName(CString folder) const;

    // The audio tracks' display names joined by ";" (the first one "Empty"
    // when its name is empty); text unchanged when there are none.
    void GetAudioTracksText(CString& text) const;

    // Audio tracks in list order.
    int GetAudioTrackCount() const { return audiotracks.GetSize(); }
    CDVDAudioSource* GetAudioTrack(int index) const;  // null outside 0..count-1
    CDVDAudioSource* AddAudioTrack();                 // a new record, appended
    void AddAudioTrack(const AudioTrack& track);      // shares an existing record
    void RemoveAllAudioTracks() { audiotracks.RemoveAll(); }

    // Stored form: the single values, "countAudioTracks" and the children
    // "AudioTracks%d", the "vobfiles%d" texts and "countVobFiles", and the
    // collection "chapterlist". The sub-picture streams and the aspect code
    // are not stored.
    void Serialize(iArchive* archive) override;

    bool isDVDSource = false;        // the track's source is a DVD title
    bool useQuickCopy = false;       // copy the VOB data without re-encoding
    bool useAudioTempFile = false;   // audio from the extracted AC-3 files
    bool useRequantDVD = false;      // shrink by requantisation
    bool useCopyPgc = false;         // copy the chosen program chain
    nArray<int> chapterlist;         // chapter values
    nArray<CString> vobfiles;        // the title's VOB files in playing order
    nArray<AudioTrack> audiotracks;  // the chosen audio streams
    nArray<int> subpicturestreams;   // chosen sub-picture stream numbers (not stored)
    int32_t pgc = 0;                 // program chain, from 0
    int32_t title = 0;               // title, from 1
    int32_t lengthinseconds = 0;     // playing time of the program chain
    LONGLONG lengthinbytes = 0;      // total size of the VOB files
    CString displayname;
    CString shortname;  // stem of the extracted audio file names
    CString listfile;   // the ".lst" file, one VOB path a line
    CString targetfolder;
    int32_t selectedvob = 0;
    int32_t aspectcode = 0;  // 3: 16:9 (not stored)
    // The extracted audio of this run is converted (copied, not stored).
    int32_t audioconverted = 0;
};
