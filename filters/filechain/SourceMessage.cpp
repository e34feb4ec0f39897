/*
 * Sends messages through one module-wide function pointer, which is never null because installing
 * null puts the message box back.
 */
#include "SourceMessage.h"

namespace {

void MessageBoxMessage(const char* text, const char* title, UINT style)
{
    MessageBoxA(nullptr, text, title, style);
}

SourceMessageFn g_message = MessageBoxMessage;

}  // namespace

SourceMessageFn SetSourceMessageFn(SourceMessageFn fn)
{
    SourceMessageFn old = g_message;
    g_message = fn ? fn : MessageBoxMessage;
    return old;
}

void ShowSourceMessage(const char* text, const char* title, UINT style)
{
    g_message(text, title, style);
}
