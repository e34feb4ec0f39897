// Screenshots of the program's pages and dialogs for a person to look at:
// each goes to build/screens/program/<suite>_<case>_<name>.bmp.
//
//   programshots::Save(main, "converter");
#pragma once

#include <windows.h>

#include <string>

namespace programshots {

// The folder of the shots (created when missing).
std::string Folder();
// The window's picture under the current test's name; whether a picture
// (not one flat colour) was written.
bool Save(HWND window, const std::string& name);

}  // namespace programshots
