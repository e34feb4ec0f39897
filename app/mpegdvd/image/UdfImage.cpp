#include "UdfImage.h"

#include "FileUtil.h"
#include "FileWriter.h"
#include "IFileStream.h"
#include "UdfDump.h"

#include <windows.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <sstream>

namespace qorv {

namespace {

const int kSector = udf::kSector;
const int kHeaderSize = 1048576;
const int kCopyBuffer = 204800;
const int kClosingAnchors = 28;

UdfClockFn g_clock = nullptr;

s32 clockNow()
{
    return g_clock ? g_clock() : s32(std::time(nullptr));
}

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

}  // namespace

ImageNode::ImageNode() = default;
ImageNode::~ImageNode() = default;

void setUdfImageClock(UdfClockFn clock)
{
    g_clock = clock;
}

std::unique_ptr<ImageNode> makeFileNode(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return nullptr;
    std::unique_ptr<ImageNode> node(new ImageNode);
    node->name = name;
    node->bytes = (s64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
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

std::unique_ptr<ImageNode> sortDvdFiles(const std::string& folder, const std::string& dirName, int, int, ImageDate)
{
    std::unique_ptr<ImageNode> dirNode = makeFileNode(folder, dirName);
    if (!dirNode)
        return nullptr;
    const std::string dir = folder + "/" + dirName;
    // The folder is listed once and only the names it holds are looked up:
    // under Wine each lookup of a missing name costs a directory search and
    // server round trips, and the DVD names number over a thousand.
    std::set<std::string> present;
    WIN32_FIND_DATAA found;
    const HANDLE list = FindFirstFileA((dir + "/*").c_str(), &found);
    if (list != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            for (char& c : name)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            present.insert(name);
        } while (FindNextFileA(list, &found));
        FindClose(list);
    }
    auto add = [&](const std::string& name) {
        if (!present.count(name))
            return;
        std::unique_ptr<ImageNode> node = makeFileNode(dir, name);
        if (node && !node->isdir)
            dirNode->children.push_back(std::move(node));
    };
    add("VIDEO_TS.IFO");
    add("VIDEO_TS.VOB");
    add("VIDEO_TS.BUP");
    for (int n = 1; n <= 99; ++n) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "VTS_%02d_", n);
        add(std::string(prefix) + "0.IFO");
        for (int k = 0; k <= 9; ++k)
            add(std::string(prefix) + char('0' + k) + ".VOB");
        add(std::string(prefix) + "0.BUP");
    }
    return dirNode;
}

int findTag(const u8* data, int length, int tagId, int step)
{
    if (!data || step <= 0)
        return -1;
    for (int offset = 0; offset + 2 <= length; offset += step)
        if (int(readLE16(data + offset)) == tagId)
            return offset;
    return -1;
}

}  // namespace qorv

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
    const int from = first + kSector;
    second = findTag(buffer + from, kHeaderSize - from, tagId, kSector) + from;
}

int failImage(LogCallback& log, const std::string& image, const std::string& why, bool created)
{
    log << "udfimage: " << why << logerror;
    if (created)
        DeleteFileA(image.c_str());
    return -1;
}

// The tree of the image: the root with VIDEO_TS and its DVD files. Null,
// with the reason in why, when the folder cannot be imaged.
std::unique_ptr<ImageNode> gatherTree(const std::string& folder, std::string& why)
{
    std::unique_ptr<ImageNode> videoTs = sortDvdFiles(folder, "VIDEO_TS", 0, 0, ImageDate());
    if (!videoTs || !videoTs->isdir) {
        why = "folder " + folder + "/VIDEO_TS does not exist.";
        return nullptr;
    }
    const int fileCount = int(videoTs->children.size());
    if (fileCount > kMaxImageFiles) {
        why = "folder " + folder + "/VIDEO_TS holds " + std::to_string(fileCount) +
              " DVD files; an image takes at most " + std::to_string(kMaxImageFiles) + ".";
        return nullptr;
    }
    for (const std::unique_ptr<ImageNode>& file : videoTs->children)
        if (file->bytes > kMaxImageFileSize) {
            why = "file " + file->name + " is too large for a DVD image.";
            return nullptr;
        }
    std::unique_ptr<ImageNode> root(new ImageNode);
    root->isdir = true;
    root->children.push_back(std::move(videoTs));
    return root;
}

// Where the header puts things: the partition start P, the first block of
// the file data B0 counted from P, and the header's length in sectors. The
// ISO records of the files belong to isoRoot.
struct HeaderLayout {
    int P = 0;
    int B0 = 0;
    int headerSectors = 0;
    IsoNode isoRoot;
};

// The UDF half of the header: the fixed descriptors, the file set with the
// volume label, and the File Entries and FIDs of both directories and every
// file. Sets layout.P; returns the blocks the UDF directories take.
int layoutUdf(LogCallback& log, u8* buffer, const std::string& label, ImageNode& root, HeaderLayout& layout)
{
    udf::buildFixedHeader(buffer, label);
    const int fileSet = findTag(buffer, kHeaderSize, udf::tagFileSet, kSector);
    logFound(log, "first FileSet", fileSet);
    const int firstEntry = findTag(buffer + fileSet, kHeaderSize - fileSet, udf::tagFileEntry, kSector);
    logFound(log, "first FileEntry", firstEntry);
    udf::FileSetDescriptor fsd(buffer + fileSet);
    fsd.logicalVolumeIdentifier().set(label);
    fsd.fileSetIdentifier().set(label);
    fsd.tag().finish();

    ImageNode& videoTs = *root.children.front();
    root.udf.reset(new UdfNode(buffer + fileSet + firstEntry));
    const int afterRoot = fileSet + firstEntry + kSector;
    const int secondEntry = findTag(buffer + afterRoot, kHeaderSize - afterRoot, udf::tagFileEntry, kSector);
    logFound(log, "second FileEntry", secondEntry);
    videoTs.udf.reset(new UdfNode(buffer + afterRoot + secondEntry));
    const int clearFrom = afterRoot + secondEntry + kSector;
    std::memset(buffer + clearFrom, 0, size_t(kHeaderSize - clearFrom));
    for (UdfNode* dir : {root.udf.get(), videoTs.udf.get()})
        if (dir->entry.icb().fileType() == 4) {
            dir->entry.setPermissions(0x14A5);
            dir->entry.tag().finish();
        }

    layout.P = fileSet / kSector;
    return setudfDirectory(log, videoTs.children, buffer, layout.P, int(root.udf->entry.tag().location()), 0,
                           videoTs.udf.get());
}

// The ISO half: the system area cleared, the ISO volume descriptors with
// the label, the path tables after the UDF blocks and the directories after
// them. Sets layout.B0 and layout.headerSectors.
void layoutIso(LogCallback& log, u8* buffer, const std::string& label, ImageNode& root, int udfBlocks,
               HeaderLayout& layout)
{
    std::memset(buffer, 0, 32 * kSector);
    buildIsoHeader(buffer, label);
    udf::setVolumeLabel(buffer, label);

    iso::PrimaryVolumeDescriptor pvd(buffer + 16 * kSector);
    layout.isoRoot.id = iso::DirectoryRecord(pvd.root().data());
    log << layout.isoRoot.id << logdebug;

    const int S = layout.P + udfBlocks;
    std::vector<iso::PathTableRecord> typeL;
    std::vector<iso::PathTableRecordM> typeM;
    const int pathSectors = setisoPathTables(log, &root, buffer, S, typeL, typeM);
    const int R = S + pathSectors;
    pvd.setPathTables(u32(S), u32(S + 2));
    for (size_t i = 0; i < typeL.size(); ++i) {
        typeL[i].setExtent(u32(R + int(i)));
        typeM[i].setExtent(u32(R + int(i)));
    }
    layout.isoRoot.id.extent().set(u32(R));
    const int dirSectors = setisoDirectory(log, &root, buffer, 0, R, &layout.isoRoot);

    layout.B0 = udfBlocks + pathSectors + dirSectors;
    layout.headerSectors = layout.P + layout.B0;
}

// Copies every file behind the header, each padded to whole blocks, and
// points its File Entry and ISO record at its data. False on a short write,
// and false with stopped set when the progress function answered -1.
bool copyFiles(FileWriter& out, const std::string& dataFolder, const std::vector<std::unique_ptr<ImageNode>>& files,
               const HeaderLayout& layout, DvdProgressFn progress, bool& stopped)
{
    std::vector<u8> copy(kCopyBuffer);
    s64 expected = out.tell() + s64(kClosingAnchors) * kSector;
    for (const std::unique_ptr<ImageNode>& file : files)
        expected += file->size;

    int running = 0;
    for (const std::unique_ptr<ImageNode>& file : files) {
        IFileStream in((dataFolder + "/" + file->name).c_str());
        const s64 start = out.tell();
        while (!in.eof()) {
            int got = in.read(copy.data(), kCopyBuffer);
            if (got <= 0)
                break;
            if (out.write(copy.data(), got) != got)
                return false;
            if (progress && progress(int(out.tell() / kSector), int(expected / kSector)) == -1) {
                stopped = true;
                return false;
            }
        }
        const s64 written = out.tell() - start;
        const int blocks = int(written / kSector) + (written % kSector ? 1 : 0);
        const int pad = int(s64(blocks) * kSector - written);
        if (pad > 0 && out.write(std::vector<u8>(size_t(pad), 0).data(), pad) != pad)
            return false;
        if (file->udf) {
            udf::FileEntry& entry = file->udf->entry;
            entry.setInformationLength(u64(written));
            entry.setBlocksRecorded(u64(blocks));
            entry.setUniqueId(u64(layout.P + layout.B0 + running));
            file->udf->ad.set(u32(written), u32(layout.B0 + running));
            entry.setTimes(file->date);
            entry.tag().finish();
        }
        if (file->iso) {
            file->iso->id.extent().set(u32(layout.P + layout.B0 + running));
            file->iso->id.dataLength().set(u32(written));
            file->iso->id.setDate(file->date);
        }
        running += blocks;
        in.close();
    }
    return true;
}

// The closing anchors; false on a short write.
bool writeClosingAnchors(FileWriter& out)
{
    const s64 anchorStart = out.tell() / kSector;
    std::vector<u8> anchor(kSector);
    for (int i = 0; i < kClosingAnchors; ++i) {
        std::fill(anchor.begin(), anchor.end(), 0);
        udf::AnchorVolumeDescriptorPointer(anchor.data()).build(u32(anchorStart + i));
        if (out.write(anchor.data(), kSector) != kSector)
            return false;
    }
    return true;
}

// What only the image's length N (in sectors) decides: the ISO volume
// size, the partition length and, with the clock, the volume set.
void finishDescriptors(LogCallback& log, u8* buffer, int P, u32 N)
{
    iso::PrimaryVolumeDescriptor(buffer + 16 * kSector).volumeSpaceSize().set(N);

    int first, second;
    findPair(buffer, udf::tagPrimaryVolume, first, second);
    logFound(log, "first Primary Volume Descriptor", first);
    logFound(log, "second Primary Volume Descriptor", second);
    const std::string volumeSet = hexText(u32(clockNow())) + "00000000";
    for (int position : {first, second}) {
        udf::PrimaryVolumeDescriptor descriptor(buffer + position);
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
        descriptor.setStart(u32(P));
        descriptor.setLength(N - u32(P) - kClosingAnchors);
        descriptor.implementationIdentifier().set(0, udf::kWriterId);
        descriptor.tag().finish();
        log << descriptor << logdebug;
    }
}

}  // namespace

// The header is laid out in memory first, with the file positions that the
// layout fixes; the files and the closing anchors follow it, and the header
// is written once more when the image's length is known.
int udfimage(DvdAuthorParams* params)
{
    if (!params)
        return -1;
    LogCallback log(params->log);
    std::string folder = params->dvdFolder;
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    params->dvdFolder = folder;
    const std::string image = params->imageFile;
    const std::string label = params->volumeLabel;

    log << "udfimage " << folder << loginfo;
    if (!fileOrFolderExists(folder)) {
        log << "udfimage: file " << folder << " does not exist." << logerror;
        return -1;
    }
    std::string why;
    const std::unique_ptr<ImageNode> root = gatherTree(folder, why);
    if (!root)
        return failImage(log, image, why, false);
    if (params->progress)
        params->progress(0, 100);

    std::unique_ptr<FileWriter> out(new FileWriter(image.c_str(), true));
    if (!out->isOpen())
        return failImage(log, image, "cannot create the image file " + image + ".", false);
    const std::string writeFailed = "writing the image file " + image + " failed.";

    std::vector<u8> header(kHeaderSize, 0);
    u8* buffer = header.data();
    HeaderLayout layout;
    const int udfBlocks = layoutUdf(log, buffer, label, *root, layout);
    layoutIso(log, buffer, label, *root, udfBlocks, layout);
    if (!writeHeader(*out, buffer, layout.headerSectors)) {
        out.reset();  // an open file cannot be deleted
        return failImage(log, image, writeFailed, true);
    }

    const ImageNode& videoTs = *root->children.front();
    bool stopped = false;
    if (!copyFiles(*out, folder + "/VIDEO_TS", videoTs.children, layout, params->progress, stopped) ||
        !writeClosingAnchors(*out)) {
        out.reset();
        if (stopped) {
            DeleteFileA(image.c_str());
            log << "udfimage: stopped; the image file " << image << " was removed." << loginfo;
            return kUdfImageStopped;
        }
        return failImage(log, image, writeFailed, true);
    }
    const u32 N = u32(out->tell() / kSector);
    out->close();
    out.reset();

    finishDescriptors(log, buffer, layout.P, N);
    {
        FileWriter final(image.c_str(), false);
        if (!final.isOpen() || !writeHeader(final, buffer, layout.headerSectors)) {
            final.close();
            return failImage(log, image, "rewriting the image header of " + image + " failed.", true);
        }
        final.close();
    }

    if (params->progress)
        params->progress(100, 100);
    log << "udfimage finished." << loginfo;
    return 0;
}
