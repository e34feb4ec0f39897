// The data disc image of the stand-in burn library: an ISO 9660 image of a
// file list, every file in the root folder under its ISO 9660 level 1 name
// (upper case, eight and three characters, ";1"), written through
// libiso9660's records.
#pragma once

#include <string>
#include <vector>

// 0 on success; otherwise -1 and the reason in error (an input that cannot
// be read, an image that cannot be written, names that cannot be told
// apart), with the system's error code in systemError when the image could
// not be created or written (a short write that names none: a full disk).
// A failed image is removed.
int WriteIsoImage(const std::string& image, const std::vector<std::string>& files, const std::string& volume,
                  std::string& error, unsigned long& systemError);
// The level 1 name of a file name (the folder part is dropped).
std::string IsoLevel1Name(const std::string& path);
