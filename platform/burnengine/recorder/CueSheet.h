// The files a cue sheet burns besides itself: the names of its FILE
// lines, resolved against the cue sheet's folder.
#pragma once

#include <string>
#include <vector>

// False when the cue sheet cannot be read or names no file.
bool ReadCueSheetFiles(const std::string& cuePath, std::vector<std::string>* files);
