/*
 * Asks for consent before existing output files are replaced. The paths are first reduced to those
 * that exist now; when none is left the text is empty, which counts as consent without a question.
 * Otherwise the installed question function gets the text and its answer is passed on.
 */
#include "OverwriteQuestion.h"

#include <windows.h>

#include "TranslateText.h"

namespace {

bool AskWithMessageBox(const char* text)
{
    return ::MessageBoxA(::GetActiveWindow(), text, "Morvantix", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

OverwriteQuestionFunction g_Question = AskWithMessageBox;

CString Text(UINT id, const char* english)
{
    CString text = TranslateText(id);
    return text.IsEmpty() ? CString(english) : text;
}

bool IsFile(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    // A directory under the output name is not listed as a file to overwrite.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

OverwriteQuestionFunction SetOverwriteQuestionFunction(OverwriteQuestionFunction function)
{
    OverwriteQuestionFunction previous = g_Question;
    // The pointer is never null, so ConfirmOverwrite calls it unchecked.
    g_Question = function ? function : AskWithMessageBox;
    return previous;
}

CString OverwriteQuestionText(const char* const* paths, int count)
{
    CString files;
    for (int i = 0; i < count; ++i)
        if (paths[i] && *paths[i] && IsFile(paths[i])) {
            files += paths[i];
            files += "\n";
        }
    if (files.IsEmpty())
        return CString();
    return Text(5012, "The following files will be overwritten:") + "\n\n" + files + "\r\n" +
           Text(5013, "Continue?");
}

bool ConfirmOverwrite(const char* const* paths, int count)
{
    const CString text = OverwriteQuestionText(paths, count);
    return text.IsEmpty() || g_Question(text);
}
