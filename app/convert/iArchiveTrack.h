// The disc-track interfaces that image creation and the start menu read:
// what a thumbnail shows (iThumbSource) and, for a track of a disc, its files
// and stream kinds (iArchiveTrack). The disc project's own tracks implement
// them, and so do the conversion engine's tracks and results.
#pragma once

class iDib;

class iThumbSource {
public:
    // The text under the track's thumbnail.
    virtual const char* GetTitle() { return ""; }
    // The thumbnail picture, or null.
    virtual iDib* GetThumbnail() = 0;

protected:
    ~iThumbSource() = default;
};

class iArchiveTrack : public iThumbSource {
public:
    // 0 the main file's path, 1 the separate audio file's (empty when there
    // is none), anything else an empty text.
    virtual const char* GetInfoText(int) { return ""; }
    // 0 the main file's stream kind, 1 the audio file's, -1 the streams
    // present (3 video and audio, else 0). DVD image creation passes the
    // kinds through to the DVD library unchanged.
    virtual int GetInfo(int) { return 0; }
    // The conversion track a finished result came from (its DVD source's
    // chapters become the title's chapters); null for other tracks.
    virtual void* GetConvertTrack() { return nullptr; }

protected:
    ~iArchiveTrack() = default;
};
