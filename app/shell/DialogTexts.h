// The dialog templates are language-neutral and carry English texts; the
// string table holds each of those texts in both languages under one id
// (IDS_DIALOG_TEXT_FIRST on, without gaps). TranslateDialogTexts gives the
// controls of a dialog the texts of the thread's language, so that a German
// program shows German dialogs from the one template.
//
//   TranslateDialogTexts(dialog);   // on WM_INITDIALOG, before it is shown
#pragma once

#include <windows.h>

#include <string>

// Every direct child whose text is one of the English texts gets that
// text's translation in the thread's language (English leaves it as it is).
void TranslateDialogTexts(HWND dialog);

// The translation of one English template text in the thread's language;
// the text itself when it has none.
std::string TranslateDialogText(const std::string& english);
