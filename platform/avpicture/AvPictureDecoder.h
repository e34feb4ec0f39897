// A libavcodec video decoder for the decoder stand-ins: compressed pictures
// in, each decoded picture scaled by libswscale into a caller's bottom-up
// RGB24 buffer of the size the caller's output pin was connected with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CAvPictureDecoder {
public:
    enum Result { Picture, NoPicture, Damaged };

    // codecId is libavcodec's AVCodecID, kept an int so that users need
    // not see libavcodec's headers.
    explicit CAvPictureDecoder(int codecId);
    ~CAvPictureDecoder();
    CAvPictureDecoder(const CAvPictureDecoder&) = delete;
    CAvPictureDecoder& operator=(const CAvPictureDecoder&) = delete;

    // The stream's header bytes (an MPEG-4 VOL from the format block),
    // used when the decoder opens; setting them later reopens it.
    void SetExtraData(const uint8_t* data, size_t length);

    // Decodes one packet into width × height RGB24, rows bottom-up with the
    // stride rounded to four bytes. Picture when the buffer was filled,
    // NoPicture when the packet held none (or the decoder keeps it back),
    // Damaged when the decoder refused the packet.
    Result Decode(const uint8_t* data, size_t length, uint8_t* rgb, int width, int height);

    // Forgets the pictures in flight, as after a seek.
    void Reset();

private:
    bool Open();
    void Close();
    bool Convert(uint8_t* rgb, int width, int height);

    int m_codecId;
    std::vector<uint8_t> m_extra;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    int m_swsWidth = 0, m_swsHeight = 0, m_swsFormat = -1, m_outWidth = 0, m_outHeight = 0;
};
