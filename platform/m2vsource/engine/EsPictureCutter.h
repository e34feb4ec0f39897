// Cuts a bare MPEG-1 or MPEG-2 video elementary stream into pictures for a
// push source: each unit holds one picture with the sequence and GOP
// headers in front of it, so a downstream filter sees whole pictures and
// every sequence header begins a unit. Units are timed by presentation
// order: the GOP's first frame plus the picture's temporal reference,
// times the frame period; the second field of a field-coded frame is not
// timed, I pictures are sync points. Bytes before the first start code,
// and a stream without pictures, come out unchanged in a last untimed unit.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

namespace m2vsource {

// The first sequence header of a stream and what a media type needs of it.
struct EsSequence {
    bool mpeg2 = false;  // a sequence extension follows the header
    unsigned width = 0, height = 0;
    unsigned aspectCode = 0;     // aspect_ratio_information
    unsigned frameRateCode = 0;  // 1..8
    int64_t framePeriod = 0;     // 100 ns units
    uint32_t bitRate = 0;        // bit/s; 0 when the header gives none
    unsigned profile = 0, level = 0;  // the extension's profile and level codes
    std::vector<uint8_t> raw;    // the header with its matrices, and the extension
    // Picture aspect ratio (x:y) for the display, from the code.
    void aspect(unsigned& x, unsigned& y) const;
};

// Reads the sequence header the stream opens with (zero bytes may come
// first). False when the first start code is not a sequence header or the
// header is damaged: the stream is not a video elementary stream.
bool parseSequence(const uint8_t* data, size_t size, EsSequence& out);

struct EsUnit {
    std::vector<uint8_t> bytes;
    bool timed = false;
    int64_t start = 0, stop = 0;  // 100 ns, when timed
    bool sync = false;            // holds an I picture
};

class EsPictureCutter {
public:
    explicit EsPictureCutter(int64_t framePeriod);

    // The next piece of the stream, any size.
    void Write(const uint8_t* data, size_t size);
    // The end of the stream: what is held back becomes the last unit.
    void Finish();
    // Takes the oldest complete unit; false when none is ready.
    bool Next(EsUnit& unit);

private:
    void Scan(bool atEnd);
    void Cut(size_t end);
    void OnPicture(size_t at);

    int64_t framePeriod_;
    std::vector<uint8_t> buffer_;  // the open unit from index 0
    size_t scanned_ = 0;           // of buffer_, searched for start codes
    bool hasPicture_ = false;      // the open unit holds a picture header
    EsUnit open_;                  // timing of the open unit
    int64_t gopBase_ = 0;          // frames before the current GOP
    int64_t framesInGop_ = 0;      // frames counted since its header
    bool firstFieldOpen_ = false;  // the last picture was a first field
    size_t pictureAt_ = 0;         // offset of the open picture's header
    std::deque<EsUnit> ready_;
};

}  // namespace m2vsource
