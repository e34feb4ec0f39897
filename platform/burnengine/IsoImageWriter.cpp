/*
 * Computes the position of each part of an ISO 9660 image before the first byte of it is written.
 * WriteIsoImage measures the inputs, names and sorts them, sizes the root folder and assigns each
 * file its first block. From that it builds the folder, path tables and descriptors in memory,
 * then writes the image in one forward pass without seeking. What is written must therefore match
 * the computed layout exactly, so Copy insists on the measured size and files are padded to whole
 * blocks.
 */
#include "IsoImageWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <cdio/iso9660.h>

#include <windows.h>

namespace {

const unsigned kBlock = ISO_BLOCKSIZE;

// extent is the number of the file's first block in the image; size is measured before the layout,
// and the folder record, the copy and the padding rely on it.
struct Entry {
    std::string path;
    std::string name;
    unsigned long long size = 0;
    unsigned extent = 0;
};

// Rounds up: with 2048-byte blocks 2049 bytes take 2 and 0 bytes take 0, so the callers raise the
// result to 1 for an empty file.
unsigned Blocks(unsigned long long bytes)
{
    return static_cast<unsigned>((bytes + kBlock - 1) / kBlock);
}

std::string DChars(const std::string& text, size_t length)
{
    std::string out;
    for (char c : text) {
        if (out.size() == length)
            break;
        unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ? static_cast<char>(u) : '_');
    }
    return out;
}

// The image being written, and the system's error of the first write that
// failed (the buffered writes fail where the disk fills, or in the close).
struct ImageOut {
    FILE* file = nullptr;
    unsigned long error = 0;

    // The error is cleared before each call: a write that comes up short
    // without failing leaves an older one standing.
    bool Put(const void* data, size_t size)
    {
        SetLastError(ERROR_SUCCESS);
        if (std::fwrite(data, 1, size, file) == size)
            return true;
        Failed();
        return false;
    }
    bool Close()
    {
        SetLastError(ERROR_SUCCESS);
        const bool closed = std::fclose(file) == 0;
        if (!closed)
            Failed();
        return closed;
    }
    // A short write that names no error is a full disk.
    void Failed()
    {
        if (error == 0)
            error = GetLastError();
        if (error == 0)
            error = ERROR_DISK_FULL;
    }
};

// A file that has shrunk since it was measured fails here; one that has grown is cut at the
// measured size, so the files after it keep their extents.
bool Copy(FILE* from, ImageOut& to, unsigned long long size)
{
    std::vector<char> buffer(1 << 16);
    while (size > 0) {
        size_t want = static_cast<size_t>(std::min<unsigned long long>(size, buffer.size()));
        if (std::fread(buffer.data(), 1, want, from) != want || !to.Put(buffer.data(), want))
            return false;
        size -= want;
    }
    return true;
}

}  // namespace

// Only the last dot separates the extension, and earlier ones become '_': "archive.tar.gz" gives
// "ARCHIVE_.GZ;1". Without a dot the separator still stays, as in "README.;1".
std::string IsoLevel1Name(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    size_t dot = name.find_last_of('.');
    std::string base = DChars(name.substr(0, dot), 8);
    std::string extension = dot == std::string::npos ? "" : DChars(name.substr(dot + 1), 3);
    if (base.empty())
        base = "_";
    return base + "." + extension + ";1";
}

int WriteIsoImage(const std::string& image, const std::vector<std::string>& files, const std::string& volume,
                  std::string& error, unsigned long& systemError)
{
    systemError = 0;
    std::vector<Entry> entries;
    for (const std::string& path : files) {
        Entry entry;
        entry.path = path;
        entry.name = IsoLevel1Name(path);
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            error = "cannot read " + path;
            return -1;
        }
        _fseeki64(file, 0, SEEK_END);
        long long size = _ftelli64(file);
        std::fclose(file);
        // Level 1 keeps a file in one extent, whose size field is 32-bit.
        if (size < 0 || size > 0xFFFFFFFFLL) {
            error = "cannot take " + path;
            return -1;
        }
        entry.size = static_cast<unsigned long long>(size);
        entries.push_back(entry);
    }
    // ISO 9660 wants folder records in name order. Sorting also puts equal names side by side, so
    // comparing neighbours finds them: "my file.txt" and "my-file.txt" both become "MY_FILE.TXT;1"
    // and are refused.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].name == entries[i - 1].name) {
            error = "two files have the name " + entries[i].name;
            return -1;
        }

    // System area 0..15, the primary descriptor 16, the terminator 17, the
    // two path tables 18 and 19, the root folder from 20, then the files.
    unsigned dirBytes = 2 * iso9660_dir_calc_record_size(1, 0);
    for (const Entry& entry : entries) {
        // With 2040 bytes used, a 48-byte record does not fit in the remaining 8, so it starts at
        // 2048 and ends at 2096. The folder buffer gets its size from this sum.
        unsigned record = iso9660_dir_calc_record_size(static_cast<unsigned>(entry.name.size()), 0);
        // A record never crosses a sector.
        if (dirBytes % kBlock + record > kBlock)
            dirBytes += kBlock - dirBytes % kBlock;
        dirBytes += record;
    }
    const unsigned rootExtent = 20;
    const unsigned dirBlocks = Blocks(dirBytes);
    unsigned next = rootExtent + dirBlocks;
    // With a one-block root folder the first file starts at block 21; if it has 5000 bytes it
    // takes 3 blocks and the next starts at 24.
    for (Entry& entry : entries) {
        entry.extent = next;
        next += std::max(1u, Blocks(entry.size));
    }
    const unsigned total = next;

    const time_t now = std::time(nullptr);
    std::vector<unsigned char> dir(static_cast<size_t>(dirBlocks) * kBlock, 0);
    // The root folder is its own parent, hence the same extent and size twice.
    iso9660_dir_init_new(dir.data(), rootExtent, dirBlocks * kBlock, rootExtent, dirBlocks * kBlock, &now);
    for (const Entry& entry : entries)
        iso9660_dir_add_entry_su(dir.data(), entry.name.c_str(), entry.extent, static_cast<uint32_t>(entry.size),
                                 ISO_FILE, nullptr, 0, &now);
    std::vector<unsigned char> pathL(kBlock, 0), pathM(kBlock, 0);
    iso9660_pathtable_init(pathL.data());
    iso9660_pathtable_init(pathM.data());
    iso9660_pathtable_l_add_entry(pathL.data(), "", rootExtent, 1);
    iso9660_pathtable_m_add_entry(pathM.data(), "", rootExtent, 1);
    std::vector<unsigned char> pvd(kBlock, 0), evd(kBlock, 0);
    const std::string volumeId = DChars(volume.empty() ? "CDROM" : volume, 32);
    // Takes the root folder's buffer and the path table's size, so both must be filled in before
    // this call.
    iso9660_set_pvd(pvd.data(), volumeId.c_str(), "MORVANTIX", "", "", total, dir.data(), 18, 19,
                    iso9660_pathtable_get_size(pathL.data()), &now);
    iso9660_set_evd(evd.data());

    ImageOut out;
    out.file = std::fopen(image.c_str(), "wb");
    if (!out.file) {
        systemError = GetLastError();
        error = "cannot create " + image;
        return -1;
    }
    std::vector<unsigned char> zeros(kBlock, 0);
    bool ok = true;
    for (int i = 0; i < 16 && ok; ++i)
        ok = out.Put(zeros.data(), kBlock);
    ok = ok && out.Put(pvd.data(), kBlock) && out.Put(evd.data(), kBlock) && out.Put(pathL.data(), kBlock) &&
         out.Put(pathM.data(), kBlock) && out.Put(dir.data(), dir.size());
    for (const Entry& entry : entries) {
        if (!ok)
            break;
        FILE* in = std::fopen(entry.path.c_str(), "rb");
        ok = in && Copy(in, out, entry.size);
        if (in)
            std::fclose(in);
        // Uses the same rounding as the extents: 5000 bytes are followed by 6144 - 5000 = 1144
        // zeros, an empty file by a whole block.
        unsigned long long pad =
            static_cast<unsigned long long>(std::max(1u, Blocks(entry.size))) * kBlock - entry.size;
        ok = ok && out.Put(zeros.data(), static_cast<size_t>(pad));
    }
    // Close comes first in the condition so that the file is closed after a failure too; it also
    // flushes, so it can be the first call to notice a full disk.
    ok = out.Close() && ok;
    if (!ok) {
        std::remove(image.c_str());
        // Stays 0 when only reading an input failed, since out.error records the image's own
        // errors.
        systemError = out.error;
        error = "cannot write " + image;
        return -1;
    }
    return 0;
}
