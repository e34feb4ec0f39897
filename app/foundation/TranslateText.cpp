/*
 * Loads a string resource into a CString, with empty text when loading fails.
 */
#include "TranslateText.h"

CString TranslateText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    return text;
}
