// The files of the program suite: its fixture media, its results for the
// host check, the program user's output folder.
//
//   In("clip.mpg")          // the suite's media
//   Record("Row udf " + Out("Row.iso"));   // a line of out/results.txt
#pragma once

#include <string>

namespace programfiles {

std::string In(const std::string& name);
std::string Out(const std::string& name);
bool Exists(const std::string& path);
// A line for the host check (check_program_outputs.sh).
void Record(const std::string& line);
// The folder "My Converted Videos" of this suite's user.
std::string OutputFolder();
// The folder with everything in it.
void DeleteTree(const std::string& folder);

}  // namespace programfiles
