/*
 * Copies the track editor's values between records and passes them to an archive. A field added to
 * the struct has to be added to the assignment by hand, which the copy constructor also uses.
 */
#include "TrackEditOptions.h"

TrackEditOptions& TrackEditOptions::operator=(const TrackEditOptions& other)
{
    if (this == &other)
        return *this;
    thumbTime = other.thumbTime;
    startPos = other.startPos;
    stopPos = other.stopPos;
    title = other.title;
    file = other.file;
    thumbFilename = other.thumbFilename;
    useBitmap = other.useBitmap;
    thumbnail = other.thumbnail;
    dvdSource = other.dvdSource;
    frameRate = other.frameRate;
    return *this;
}

void TrackEditOptions::Serialize(iArchive* archive)
{
    SerializeBinary(archive, "thumbTime", thumbTime);
    SerializeBinary(archive, "startPos", startPos);
    SerializeBinary(archive, "stopPos", stopPos);
    SerializeString(archive, "title", title);
    SerializeString(archive, "file", file);
    SerializeString(archive, "thumbFilename", thumbFilename);
    SerializeBinary(archive, "useBitmap", useBitmap);
    // No flag is stored for the thumbnail; the pointer at the time of the call alone decides
    // whether its part follows.
    if (thumbnail)
        thumbnail->Serialize(archive);
}
