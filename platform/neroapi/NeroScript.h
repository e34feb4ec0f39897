// The test mode of the NeroAPI stand-in: values of the key "Nero" below
// the stand-ins' key (StandinRegistry.h) script what the DLL answers.
// Each is optional; without them the DLL works on the virtual recorder.
//
//   HKCU\SOFTWARE\Tervalis\vexaBurn\Nero
//     InitResult    REG_DWORD: NeroInit's result (NeroInitResult)
//     Drives        REG_MULTI_SZ: the drive names offered, in place of the
//                   recorder's devices and "IMAGEDRIVE"
//     BurnResult    REG_DWORD: NeroBurn runs its phases and callbacks, writes
//                   nothing and ends with this result (unless aborted)
//     UserDialogs   REG_MULTI_SZ: the user-dialog requests NeroBurn makes
//                   before it writes, one a line: "request" or "request data"
//                   (data: a number handed over as the request's data)
//   written back by NeroBurn:
//     Answers       REG_SZ: "request=answer" for each request, blank-separated
//     ChosenFile    REG_SZ: what request 20 put into its buffer
#pragma once

#include <string>
#include <vector>

#define NERO_SCRIPT_SUBKEY "Nero"

struct NeroDialogStep {
    int request;
    int data;
};

bool NeroScriptNumber(const char* value, unsigned* number);
bool NeroScriptDrives(std::vector<std::string>* names);
std::vector<NeroDialogStep> NeroScriptDialogs();
void NeroScriptWrite(const char* value, const std::string& text);
