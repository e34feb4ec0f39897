/*
 * Saves or loads one archive item as a file that carries a version tag. ArchiveItemFile asks for
 * the path and hands it to ArchiveItemPath, which writes the tag ahead of the item, or compares it
 * before the item is read.
 */
#include "ArchiveItemFile.h"

#include "AfxException.h"
#include "nArchive.h"
#include "nFilePath.h"

namespace {

// Releases the archive on every way out, exceptions included.
struct ArchiveHolder {
    explicit ArchiveHolder(iArchive* a) : archive(a) {}
    ~ArchiveHolder() { archive->Release(); }
    // A copied holder would release the same archive twice.
    ArchiveHolder(const ArchiveHolder&) = delete;
    ArchiveHolder& operator=(const ArchiveHolder&) = delete;
    iArchive* archive;
};

const char kVersionTag[] = "VersionTag";

}  // namespace

bool ArchiveItemPath(iArchiveItem* item, bool load, const char* path, const CString& tag)
{
    if (!item || tag.IsEmpty() || !path || !*path)
        return false;
    ArchiveHolder holder(CreateArchive());
    iArchive* archive = holder.archive;
    if (!load) {
        archive->SetStoring(1);
        archive->WriteString(kVersionTag, tag);
        archive->SerializeItem(tag, item);
        return archive->Save(path);
    }
    archive->SetStoring(0);
    archive->Load(path);
    CString stored;
    archive->ReadString(kVersionTag, stored);
    // The tag is known to be non-empty here, so a stored text left empty cannot match. The throw
    // comes before SerializeItem, and the holder still releases the archive.
    if (stored != tag)
        AfxThrowArchiveException(CArchiveException::badSchema, path);
    archive->SerializeItem(tag, item);
    return true;
}

bool ArchiveItemFile(iArchiveItem* item, bool load, const CString& filter, const CString& tag,
                     const CString& defaultExtension)
{
    if (!item || tag.IsEmpty())
        return false;
    nFilePath path;
    bool chosen = load ? path.BrowseOpen(filter) : path.BrowseSave(filter, defaultExtension);
    if (!chosen)
        return false;
    return ArchiveItemPath(item, load, path, tag);
}
