// One source file of a smart-recompress group, read without decoding: the
// video stream's own packets from the key frame at or before a media time,
// for a group whose recompress type the stream matches.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;

class PacketReader {
public:
    PacketReader() = default;
    ~PacketReader();
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    // Opens the file's video stream; false with the reason in Error() when
    // it cannot be opened or its codec or frame size is not the type's.
    bool Open(const std::wstring& file, const AM_MEDIA_TYPE& type);
    const std::string& Error() const { return m_error; }

    // Positions at the key frame at or before media time t.
    bool Start(REFERENCE_TIME t);
    struct Packet {
        std::vector<BYTE> data;
        REFERENCE_TIME time = 0;  // media time of the packet's frame
        bool key = false;
    };
    // The next packet of the stream; false at the end.
    bool Next(Packet& out);

private:
    std::string m_error;
    AVFormatContext* m_format = nullptr;
    AVPacket* m_packet = nullptr;
    int m_stream = -1;
};
