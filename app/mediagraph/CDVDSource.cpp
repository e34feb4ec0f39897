/*
 * Copies, names and stores the description of a DVD title. Serialize makes the same calls for
 * saving and loading wherever it can, and the archive decides which way a value moves; the lists
 * branch, because loading has to size them from a stored count. Each of those counts passes
 * through BoundedCount before it is used. The audio file name methods all end in the overload that
 * returns a CString, so the naming rule stands in one place.
 */
#include "CDVDSource.h"

#include "FileHelpers.h"

namespace {

// Stored counts come from a settings file or a project someone may have
// edited; a count beyond this is damage, not a title.
const int kMaxStoredEntries = 4096;

// Brings a loaded count into 0 to 4096: -1 gives 0, 12 stays 12 and 5000 gives 4096. A damaged
// count can then neither reach SetSize as a negative number nor keep a loop running for billions
// of rounds.
int BoundedCount(int32_t count)
{
    if (count < 0)
        return 0;
    return count > kMaxStoredEntries ? kMaxStoredEntries : count;
}

}  // namespace

void CDVDAudioSource::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "streamindex", streamindex);
    SerializeBinary(archive, "substreamid", substreamid);
    SerializeBinary(archive, "type", type);
    SerializeString(archive, "displayname", displayname);
}

// The copy constructor goes through here too, so a new field has to be added to this list or
// copies will silently lack it.
CDVDSource& CDVDSource::operator=(const CDVDSource& other)
{
    // Without this test, assigning an object to itself would empty its lists before they were
    // read.
    if (this == &other)
        return *this;
    isDVDSource = other.isDVDSource;
    pgc = other.pgc;
    title = other.title;
    displayname = other.displayname;
    targetfolder = other.targetfolder;
    shortname = other.shortname;
    listfile = other.listfile;
    lengthinseconds = other.lengthinseconds;
    selectedvob = other.selectedvob;
    aspectcode = other.aspectcode;
    audioconverted = other.audioconverted;
    useQuickCopy = other.useQuickCopy;
    useRequantDVD = other.useRequantDVD;
    useCopyPgc = other.useCopyPgc;
    useAudioTempFile = other.useAudioTempFile;
    lengthinbytes = other.lengthinbytes;
    // nArray assignment empties the target first.
    vobfiles = other.vobfiles;
    audiotracks = other.audiotracks;
    subpicturestreams = other.subpicturestreams;
    chapterlist = other.chapterlist;
    return *this;
}

CString CDVDSource::GetAudioFileName(int track, CString folder) const
{
    // The length is tested first so that an empty folder never indexes position -1; it becomes a
    // single backslash.
    int length = folder.GetLength();
    if (length == 0 || folder[length - 1] != '\\')
        folder += '\\';
    // The track number only goes into the name and is not checked against the list. With no tracks
    // at all, callers get the folder alone, not a file.
    if (audiotracks.GetSize() > 0) {
        // The short name is stored in projects: it names a file of the
        // folder and no other.
        CString name;
        name.Format("%s_%d.ac3", static_cast<const char*>(shortname), track);
        folder += SafeFileName(name).c_str();
    }
    return folder;
}

CString CDVDSource::GetFirstAudioFileName(CString folder) const
{
    // The name uses the stream number, not the list position: a first track with streamindex 3
    // gives "_3.ac3". The 0 for an empty list never shows, since the name is then left off.
    const CDVDAudioSource* first = GetAudioTrackCount() > 0 ? GetAudioTrack(0) : nullptr;
    return GetAudioFileName(first ? first->streamindex : 0, folder);
}

CString& CDVDSource::GetAudioFileName(CString& out, int track, CString folder) const
{
    out = GetAudioFileName(track, folder);
    return out;
}

void CDVDSource::GetAudioTracksText(CString& text) const
{
    if (audiotracks.GetSize() == 0)
        return;
    // Only the first name is replaced when empty: "", "" and "English AC3" give "Empty;;English
    // AC3".
    const CString& first = audiotracks[0]->displayname;
    text = first.IsEmpty() ? CString("Empty") : first;
    for (int i = 1; i < audiotracks.GetSize(); ++i) {
        text += ";";
        text += audiotracks[i]->displayname;
    }
}

CDVDAudioSource* CDVDSource::GetAudioTrack(int index) const
{
    if (index < 0 || index >= audiotracks.GetSize())
        return nullptr;
    // The pointer is borrowed: the shared record lives only as long as some description, or
    // another AudioTrack, refers to it.
    return audiotracks[index].get();
}

CDVDAudioSource* CDVDSource::AddAudioTrack()
{
    AudioTrack track = std::make_shared<CDVDAudioSource>();
    audiotracks.Add(track);
    return track.get();
}

void CDVDSource::AddAudioTrack(const AudioTrack& track)
{
    if (track)
        audiotracks.Add(track);
}

void CDVDSource::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    const bool storing = archive->IsStoring();

    SerializeBinary(archive, "isDVDSource", isDVDSource);
    SerializeBinary(archive, "useQuickCopy", useQuickCopy);
    SerializeBinary(archive, "useRequantDVD", useRequantDVD);
    SerializeBinary(archive, "useCopyPgc", useCopyPgc);
    SerializeBinary(archive, "pgc", pgc);
    SerializeBinary(archive, "title", title);
    SerializeBinary(archive, "lengthinseconds", lengthinseconds);
    SerializeBinary(archive, "selectedvob", selectedvob);
    SerializeString(archive, "displayname", displayname);
    SerializeString(archive, "shortname", shortname);
    SerializeString(archive, "targetfolder", targetfolder);
    SerializeString(archive, "listfile", listfile);
    SerializeBinary(archive, "useAudioTempFile", useAudioTempFile);
    SerializeBinary(archive, "lengthinbytes", lengthinbytes);

    // Audio tracks: the count, then one child element each.
    if (storing) {
        int32_t count = audiotracks.GetSize();
        archive->WriteBinary("countAudioTracks", &count, 4);
        for (int i = 0; i < count; ++i)
            archive->SerializeItem(ArchiveIndexName("AudioTracks", i), audiotracks[i].get());
    } else {
        audiotracks.RemoveAll();
        int32_t count = 0;
        archive->ReadBinary("countAudioTracks", &count, 4);
        count = BoundedCount(count);
        for (int i = 0; i < count; ++i) {
            // Loading makes new records instead of refilling the old ones, which copies of this
            // description may still share.
            AudioTrack track = std::make_shared<CDVDAudioSource>();
            archive->SerializeItem(ArchiveIndexName("AudioTracks", i), track.get());
            audiotracks.Add(track);
        }
    }

    // VOB files: the texts, then their count.
    if (storing) {
        int32_t count = vobfiles.GetSize();
        for (int i = 0; i < count; ++i)
            archive->WriteString(ArchiveIndexName("vobfiles", i), vobfiles[i]);
        archive->WriteBinary("countVobFiles", &count, 4);
    } else {
        int32_t count = 0;
        // Loading asks for the count before the texts although they were written the other way
        // round, so the archive has to find values by name.
        archive->ReadBinary("countVobFiles", &count, 4);
        count = BoundedCount(count);
        vobfiles.RemoveAll();
        vobfiles.SetSize(count);
        for (int i = 0; i < count; ++i)
            archive->ReadString(ArchiveIndexName("vobfiles", i), vobfiles[i]);
    }

    // Chapter list: a collection of 4-byte elements.
    int count = chapterlist.GetSize();
    // The count works in both directions: storing passes the size in, loading gets the stored size
    // back.
    iArchive* collection = archive->OpenCollection("chapterlist", count);
    if (!collection)
        return;
    if (!storing)
        chapterlist.SetSize(BoundedCount(count));
    // Runs to the list's size and not to count, so a stored count of 5000 reads 4096 elements.
    for (int i = 0; i < chapterlist.GetSize(); ++i)
        SerializeBinary(collection, ArchiveIndexName("Element_", i), chapterlist[i]);
    collection->Release();
}
