// The ".lst" list of the multiple-file source: a text file of at most 1024
// bytes naming one file a line (any run of CR and LF separates entries;
// blanks belong to the names). A file of more than 1024 bytes is no list but
// the one file to read, so a media file can be loaded in place of a list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class SourceFileList {
public:
    static constexpr LONGLONG kMinListSize = 5;
    static constexpr LONGLONG kMaxListSize = 1024;

    // Clears the list and builds it from the file; on any failure the list
    // stays empty. Each entry's size is taken now (0 when it cannot be opened).
    void Parse(const char* path);
    void Clear();

    int Count() const { return int(names_.size()); }
    const char* Name(int i) const { return names_[size_t(i)].c_str(); }
    LONGLONG Size(int i) const { return sizes_[size_t(i)]; }
    LONGLONG Total() const { return total_; }

    // The entries of a list text that ends at its first zero.
    static std::vector<std::string> SplitText(const char* text);

private:
    std::vector<std::string> names_;
    std::vector<LONGLONG> sizes_;
    LONGLONG total_ = 0;
};
