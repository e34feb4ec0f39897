// Opening a source file of a timeline with libavformat, as both source
// readers do: the streams read, and the media libraries' complaints about
// damaged data routed to the trace.
#pragma once

#include <string>

struct AVFormatContext;

// Opens the file and reads its streams into *format; false with the reason
// in error otherwise (*format may then hold a context to close).
bool OpenSourceFile(const std::wstring& file, AVFormatContext** format, std::string& error);
