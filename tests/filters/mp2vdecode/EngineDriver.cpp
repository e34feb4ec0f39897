/*
 * Runs an Mpeg2DecoderCore over a stream in memory and hands each finished picture to a callback.
 * Construction resets the engine, applies the optional region and creates the workers; Decode then
 * feeds input windows and acts on the states Parse returns. The handled mark in the engine's
 * picture slots links the two sides: it is cleared when a picture starts and set when it is shown.
 */
#include "EngineDriver.h"

#include "CpuFeatures.h"
#include "TestFiles.h"

EngineDriver::EngineDriver(const EngineDriverOptions& options) : options_(options)
{
    // Reset must come before CreateWorkers, which takes no arguments: the thread settings reach
    // the engine through setup_par_params in Reset.
    engine_ = new Mpeg2DecoderCore();
    Reset();
    if (options_.roi)
        engine_->ApplyRoi(options_.roiRect[0], options_.roiRect[1], options_.roiRect[2], options_.roiRect[3]);
    workers_ = engine_->CreateWorkers();
}

EngineDriver::~EngineDriver()
{
    engine_->Cleanup();
    delete engine_;
}

void EngineDriver::Reset()
{
    // Wipes what an earlier stream left in the slots. With its coding type bits cleared, a slot
    // would show as '?' until a new picture sets them.
    for (int i = 0; i < 4; ++i) {
        PictureInfo* slot = engine_->PictureSlot(i);
        slot->startTime = slot->secondTime = NoStartTime;
        slot->handled = 0;
        slot->flags &= ~(uint32_t)PictureCodingTypeMask;
    }
    engine_->Release();
    engine_->AllocateBuffers();
    // Drops the pointers to the previous input, which may no longer exist.
    engine_->SetBuffer(nullptr, nullptr);
    engine_->setup_par_params(options_.parallel, options_.threads, options_.steps);
}

namespace {

const uint8_t kSequenceEnd[4] = {0, 0, 1, 0xB7};

}  // namespace

EngineRunCounts EngineDriver::Decode(const uint8_t* data, size_t size,
                                     const std::function<void(const DisplayedFrame&)>& onFrame)
{
    EngineRunCounts counts;
    auto show = [&]() {
        const DecoderInfo& info = engine_->Info();
        PictureInfo* picture = const_cast<PictureInfo*>(info.displayPicture);
        // The same display picture can still be current at a later state, so one already handled
        // is not shown twice.
        if (!picture || !info.displayFrame || !info.sequence || picture->handled)
            return;
        picture->handled = 1;
        const SequenceInfo& s = *info.sequence;
        DisplayedFrame f;
        // The coding type indexes the text: 1 is I, 2 is P, 3 is B, 4 is D. Eight characters cover
        // the values 0 to 7.
        f.type = "?IPBD???"[picture->flags & PictureCodingTypeMask];
        f.width = s.pictureWidth;
        f.height = s.pictureHeight;
        for (int c = 0; c < 3; ++c) {
            f.planes[c] = info.displayFrame->planes[c];
            // Strides follow the stored width and not the visible one; chroma is half, so a width
            // of 352 gives 352, 176 and 176.
            f.strides[c] = (int32_t)(c ? s.width / 2 : s.width);
        }
        ++counts.frames;
        onFrame(f);
    };
    // The first StateBuffer is answered with the window; the second means it is used up and ends
    // the call. The bytes must stay valid until then.
    auto feed = [&](const uint8_t* start, const uint8_t* end) {
        bool given = false;
        for (;;) {
            const DecoderState state = engine_->Parse();
            // Comes before the callbacks, which may use floating point.
            ClearMmxState();
            if (state >= 0 && state <= StatePadding)
                ++counts.states[state];
            if (state != StateBuffer)
                counts.log.push_back(state);
            if (onState)
                onState(state, *engine_);
            if (state == StateBuffer) {
                if (given)
                    return;
                engine_->SetBuffer(start, end);
                given = true;
                continue;
            }
            if (state == StatePicture || state == StatePictureSecondField) {
                // Slots are reused, so a mark left from the previous picture would hide the new
                // one.
                if (engine_->CurrentPicture())
                    engine_->CurrentPicture()->handled = 0;
            } else if (state == StateSlice || state == StateEnd) {
                show();
            }
        }
    };
    // An empty stream gets a window of 1, so the step is not 0. With 10000 bytes and a window of
    // 4096 the pieces are 4096, 4096 and 1808.
    const size_t window = options_.window ? options_.window : (size ? size : 1);
    for (size_t at = 0; at < size; at += window) {
        const size_t n = size - at < window ? size - at : window;
        feed(data + at, data + at + n);
    }
    if (options_.appendEndCode)
        feed(kSequenceEnd, kSequenceEnd + 4);
    return counts;
}

void AppendYuv420(const DisplayedFrame& f, std::vector<uint8_t>& out)
{
    // Chroma rounds up, so a width of 175 gives 88 samples. Only visible samples are copied; the
    // rest of each stride is skipped.
    const uint32_t cw = (f.width + 1) / 2, ch = (f.height + 1) / 2;
    for (int c = 0; c < 3; ++c) {
        const uint32_t w = c ? cw : f.width, h = c ? ch : f.height;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = f.planes[c] + (size_t)y * f.strides[c];
            out.insert(out.end(), row, row + w);
        }
    }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out = mvxtest::readWholeFile(path);
    return !out.empty();
}
