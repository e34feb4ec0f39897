// Whole-file helpers of the DVD library.
#pragma once

#include "DvdTypes.h"

#include <map>
#include <string>

namespace qorv {

// Files at or above this size are not read into memory by readFile.
constexpr int kReadFileLimit = 2000000;

// 0 on success, -1 on failure (also when the folder exists already).
int makeDir(std::string path);

// Removes a file, an empty folder; true when it is gone (or was not there).
bool removeFile(const std::string& path);
bool removeDir(const std::string& path);

// True when a file or folder of that name exists.
bool fileOrFolderExists(const std::string& path);
// True when a folder of that name exists.
bool isDirectory(const std::string& path);
// The files of a folder (not of its subfolders) by name, each with its last
// write time; none for an empty or missing folder.
std::map<std::string, u64> filesWithWriteTimes(const std::string& folder);

// 0 without creating anything when data is null; otherwise creates (or
// empties) the file, writes size bytes and returns the bytes written (a
// count below size, or 0 for a file that could not be created, is a failure).
int writeFile(std::string fileName, const void* data, int size);

// Copies source to destination through the caller's buffer and returns the
// bytes written. 0 when the buffer is null or bufferSize < 1, and 0 without
// creating the destination when the source is missing or empty. A short
// write stops the copy: the result is then below the source's size.
s64 copyFile(std::string sourceName, std::string destinationName, u8* buffer, int bufferSize);

// The low 32 bits of the file's size (0 for an empty name or a missing
// file). When data is not null and the size is above 0 and below
// kReadFileLimit, *data receives a new[]-allocated block holding the whole
// file (the caller frees it with delete[]); otherwise *data is left as it
// was. A file that cannot be read whole gives -1 and no block.
int readFile(std::string fileName, u8** data);

// Appends the source file to the destination file. 0 on success, -1 when a
// file cannot be opened or the destination cannot take every byte.
int appendFile(std::string sourceName, std::string destinationName);

}  // namespace qorv
