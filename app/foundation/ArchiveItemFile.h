// Item files: one archive item saved or loaded as a file of its own, marked
// with a version tag so that a file of one kind is not loaded as another.
//
//   <Morvantix>
//       <VersionTag>QZPF_PRO_201</VersionTag>
//       <QZPF_PRO_201> ...the item's values... </QZPF_PRO_201>
//   </Morvantix>
//
//   try {
//       if (ArchiveItemFile(&profile, true, ITEMFILE_PROFILE_FILTER, ITEMFILE_PROFILE_TAG, ITEMFILE_PROFILE_EXT)) ...
//   } catch (CArchiveException* e) {   // cause 7: not a file of this kind
//       ...log it...; e->Delete();
//   }
#pragma once

#include "AfxString.h"
#include "iArchive.h"

// The item files of the program: tag, default extension, dialog filter.
#define ITEMFILE_PROFILE_TAG "QZPF_PRO_201"
#define ITEMFILE_PROFILE_EXT "pro.qzpf"
#define ITEMFILE_PROFILE_FILTER "Video Encoding Options files (*.pro.qzpf)|*.pro.qzpf||"
#define ITEMFILE_CONVERT_TAG "QZCP_PRO_201"
#define ITEMFILE_CONVERT_EXT "pro.qzcp"
#define ITEMFILE_CONVERT_FILTER "video convert project (*.pro.qzcp)|*.pro.qzcp||"
#define ITEMFILE_TIMELINE_TAG "QZEP_PRO_201"
#define ITEMFILE_TIMELINE_EXT "pro.qzep"
#define ITEMFILE_TIMELINE_FILTER "Video Edit Project(*.pro.qzep)|*.pro.qzep||"
#define ITEMFILE_PLAYLIST_TAG "QZPL_PRO_201"
#define ITEMFILE_PLAYLIST_EXT "pro.qzpl"
#define ITEMFILE_PLAYLIST_FILTER "Quastelle Playlists (*.pro.qzpl)|*.pro.qzpl||"

// Asks for the file (open dialog for load, save dialog with the default
// extension for save), then ArchiveItemPath. False when the user cancels or
// the tag is empty (nothing is touched then), or when a save fails.
bool ArchiveItemFile(iArchiveItem* item, bool load, const CString& filter, const CString& tag,
                     const CString& defaultExtension);

// The same on a given path, without a dialog. Saving: false when the file
// could not be written (an older file stays as it was). Loading: throws
// CArchiveException* with cause badSchema (7) when the file does not carry
// exactly the tag (a file that does not load reads as an empty tag); the
// item is untouched then. Otherwise true.
bool ArchiveItemPath(iArchiveItem* item, bool load, const char* path, const CString& tag);
