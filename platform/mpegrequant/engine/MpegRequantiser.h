// The requantiser engine: MPEG-1 and MPEG-2 4:2:0 video elementary streams
// in, fed in pieces of any size, the same stream with coarser quantisation
// out. Every unit outside slices (sequence, GOP and picture headers,
// extensions, user data, end codes) passes byte for byte; slices are
// rewritten so that the output stays under the asked share of the input,
// picture by picture. A picture that would not come out smaller passes as
// it came, and so does a slice that does not parse.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "SliceRewriter.h"

namespace mpegrequant {

class MpegRequantiser {
public:
    // Output bytes, and the offset in the input of the unit they begin
    // with (for carrying the input's time stamps over).
    using Sink = std::function<void(const uint8_t* data, size_t size, uint64_t inputOffset)>;

    explicit MpegRequantiser(Sink sink);

    // The share of the input to keep, in percent; 100 and above pass the
    // stream unchanged. Takes effect from the next picture.
    void SetQuality(int percent);
    int Quality() const { return quality_; }

    // Takes the next piece of the stream.
    void Write(const uint8_t* data, size_t size);
    // Ends the stream: everything held back comes out.
    void Finish();
    // Forgets everything held back and the sequence (a seek); the totals
    // start again.
    void Reset();

    uint64_t BytesIn() const { return bytesIn_; }
    uint64_t BytesOut() const { return bytesOut_; }
    // Slices passed unchanged because they did not parse.
    uint64_t DamagedSlices() const { return damagedSlices_; }

private:
    struct Unit {
        size_t begin, end;  // in picture_
        uint64_t inputOffset;
        uint8_t code;
        int slice;  // the rewriter's parse of a slice; -1 for other units and damaged slices
    };

    void Consume(bool atEnd);
    void HandleUnit(const uint8_t* data, size_t size, uint64_t inputOffset, int code);
    void ParseHeader(const uint8_t* data, size_t size, int code);
    void Emit(const uint8_t* data, size_t size, uint64_t inputOffset);
    void FlushPicture();
    // The picture's size at a step, written into out when given.
    size_t RewritePicture(int step, std::vector<uint8_t>* out);
    int FinestStepWithin(int from, double share, uint64_t inputEnd);

    Sink sink_;
    int quality_ = 100;
    int pictureQuality_ = 100;  // the share in force for the open picture

    // Bytes not yet split into units, from the input offset pendingOffset_.
    std::vector<uint8_t> pending_;
    uint64_t pendingOffset_ = 0;
    size_t scanned_ = 0;  // of pending_, searched for start codes

    // The open picture: its units, held until the next picture, GOP or
    // sequence header (or the end).
    bool pictureOpen_ = false;
    std::vector<uint8_t> picture_;
    std::vector<Unit> units_;
    SliceContext context_;
    bool rewritable_ = false;       // 4:2:0, not scalable, an I, P or B picture
    bool codingExtension_ = false;  // the MPEG-2 picture has its coding extension

    // Sequence state. Pictures pass unchanged until a sequence header says
    // how to read them (at the start, and again after a Reset).
    bool sequenceSeen_ = false;
    bool mpeg2_ = false;
    bool scalable_ = false;
    int chromaFormat_ = 1;
    unsigned verticalSize_ = 0;

    uint64_t bytesIn_ = 0, bytesOut_ = 0;
    uint64_t damagedSlices_ = 0;

    int streamStep_ = -1;  // the step pictures run at; -1 until the first is rewritten

    SliceRewriter rewriter_;
    std::vector<uint8_t> best_;
};

}  // namespace mpegrequant
