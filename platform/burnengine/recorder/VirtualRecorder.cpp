/*
 * Burns by copying the image, or a cue sheet and its files, into a folder that plays the disc.
 * RecorderBurn first settles the drive, the sources, their total size and the folder, and only
 * then creates a DiscWriter. That copies each source to a ".part" file, reporting progress per
 * chunk, and Finish renames them once they are all written. Any earlier return lets the destructor
 * delete the partial files.
 */
#include "VirtualRecorder.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "CueSheet.h"
#include "StandinRegistry.h"

namespace {

// Also the step between two progress reports, and so the most that is written before an abort is
// noticed.
const size_t kChunk = 1 << 20;

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileSize(const std::string& path, uint64_t* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Having a size is not enough: opening the file also catches one that exists but is locked or
// denied.
bool Readable(const std::string& path)
{
    uint64_t size;
    if (!FileSize(path, &size))
        return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

// The search starts at index 3 to skip a root such as "D:\"; "D:\a\b" creates "D:\a", then
// "D:\a\b". Results are ignored because a folder may exist already; one that could not be made
// shows when Copy opens its file.
void MakeFolders(const std::string& folder)
{
    for (size_t at = folder.find_first_of("\\/", 3); at != std::string::npos; at = folder.find_first_of("\\/", at + 1))
        CreateDirectoryA(folder.substr(0, at).c_str(), 0);
    CreateDirectoryA(folder.c_str(), 0);
}

// One burn: the files written so far, removed unless the burn completes.
class DiscWriter {
public:
    DiscWriter(const std::string& folder, uint64_t total, RecorderProgressFn progress, void* context)
        : m_folder(folder), m_total(total), m_progress(progress), m_context(context)
    {
        // With WriteError set and a total of 3000000 bytes the limit is 1500000: the first chunk
        // of 1048576 passes, the second would reach 2097152 and fails. Otherwise the limit is out
        // of reach.
        m_failAt = StandinReadNumber(0, "WriteError", 0) ? total / 2 : UINT64_MAX;
    }
    // Finish empties m_parts on success, so this deletes files only after a burn that did not
    // complete.
    ~DiscWriter()
    {
        for (const std::string& part : m_parts)
            DeleteFileA(part.c_str());
    }

    // False means the callback asked to stop. Without a callback the burn goes on, and a total of
    // 0 counts as 100 percent, which avoids dividing by zero.
    bool Report()
    {
        if (!m_progress)
            return true;
        int percent = m_total ? static_cast<int>(m_written * 100 / m_total) : 100;
        return m_progress(m_context, percent);
    }

    int Copy(const std::string& source)
    {
        std::string part = m_folder + "\\" + BaseName(source) + ".part";
        // Recorded before the file is opened, so the destructor covers each way out of this
        // method. m_parts and m_targets stay parallel, as Finish pairs them by index.
        m_parts.push_back(part);
        m_targets.push_back(m_folder + "\\" + BaseName(source));
        FILE* in = fopen(source.c_str(), "rb");
        if (!in)
            return RECORDER_NO_IMAGE;
        FILE* out = fopen(part.c_str(), "wb");
        if (!out) {
            fclose(in);
            return RECORDER_WRITE_ERROR;
        }
        std::vector<char> buffer(kChunk);
        int result = RECORDER_OK;
        for (;;) {
            size_t got = fread(buffer.data(), 1, buffer.size(), in);
            if (got == 0) {
                if (ferror(in))
                    result = RECORDER_NO_IMAGE;
                break;
            }
            if (m_written + got > m_failAt) {
                result = RECORDER_WRITE_ERROR;
                break;
            }
            if (fwrite(buffer.data(), 1, got, out) != got) {
                result = RECORDER_WRITE_ERROR;
                break;
            }
            m_written += got;
            if (!Report()) {
                result = RECORDER_ABORTED;
                break;
            }
        }
        fclose(in);
        // Closing flushes the buffered rest and can fail on its own; an earlier result is kept.
        if (fclose(out) != 0 && result == RECORDER_OK)
            result = RECORDER_WRITE_ERROR;
        return result;
    }

    // The written files take their names; the disc is then complete.
    int Finish()
    {
        for (size_t i = 0; i < m_parts.size(); ++i)
            if (!MoveFileExA(m_parts[i].c_str(), m_targets[i].c_str(), MOVEFILE_REPLACE_EXISTING)) {
                // Takes back the files already renamed, so no incomplete disc stays under the
                // final names; the destructor removes the remaining parts.
                for (size_t k = 0; k < i; ++k)
                    DeleteFileA(m_targets[k].c_str());
                return RECORDER_WRITE_ERROR;
            }
        m_parts.clear();
        return RECORDER_OK;
    }

private:
    std::string m_folder;
    uint64_t m_total;
    uint64_t m_written = 0;
    uint64_t m_failAt;
    RecorderProgressFn m_progress;
    void* m_context;
    std::vector<std::string> m_parts;
    std::vector<std::string> m_targets;
};

}  // namespace

std::vector<RecorderDrive> RecorderDrives()
{
    std::vector<RecorderDrive> drives;
    for (const StandinDevice& device : StandinReadDevices()) {
        RecorderDrive drive;
        drive.name = device.name;
        memcpy(drive.flags, device.flags, sizeof drive.flags);
        // 1000 sectors give 2048000 bytes. Without a count the DVD size wins over the CD size, and
        // a drive that writes neither gets 0.
        if (device.mediumSectors)
            drive.mediumBytes = uint64_t(device.mediumSectors) * 2048;
        else
            drive.mediumBytes = drive.WritesDVD() ? kRecorderDvdBytes : drive.WritesCD() ? kRecorderCdBytes : 0;
        drives.push_back(drive);
    }
    return drives;
}

// The length test keeps the pointer inside short names; the ending matches in either case, and a
// null path counts as an ISO image.
RecorderImageKind RecorderKindOf(const char* imagePath)
{
    size_t length = imagePath ? strlen(imagePath) : 0;
    return length >= 4 && _stricmp(imagePath + length - 4, ".cue") == 0 ? RECORDER_CUE_SHEET : RECORDER_ISO_IMAGE;
}

int RecorderBurn(const char* device, RecorderImageKind kind, const char* imagePath, RecorderProgressFn progress,
                 void* context)
{
    // Points into drives, which must stay unchanged while chosen is in use.
    const RecorderDrive* chosen = 0;
    std::vector<RecorderDrive> drives = RecorderDrives();
    for (const RecorderDrive& drive : drives)
        if ((device && *device) ? drive.name == device : (drive.WritesCD() || drive.WritesDVD())) {
            chosen = &drive;
            break;
        }
    if (!chosen || !(chosen->WritesCD() || chosen->WritesDVD()))
        return RECORDER_NO_DEVICE;

    std::string image = imagePath ? imagePath : "";
    if (!Readable(image))
        return RECORDER_NO_IMAGE;
    std::vector<std::string> sources;
    uint64_t total = 0;
    if (kind == RECORDER_CUE_SHEET) {
        std::vector<std::string> tracks;
        if (!ReadCueSheetFiles(image, &tracks))
            return RECORDER_NO_IMAGE;
        // The sheet itself lands on the disc too, so its size counts towards the total.
        FileSize(image, &total);
        sources.push_back(image);
        for (const std::string& track : tracks) {
            uint64_t size;
            if (!Readable(track) || !FileSize(track, &size))
                return RECORDER_NO_BIN;
            total += size;
            sources.push_back(track);
        }
    } else {
        FileSize(image, &total);
        sources.push_back(image);
    }
    if (total > chosen->mediumBytes)
        return RECORDER_TOO_LARGE;

    std::string folder = StandinReadText("DiscFolder", "");
    // Copy adds its own separator, and MakeFolders expects a path that does not end in one.
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    if (folder.empty())
        return RECORDER_NO_DISC_FOLDER;
    MakeFolders(folder);

    DiscWriter writer(folder, total, progress, context);
    // Reports the start before any file is created, so the callback can still cancel without
    // leaving a trace of the files.
    if (!writer.Report())
        return RECORDER_ABORTED;
    for (const std::string& source : sources) {
        int result = writer.Copy(source);
        if (result != RECORDER_OK)
            return result;
    }
    return writer.Finish();
}

// Returns string literals, so the caller must not free them; a number outside the list still gets
// a text.
const char* RecorderResultText(int result)
{
    switch (result) {
    case RECORDER_OK: return "burned";
    case RECORDER_NO_IMAGE: return "the image cannot be read";
    case RECORDER_NO_BIN: return "a file of the cue sheet is missing";
    case RECORDER_TOO_LARGE: return "the image is larger than the medium";
    case RECORDER_WRITE_ERROR: return "write error";
    case RECORDER_NO_DEVICE: return "no such recorder";
    case RECORDER_NO_DISC_FOLDER: return "no disc folder";
    case RECORDER_ABORTED: return "aborted";
    }
    return "unknown error";
}
