// udfimage: masters a VIDEO_TS folder into one UDF 1.02 / ISO 9660 bridge
// image of fixed shape (system area, volume descriptors, anchor at 256, the
// partition from 257 with the file set, two directories and one File Entry
// per file, the ISO path tables and directories, the file data in DVD
// order, 28 closing anchors).
#pragma once

#include "DvdAuthorParams.h"
#include "IsoStructures.h"
#include "UdfStructures.h"

#include <memory>
#include <string>
#include <vector>

namespace qorv {

struct ImageDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One file or folder of the image, with its UDF File Entry and its ISO
// directory record once they are laid out.
struct ImageNode {
    std::string name;
    int size = 0;   // from the status call
    s64 bytes = 0;  // the same, unclamped
    ImageDate date;
    bool isdir = false;
    std::unique_ptr<UdfNode> udf;
    IsoNode* iso = nullptr;  // owned by its directory's IsoNode
    std::vector<std::unique_ptr<ImageNode>> children;

    ImageNode();
    ~ImageNode();
    ImageNode(const ImageNode&) = delete;
    ImageNode& operator=(const ImageNode&) = delete;
};

// The most DVD files the fixed layout holds: the VIDEO_TS FIDs must fit one
// block (40 + 52 per file), the ISO directory one sector (68 + 48 per file).
const int kMaxImageFiles = 38;
// One UDF extent holds less than 2^30 bytes.
const s64 kMaxImageFileSize = (s64(1) << 30) - 1;

// The node of dir/name, null when it does not exist.
std::unique_ptr<ImageNode> makeFileNode(const std::string& dir, const std::string& name);
// The node of folder/dirName with its DVD files, in DVD order, as children.
std::unique_ptr<ImageNode> sortDvdFiles(const std::string& folder, const std::string& dirName, int, int, ImageDate);
// First offset (0, step, 2 step, ...) below length whose 16-bit
// little-endian tag identifier equals tagId, or -1.
int findTag(const u8* data, int length, int tagId, int step);

// The volume set identifier takes the time from here (seconds since 1970);
// tests make images reproducible with a fixed clock. Null restores time().
typedef s32 (*UdfClockFn)();
void setUdfImageClock(UdfClockFn clock);

}  // namespace qorv

// 0 after writing the image; -1 when the folder or its VIDEO_TS is missing,
// it holds more files than the layout takes, a file is too large for one
// extent, or the image cannot be written; kUdfImageStopped when the
// progress function answered -1 (no image is left behind then).
const int kUdfImageStopped = -2;
int udfimage(DvdAuthorParams* params);
