// Plain file and path helpers: path parts, the folder of a module, thin
// wrappers over the platform's file calls for output streams (positions and
// sizes in 64 bits), a readability test and the system's text of an error
// code.
//
//   GetFileNamePart("C:\\a\\b.txt")          // "b.txt" (a pointer into the text)
//   char folder[MAX_PATH];
//   GetFolderPart("C:\\a\\b.txt", folder);   // "C:\\a", returns 4
//   GetModuleFolder(nullptr, folder, MAX_PATH);  // the running program's folder
//   HANDLE h = FileCreate("out.m2v");        // INVALID_HANDLE_VALUE on failure
//   LONGLONG size; GetFileSize64("in.vob", &size);  // -1: no such file
#pragma once

#include <string>

#include <windows.h>

#include "AfxString.h"

// The character after the last "/" or "\", or the text itself without one.
const char* GetFileNamePart(const char* path);
// The text before the last "/" or "\" into out (terminated; out must hold
// the path's length + 1); its length. 0 and "" without a separator.
int GetFolderPart(const char* path, char* out);
// The folder of the module's file (0: the running program) into out, which
// holds size characters with the terminator; always 0.
int GetModuleFolder(HMODULE module, char* out, DWORD size);

// Creates or truncates a file for writing (shared for reading and writing).
HANDLE FileCreate(const char* name);
// Writes all count bytes, going on after a short write; FALSE with the
// system's error when they do not all go (a disk that takes no more bytes
// without saying why counts as full: ERROR_DISK_FULL). *written is what went.
BOOL FileWrite(HANDLE file, const void* buffer, DWORD count, DWORD* written);
BOOL FileClose(HANDLE file);
// The current position of the file pointer, the whole 64 bits; 0 when the
// platform cannot tell.
LONGLONG Seek64(HANDLE file);

// The size of the named file into size and as the result; -1 when it
// cannot be opened (the message "Input file %s was not found." goes to the
// standard output), -2 when its size cannot be read.
LONGLONG GetFileSize64(const char* name, LONGLONG* size);
// The size of an open file into size (when given) and as the result; 1 for
// a null handle, -2 when the platform cannot tell.
LONGLONG GetFileSizeByHandle(HANDLE file, LONGLONG* size);
// The size through the C run-time (seek to the end); -1 and the message
// when the file cannot be opened.
LONGLONG GetFileSizeByStream(const char* name, LONGLONG* size);
// True when the file can be opened for reading (others may read too).
bool FileCanRead(const char* name);
// True when two paths name one file or folder: the same full path (case
// ignored), or, for existing entries, the same volume and file index (a
// short name, another drive mapped to the same folder).
bool SameFile(const char* first, const char* second);
// Removes the folder with everything in it; true when it is gone (or was
// never there).
bool DeleteFolderTree(const char* folder);
// A suffix (".<process>-<serial>.tmp") that makes the name of a file being
// written beside its target unique to this call: two writers of one target,
// in two threads or two programs, never share the file they write into.
std::string TemporaryFileSuffix();

// Text from outside (a title, a volume label, a stored or typed name) made
// into one entry of the folder it is joined to: the characters the system
// refuses in names ("\\/:*?\"<>|" and control characters) become "_", so no
// separator or drive letter gets through; a name of dots and spaces alone
// ("..") becomes as many "_"; a device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$, also before an extension: "nul.txt") gets a
// leading "_". A name that is safe comes back byte for byte, "" stays "".
// The trail byte of a double-byte character is part of that character.
//   SafeFileName("..\\C:evil");  // ".._C_evil"
//   SafeFileName("con.avi");     // "_con.avi"
std::string SafeFileName(const char* name);

// The system's message for an error code in the user's language, trailing
// white space removed; false (text emptied) when the system has none.
bool GetSystemErrorText(DWORD code, CString& text);
