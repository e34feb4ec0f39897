/*
 * Opens a media file with libavformat and reads its stream information, converting the wide path
 * to UTF-8 first and turning failures into short messages.
 */
#include "SourceFile.h"

#include <MediaLibraryLog.h>

#include <windows.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

std::string Utf8(const std::wstring& s)
{
    // WideCharToMultiByte fails on a zero length, so an empty string returns early.
    if (s.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

bool OpenSourceFile(const std::wstring& file, AVFormatContext** format, std::string& error)
{
    RouteMediaLibraryLogToTrace();
    // When opening fails, libavformat frees the context and nulls *format; a later failure leaves
    // it open.
    if (avformat_open_input(format, Utf8(file).c_str(), nullptr, nullptr) < 0) {
        error = "cannot open the file";
        return false;
    }
    if (avformat_find_stream_info(*format, nullptr) < 0) {
        error = "cannot read the file's streams";
        return false;
    }
    return true;
}
