// The multiple-file source's user messages. By default they are modal
// message boxes without an owner; a host that runs unattended (and every
// test) installs its own function so that a failing read never blocks the
// streaming thread.
#pragma once

#include <windows.h>

using SourceMessageFn = void (*)(const char* text, const char* title, UINT style);

// MB_ICONEXCLAMATION | MB_OK, the style of every message of the list reader.
constexpr UINT kSourceMessageStyle = 0x30;

// Installs `fn` (null restores the message box) and returns the one before.
SourceMessageFn SetSourceMessageFn(SourceMessageFn fn);
void ShowSourceMessage(const char* text, const char* title, UINT style = kSourceMessageStyle);
