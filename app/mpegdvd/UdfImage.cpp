/*
 * Builds a DVD image that can be read both as UDF and as ISO 9660 from a folder's VIDEO_TS. The
 * descriptors and directories of both systems are laid out in one memory buffer, which is written
 * first to reserve its sectors. The files follow, each padded to whole sectors, and then a run of
 * anchors. Only then are lengths, positions and the total size known, so they are set in the
 * buffer and the header is written a second time over the first.
 */
#include "mpegdvd/UdfImage.h"

#include "mpegdvd/FileUtil.h"
#include "mpegdvd/FileWriter.h"
#include "mpegdvd/IFileStream.h"
#include "mpegdvd/UdfDump.h"

#include <windows.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>

namespace qorv {

namespace {

const int kSector = udf::kSector;
// Everything ahead of the file data is laid out in one buffer of this size, and the tag searches
// are bounded by it.
const int kHeaderSize = 1048576;
const int kCopyBuffer = 204800;
const int kClosingAnchors = 28;

// Null means the system time; a fixed clock makes the volume set identifier repeatable.
UdfClockFn g_clock = nullptr;

s32 clockNow() { return g_clock ? g_clock() : s32(std::time(nullptr)); }

std::string hexText(s64 v)
{
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

void logFound(LogCallback& log, const char* what, int position)
{
    log << what << " found at position 0x" << hexText(position) << ", block " << position / kSector << " (0x"
        << hexText(position / kSector) << ")" << logdebug;
}

} // namespace

// Deleting a node frees its whole subtree with the UDF entries, so deleting the root is enough.
ImageNode::~ImageNode()
{
    for (ImageNode* child : children) delete child;
    delete udf;
}

void setUdfImageClock(UdfClockFn clock) { g_clock = clock; }

// Null when the path cannot be found. The caller owns the node. The date keeps its default when
// the write time cannot be converted to local time.
ImageNode* makeFileNode(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return nullptr;
    ImageNode* node = new ImageNode;
    node->name = name;
    node->bytes = (s64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // bytes keeps the exact length, while size is cut to the largest int: a file of 3000000000
    // bytes gets size 2147483647.
    node->size = node->bytes > 0x7FFFFFFF ? 0x7FFFFFFF : int(node->bytes);
    node->isdir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    FILETIME local;
    SYSTEMTIME st;
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &st)) {
        node->date.year = st.wYear;
        node->date.month = st.wMonth;
        node->date.day = st.wDay;
        node->date.hour = st.wHour;
        node->date.minute = st.wMinute;
        node->date.second = st.wSecond;
    }
    return node;
}

// Collects the files by their fixed DVD names instead of listing the folder, because the image
// stores them in this order and DVD-Video wants each set as IFO, VOBs, BUP. Names that do not
// exist are skipped, other files in the folder are left out, and the result is null when the
// folder itself is missing.
ImageNode* sortDvdFiles(const std::string& folder, const std::string& dirName, int, int, ImageDate)
{
    ImageNode* dirNode = makeFileNode(folder, dirName);
    if (!dirNode) return nullptr;
    const std::string dir = folder + "/" + dirName;
    auto add = [&](const std::string& name) {
        if (ImageNode* node = makeFileNode(dir, name)) {
            if (node->isdir)
                delete node;
            else
                dirNode->children.push_back(node);
        }
    };
    add("VIDEO_TS.IFO");
    add("VIDEO_TS.VOB");
    add("VIDEO_TS.BUP");
    for (int n = 1; n <= 99; ++n) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "VTS_%02d_", n);
        add(std::string(prefix) + "0.IFO");
        // Number 0 is the set's menu VOB, and 1 to 9 are the parts of its titles.
        for (int k = 0; k <= 9; ++k) add(std::string(prefix) + char('0' + k) + ".VOB");
        add(std::string(prefix) + "0.BUP");
    }
    return dirNode;
}

// Compares the 16-bit tag number at the start of every step. The result is relative to data, so a
// caller that starts inside a buffer must add its own start. It is -1 when nothing matches, data
// is null or the step is not positive.
int findTag(const u8* data, int length, int tagId, int step)
{
    if (!data || step <= 0) return -1;
    for (int offset = 0; offset + 2 <= length; offset += step)
        if (int(readLE16(data + offset)) == tagId) return offset;
    return -1;
}

} // namespace qorv

using namespace qorv;

namespace {

// Writes the header range; false on a short write.
bool writeHeader(FileWriter& out, const u8* header, int sectors)
{
    return out.write(header, sectors * kSector) == sectors * kSector;
}

// The main and the reserve copy of a volume descriptor, by absolute offset.
void findPair(const u8* buffer, int tagId, int& first, int& second)
{
    first = findTag(buffer, kHeaderSize, tagId, kSector);
    // The second search starts one sector behind the first hit, and its result is made absolute
    // again: with the first copy in sector 32 the search begins at 33, and a hit 15 sectors on
    // gives sector 48.
    const int from = first + kSector;
    second = findTag(buffer + from, kHeaderSize - from, tagId, kSector) + from;
}

// Logs the reason and gives the failure code, so a caller can return it directly. created must be
// false until this run has opened the image for writing; otherwise an existing file of that name
// could be touched.
int failImage(LogCallback& log, const std::string& image, const std::string& why, bool created)
{
    log << "udfimage: " << why << logerror;
    if (created) DeleteFileA(image.c_str());
    return -1;
}

} // namespace

int udfimage(DvdAuthorParams* params)
{
    if (!params) return -1;
    LogCallback log(params->log);
    std::string folder = params->dvdFolder;
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    params->dvdFolder = folder;
    const std::string image = params->imageFile;
    const std::string label = params->volumeLabel;

    log << "udfimage " << folder << loginfo;
    if (!fileOrFolderExists(folder)) {
        log << "udfimage: file " << folder << " does not exist." << logerror;
        return -1;
    }

    // The tree: the root with VIDEO_TS and its DVD files.
    std::unique_ptr<ImageNode> root(new ImageNode);
    root->isdir = true;
    ImageNode* videoTs = sortDvdFiles(folder, "VIDEO_TS", 0, 0, ImageDate());
    if (!videoTs || !videoTs->isdir) {
        // The node is not in the tree yet, so the root would not free it.
        delete videoTs;
        return failImage(log, image, "folder " + folder + "/VIDEO_TS does not exist.", false);
    }
    root->children.push_back(videoTs);
    std::vector<ImageNode*>& files = videoTs->children;
    const int fileCount = int(files.size());
    // The limits are checked before the image is created, so a folder that is refused leaves an
    // existing image alone.
    if (fileCount > kMaxImageFiles)
        return failImage(log, image,
                         "folder " + folder + "/VIDEO_TS holds " + std::to_string(fileCount) +
                             " DVD files; an image takes at most " + std::to_string(kMaxImageFiles) + ".",
                         false);
    for (ImageNode* file : files)
        if (file->bytes > kMaxImageFileSize)
            return failImage(log, image, "file " + file->name + " is too large for a DVD image.", false);

    if (params->progress) params->progress(0, 100);

    std::unique_ptr<FileWriter> out(new FileWriter(image.c_str(), true));
    if (!out->isOpen()) return failImage(log, image, "cannot create the image file " + image + ".", false);

    std::vector<u8> header(kHeaderSize, 0);
    u8* buffer = header.data();
    udf::buildFixedHeader(buffer, label);
    const std::string dataFolder = folder + "/VIDEO_TS";

    int fileSet = findTag(buffer, kHeaderSize, udf::tagFileSet, kSector);
    logFound(log, "first FileSet", fileSet);
    // This result is relative to the file set and the next one to the sector after the root entry,
    // which is why the starts are added back wherever the buffer is addressed.
    int firstEntry = findTag(buffer + fileSet, kHeaderSize - fileSet, udf::tagFileEntry, kSector);
    logFound(log, "first FileEntry", firstEntry);
    udf::FileSetDescriptor fsd(buffer + fileSet);
    fsd.logicalVolumeIdentifier().set(label);
    fsd.fileSetIdentifier().set(label);
    fsd.tag().finish();

    log << "********readNode*************************" << logdebug;
    UdfNode* rootEntry = new UdfNode(buffer + fileSet + firstEntry);
    // From here the tree owns the entry; its views point into the header buffer, which therefore
    // must stay in place until the end.
    root->udf = rootEntry;
    const int afterRoot = fileSet + firstEntry + kSector;
    int secondEntry = findTag(buffer + afterRoot, kHeaderSize - afterRoot, udf::tagFileEntry, kSector);
    logFound(log, "second FileEntry", secondEntry);
    UdfNode* videoEntry = new UdfNode(buffer + afterRoot + secondEntry);
    videoTs->udf = videoEntry;
    const int clearFrom = afterRoot + secondEntry + kSector;
    // What the fixed header holds behind the two directory entries is cleared to make room for the
    // directories of this image.
    std::memset(buffer + clearFrom, 0, size_t(kHeaderSize - clearFrom));
    log << "vtsnd.entry =" << logdebug;
    log << videoEntry->entry << logdebug;
    for (UdfNode* dir : {rootEntry, videoEntry})
        if (dir->entry.icb().fileType() == 4) {
            dir->entry.setPermissions(0x14A5);
            // The tag is finished after the last change of a field, because a UDF descriptor tag
            // carries a CRC of the descriptor's contents. The same order holds for every
            // descriptor below.
            dir->entry.tag().finish();
        }

    // P is the sector where the partition begins, and U the number of sectors the UDF directory
    // takes from there. UDF addresses count from P, ISO addresses from the start of the image.
    const int P = fileSet / kSector;
    const int U = setudfDirectory(log, files, buffer, P, int(rootEntry->entry.tag().location()), 0, videoEntry);

    std::memset(buffer, 0, 32 * kSector);
    buildIsoHeader(buffer, label);
    udf::setVolumeLabel(buffer, label);

    iso::PrimaryVolumeDescriptor pvd(buffer + 16 * kSector);
    IsoNode rootRecord(pvd.root().data());
    log << "isoroot" << logdebug;
    log << rootRecord.id << logdebug;

    // The ISO structures follow the UDF ones: path tables at S, directories at R. With P = 300, U
    // = 10, 4 path table sectors and 2 directory sectors, S is 310, R is 314, B0 is 16 and the
    // file data begins at sector 316.
    const int S = P + U;
    std::vector<iso::PathTableRecord> typeL;
    std::vector<iso::PathTableRecordM> typeM;
    const int pathSectors = setisoPathTables(log, root.get(), buffer, S, typeL, typeM);
    const int R = S + pathSectors;
    pvd.setPathTables(u32(S), u32(S + 2));
    for (size_t i = 0; i < typeL.size(); ++i) {
        // Both tables name the same sector for a directory, one sector per directory in table
        // order.
        typeL[i].setExtent(u32(R + int(i)));
        typeM[i].setExtent(u32(R + int(i)));
    }
    rootRecord.id.extent().set(u32(R));
    const int dirSectors = setisoDirectory(log, root.get(), buffer, 0, R, &rootRecord);

    const int B0 = U + pathSectors + dirSectors;
    log << "isorelen = " << pathSectors << logdebug;
    log << "isodirsize = " << dirSectors << logdebug;
    log << "fileoffset = " << B0 << logdebug;
    const int headerSectors = P + B0;
    // This first write fixes where the file data starts; its contents are still provisional.
    if (!writeHeader(*out, buffer, headerSectors))
        return failImage(log, image, "writing the image file " + image + " failed.", true);

    std::vector<u8> copy(kCopyBuffer);
    log << "listsize = " << fileCount << logdebug;
    // Used for progress only. The padding between files is not counted.
    s64 expected = out->tell() + s64(kClosingAnchors) * kSector;
    for (ImageNode* file : files) expected += file->size;

    int running = 0;
    for (ImageNode* file : files) {
        log << "File \"" << file->name << "\", size = " << file->size << ", pos = " << 0 << logdebug;
        IFileStream in((dataFolder + "/" + file->name).c_str());
        const s64 start = out->tell();
        while (!in.eof()) {
            int got = in.read(copy.data(), kCopyBuffer);
            if (got <= 0) break;
            if (out->write(copy.data(), got) != got)
                return failImage(log, image, "writing the image file " + image + " failed.", true);
            if (params->progress) params->progress(int(out->tell() / kSector), int(expected / kSector));
        }
        // The length comes from what was really copied, not from the size noted earlier, so the
        // directory entries match the data in the image.
        const s64 written = out->tell() - start;
        // Rounds up to whole sectors. With 2048-byte sectors, 5000 bytes give 2 + 1 = 3 blocks and
        // 6144 - 5000 = 1144 bytes of padding; an empty file gives 0 and 0.
        const int blocks = int(written / kSector) + (written % kSector ? 1 : 0);
        const int pad = int(s64(blocks) * kSector - written);
        if (pad > 0 && out->write(std::vector<u8>(size_t(pad), 0).data(), pad) != pad)
            return failImage(log, image, "writing the image file " + image + " failed.", true);
        if (file->udf) {
            log << "adjust udfnode" << logdebug;
            udf::FileEntry& entry = file->udf->entry;
            entry.setInformationLength(u64(written));
            entry.setBlocksRecorded(u64(blocks));
            entry.setUniqueId(u64(P + B0 + running));
            // The UDF extent is relative to the partition, whereas the ISO extent below adds P for
            // the same sector.
            file->udf->ad.set(u32(written), u32(B0 + running));
            entry.setTimes(file->date);
            entry.tag().finish();
        }
        if (file->iso) {
            log << "adjust isonode" << logdebug;
            file->iso->id.extent().set(u32(P + B0 + running));
            file->iso->id.dataLength().set(u32(written));
            file->iso->id.setDate(file->date);
        }
        running += blocks;
        in.close();
    }
    copy.clear();

    const s64 anchorStart = out->tell() / kSector;
    std::vector<u8> anchor(kSector);
    // Each anchor records its own sector number, so no two are alike. The last sector of the image
    // is one of them, a place where UDF readers look for an anchor.
    for (int i = 0; i < kClosingAnchors; ++i) {
        std::fill(anchor.begin(), anchor.end(), 0);
        udf::AnchorVolumeDescriptorPointer(anchor.data()).build(u32(anchorStart + i));
        if (out->write(anchor.data(), kSector) != kSector)
            return failImage(log, image, "writing the image file " + image + " failed.", true);
    }
    const u32 N = u32(out->tell() / kSector);
    out->close();
    out.reset();

    // pvd is a view into the header buffer, so this reaches the file with the second header write.
    pvd.volumeSpaceSize().set(N);

    int first, second;
    findPair(buffer, udf::tagPrimaryVolume, first, second);
    logFound(log, "first Primary Volume Descriptor", first);
    logFound(log, "second Primary Volume Descriptor", second);
    // The cast to u32 keeps a negative clock value from being widened into sixteen hex digits. A
    // clock of 0x65000000 gives "6500000000000000".
    const std::string volumeSet = hexText(u32(clockNow())) + "00000000";
    log << volumeSet << logdebug;
    // Main and reserve copy get the same values, so a reader may use either.
    for (int position : {first, second}) {
        udf::PrimaryVolumeDescriptor descriptor(buffer + position);
        log << descriptor << logdebug;
        descriptor.volumeSetIdentifier().set(volumeSet);
        descriptor.implementationIdentifier().set(0, udf::kWriterId);
        descriptor.tag().finish();
        log << descriptor << logdebug;
    }

    findPair(buffer, udf::tagPartition, first, second);
    logFound(log, "first Partition Descriptor", first);
    logFound(log, "second Partition Descriptor", second);
    for (int position : {first, second}) {
        udf::PartitionDescriptor descriptor(buffer + position);
        log << descriptor << logdebug;
        descriptor.setStart(u32(P));
        // The partition ends before the closing anchors: N = 5000 and P = 300 give 5000 - 300 - 28
        // = 4672 sectors.
        descriptor.setLength(N - u32(P) - kClosingAnchors);
        descriptor.implementationIdentifier().set(0, udf::kWriterId);
        descriptor.tag().finish();
        log << descriptor << logdebug;
    }

    {
        // Opened without create, which keeps the file data and puts the header over the first
        // sectors. It must have the same sector count as the first write.
        FileWriter final(image.c_str(), false);
        if (!final.isOpen() || !writeHeader(final, buffer, headerSectors))
            return failImage(log, image, "rewriting the image header of " + image + " failed.", true);
        final.close();
    }

    if (params->progress) params->progress(100, 100);
    log << "udfimage finished." << loginfo;
    return 0;
}
