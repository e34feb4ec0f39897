// One frame layout into another of the same size through libswscale, with
// the BT.601 studio-range matrix for YUV input. Either layout may be
// bottom-up.
#pragma once

#include <VideoFrameLayout.h>

#include <vector>

struct SwsContext;

class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // True when libswscale handles the pair and a context was made.
    bool Open(const VideoFrameLayout& in, const VideoFrameLayout& out);
    void Close();
    bool IsOpen() const { return m_ctx != nullptr; }
    void Convert(const BYTE* src, BYTE* dst);

    // The libswscale pixel format of a subtype (AV_PIX_FMT_NONE, -1, for others).
    static int PixelFormatOf(const GUID& subtype);

private:
    SwsContext* m_ctx = nullptr;
    VideoFrameLayout m_in;
    VideoFrameLayout m_out;
    // Padded top-down working copies of both frames.
    VideoFrameLayout m_inWork;
    VideoFrameLayout m_outWork;
    std::vector<BYTE> m_inBuffer;
    std::vector<BYTE> m_outBuffer;
};
