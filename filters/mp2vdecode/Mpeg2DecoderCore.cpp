#include "Mpeg2DecoderCore.h"

#include <malloc.h>
#include <string.h>

#include "DebugTrace.h"
#include "ScanTables.h"
#include "mpegcore/StartCodes.h"
#include "mpegcore/VlcTables.h"

const char* const Mpeg2DecoderCore::DefaultSettingsKey = "SOFTWARE\\Tervalis\\vexaPEG";

namespace {

void* AlignedAlloc(size_t size)
{
    return _aligned_malloc(size, 16);
}
void AlignedFree(void* p)
{
    if (p)
        _aligned_free(p);
}

}  // namespace

Mpeg2DecoderCore::Mpeg2DecoderCore(const char* settingsKey)
{
    // The decoders choose the kernels, whose init puts the scan tables in
    // the order the matrices are stored in.
    for (int i = 0; i < 4; ++i)
        decoders_[i] = new SliceDecoder(settingsKey);
    for (int i = 0; i < 64; ++i) {
        intraMatrix_[ZigzagScan[i]] = DefaultIntraMatrixZigzag[i];
        nonIntraMatrix_[i] = 16;
    }
    AllocateBuffers();
}

Mpeg2DecoderCore::~Mpeg2DecoderCore()
{
    Cleanup();
    free(roiRowLeft_);
    free(roiRowRight_);
    Release();
    for (int i = 0; i < 4; ++i)
        delete decoders_[i];
}

void Mpeg2DecoderCore::EndSequence()
{
    if (sequenceCurrent_) {
        sequenceCurrent_ = false;
        FreeFrameStores();
    }
    info_.sequence = nullptr;
    ResetDisplay();
    decoders_[0]->picture.alternateScan = false;
    currentSlot_ = &slots_[0];
    current_ = &stores_[0];
    forward_ = &stores_[1];
    backward_ = &stores_[2];
    firstReference_ = true;
    allocatedStores_ = 0;
    firstSlice_ = 1;
    sliceCount_ = requestedSliceCount_ = 0xAF;
    previousCodingType_ = 0;
}

void Mpeg2DecoderCore::Release()
{
    EndSequence();
    FreeFrameStores();
    AlignedFree(chunkStorage_);
    chunkStorage_ = chunkStart_ = chunkWrite_ = nullptr;
    free(queueData_);
    free(queueEnd_);
    free(queueCode_);
    queueData_ = queueEnd_ = nullptr;
    queueCode_ = nullptr;
    queued_ = 0;
}

bool Mpeg2DecoderCore::AllocateBuffers()
{
    if (!chunkStorage_)
        chunkStorage_ = static_cast<uint8_t*>(AlignedAlloc(ChunkCapacity + 4));
    if (!queueData_)
        queueData_ = static_cast<const uint8_t**>(malloc(QueueCapacity * sizeof(uint8_t*)));
    if (!queueEnd_)
        queueEnd_ = static_cast<const uint8_t**>(malloc(QueueCapacity * sizeof(uint8_t*)));
    if (!queueCode_)
        queueCode_ = static_cast<uint8_t*>(malloc(QueueCapacity));
    chunkStart_ = chunkWrite_ = chunkStorage_;
    EndSequence();
    shift_ = 0xFFFFFF00;
    lastCode_ = chunkCode_ = 0xB4;
    next_ = StepSeekHeaderReset;
    state_ = StateInvalid;
    queued_ = 0;
    in_ = inEnd_ = nullptr;
    return chunkStorage_ != nullptr;
}

void Mpeg2DecoderCore::SetBuffer(const uint8_t* start, const uint8_t* end)
{
    in_ = start;
    inEnd_ = end && start && end > start ? end : start;
}

void Mpeg2DecoderCore::SkipPictures(bool skip)
{
    requestedSliceCount_ = skip ? 0 : 0xAF;
}

// --- frame stores and display ------------------------------------------------

void Mpeg2DecoderCore::ResetDisplay()
{
    info_.displayPicture = nullptr;
    info_.displayPicture2 = nullptr;
    info_.displayFrame = nullptr;
}

bool Mpeg2DecoderCore::AllocateFrameStores()
{
    const size_t w = sequence_.width, h = sequence_.height;
    while (allocatedStores_ < 3) {
        FrameStore& f = stores_[allocatedStores_];
        void* block = AlignedAlloc(w * h * 3 / 2);
        if (!block)
            return false;
        uint8_t* y = static_cast<uint8_t*>(block);
        // Predictions from a reference the stream never sent read black.
        memset(y, 16, w * h);
        memset(y + w * h, 128, w * h / 2);
        storeBlocks_[allocatedStores_] = block;
        f.planes[0] = y;
        f.planes[1] = y + w * h;
        f.planes[2] = y + w * h + w * h / 4;
        f.id = nullptr;
        ++allocatedStores_;
    }
    return true;
}

void Mpeg2DecoderCore::FreeFrameStores()
{
    for (int i = 0; i < 3; ++i) {
        AlignedFree(storeBlocks_[i]);
        storeBlocks_[i] = nullptr;
        stores_[i].planes[0] = stores_[i].planes[1] = stores_[i].planes[2] = nullptr;
    }
    allocatedStores_ = 0;
}

// --- scanner -----------------------------------------------------------------

// Passes over bytes up to and including the next start code; false when the
// input ran out first (the scan goes on with the next window). The first
// bytes of a window go through the shift register, which holds what the
// window before left of a prefix; the rest goes to the primitives' search.
bool Mpeg2DecoderCore::SkipToStartCode()
{
    const uint8_t* p = in_;
    const uint8_t* end = inEnd_;
    uint32_t shift = shift_;
    for (int k = 0; k < 3 && p < end; ++k) {
        const uint8_t b = *p++;
        if (shift == 0x00000100) {
            lastCode_ = b;
            shift_ = 0xFFFFFF00;
            in_ = p;
            return true;
        }
        shift = (shift | b) << 8;
    }
    if (p == end) {
        shift_ = shift;
        in_ = p;
        return false;
    }
    if (shift == 0x00000100) {
        lastCode_ = *p;
        shift_ = 0xFFFFFF00;
        in_ = p + 1;
        return true;
    }
    // The prefixes that begin in this window from its second byte on (the
    // shift register has seen to those before), through the primitives'
    // search, which passes over runs without a zero many bytes at a time:
    // the caller's thread scans every slice of a picture before the threads
    // decode them, so this scan is the part of a picture no thread shares.
    const uint8_t* const base = p - 2;
    const int length = (int)(end - base);
    const int at = mpegcore::resumeAtPrefix(base, 0, length);
    if (at + 2 < length && mpegcore::isStartCodePrefix(base + at)) {
        const uint8_t* const j = base + at + 2;  // the 01
        if (j + 1 < end) {
            lastCode_ = j[1];
            shift_ = 0xFFFFFF00;
            in_ = j + 2;
            return true;
        }
        shift_ = 0x00000100;  // the code byte comes with the next window
        in_ = end;
        return false;
    }
    shift_ = ((uint32_t)end[-3] << 24) | ((uint32_t)end[-2] << 16) | ((uint32_t)end[-1] << 8);
    in_ = end;
    return false;
}

bool Mpeg2DecoderCore::AppendToChunk(const uint8_t* from, const uint8_t* to)
{
    const size_t n = (size_t)(to - from);
    if (n == 0)
        return true;
    if (n > (size_t)(chunkStart_ + ChunkCapacity - chunkWrite_))
        return false;
    memcpy(chunkWrite_, from, n);
    chunkWrite_ += n;
    return true;
}

// Collects the chunk up to the next start code.
Mpeg2DecoderCore::ChunkResult Mpeg2DecoderCore::CollectChunk()
{
    const uint8_t* from = in_;
    const bool found = SkipToStartCode();
    if (!AppendToChunk(from, found ? in_ : inEnd_)) {
        // The scan may already have passed the start code that ends the
        // oversized data; the seek that follows begins at it. Without one the
        // code of the header being collected must not count again.
        if (!found)
            lastCode_ = 0xB4;
        return ChunkFull;
    }
    return found ? ChunkFound : ChunkRanOut;
}

// --- Parse -------------------------------------------------------------------

DecoderState Mpeg2DecoderCore::Parse()
{
    if (!chunkStart_ || !queueData_ || !queueEnd_ || !queueCode_) {
        // Without buffers nothing can be decoded; the input is used up.
        if (!warnedNoBuffers_) {
            DbgLog((LOG_ERROR, 0, "Mpeg2DecoderCore: no buffers, input discarded"));
            warnedNoBuffers_ = true;
        }
        in_ = inEnd_;
        return StateBuffer;
    }
    for (;;) {
        if (next_ != StepNone) {
            const int s = RunStep();
            if (s >= 0)
                return (DecoderState)s;
            if (next_ != StepNone)
                continue;
        }
        if (parallel_)
            for (int k = 1; k < 4; ++k)
                decoders_[k]->CopyStateFrom(*decoders_[0]);
        queued_ = 0;
        while (InDecodeRange(lastCode_)) {
            const int code = lastCode_;
            const uint8_t* data = in_;
            // A slice whose head is in the chunk began in an earlier window.
            const bool continued = chunkWrite_ != chunkStart_;
            const bool found = SkipToStartCode();
            const uint8_t* end = found ? in_ : inEnd_;
            if (!found || continued) {
                if (!AppendToChunk(data, end)) {
                    // No start code within the chunk's size: the slice is dropped.
                    chunkWrite_ = chunkStart_;
                    DecodeQueued();
                    if (!found)
                        next_ = StepSkipToStartCode;
                    return StateInvalid;
                }
                if (!found) {
                    DecodeQueued();
                    return StateBuffer;
                }
                decoders_[0]->DecodeSlice(code, chunkStart_, chunkWrite_);
            } else if (!parallel_) {
                decoders_[0]->DecodeSlice(code, data, end);
            } else {
                QueueSlice(code, data, end);
            }
            chunkWrite_ = chunkStart_;
        }
        DecodeQueued();
        const int code = lastCode_;
        if (code == 0 || code > 0xAF) {
            switch (code) {
            case 0xB3:
            case 0xB8:
                chunkCode_ = code;
                chunkWrite_ = chunkStart_;
                next_ = StepHeaderPhase;
                break;
            case 0xB7:
                next_ = StepEnd;
                break;
            case 0x00:
                next_ = StepPictureStart;
                return state_;
            case 0xBE:
                next_ = StepSkipToStartCode;
                return StatePadding;
            default:
                next_ = StepSkipToStartCode;
                return StateInvalid;
            }
            if (state_ != StateSlice)
                state_ = StateInvalid;
            return state_;
        }
        // A slice outside the decode range (skipped pictures): passed over.
        if (!SkipToStartCode())
            return StateBuffer;
    }
}

int Mpeg2DecoderCore::RunStep()
{
    switch (next_) {
    case StepSeekHeaderReset:
        EndSequence();
        next_ = StepSeekHeader;
        // fall through
    case StepSeekHeader:
        while (!(lastCode_ == 0xB3 || (sequenceCurrent_ && (lastCode_ == 0xB8 || lastCode_ == 0x00)))) {
            if (!SkipToStartCode())
                return StateBuffer;
        }
        chunkWrite_ = chunkStart_;
        chunkCode_ = lastCode_;
        next_ = lastCode_ == 0x00 ? StepPictureStart : StepHeaderPhase;
        return -1;
    case StepHeaderPhase:
        return HeaderPhase();
    case StepPictureStart:
        PictureStart();
        return -1;
    case StepSliceStart:
        SliceStart();
        return -1;
    case StepEnd:
        return End();
    case StepSkipToStartCode:
        if (!SkipToStartCode())
            return StateBuffer;
        // What the start code begins is up to the slice loop now.
        next_ = StepNone;
        return -1;
    case StepNone:
        break;
    }
    return -1;
}

int Mpeg2DecoderCore::HeaderPhase()
{
    for (;;) {
        const ChunkResult r = CollectChunk();
        if (r == ChunkRanOut)
            return StateBuffer;
        if (r == ChunkFull) {
            // No start code within the chunk's size: seek the next header.
            chunkWrite_ = chunkStart_;
            next_ = StepSeekHeader;
            return StateInvalid;
        }
        const int code = lastCode_;
        if (ParseHeader(chunkCode_, chunkStart_, (size_t)(chunkWrite_ - chunkStart_))) {
            chunkWrite_ = chunkStart_;
            next_ = StepSeekHeader;
            return StateInvalid;
        }
        chunkWrite_ = chunkStart_;
        chunkCode_ = code;
        switch (state_) {
        case StateSequence:
            if (code == 0x00 || code == 0xB8) {
                FinishSequence();
                if (state_ != StateInvalid && code == 0x00)
                    next_ = StepPictureStart;
                return state_;
            }
            if (code == 0xB2 || code == 0xB5)
                continue;
            break;
        case StateGop:
            if (code == 0x00) {
                next_ = StepPictureStart;
                return StateGop;
            }
            if (code == 0xB2)
                continue;
            break;
        case StatePicture:
        case StatePictureSecondField:
            if (code == 0x01) {
                FinishPicture();
                next_ = StepSliceStart;
                return state_;
            }
            if (code == 0xB2 || code == 0xB5)
                continue;
            break;
        default:
            break;
        }
        next_ = StepSeekHeader;
        return StateInvalid;
    }
}

void Mpeg2DecoderCore::PictureStart()
{
    const int index = (int)(currentSlot_ - slots_);
    if (state_ == StateSliceFirstField) {
        state_ = StatePictureSecondField;
        currentSlot_ = &slots_[(index & 2) + 1];
    } else {
        state_ = StatePicture;
        // A reference picture keeps its pair until the next reference is shown.
        const int pair = previousCodingType_ == CodingB ? (index & 2) : ((index & 2) ^ 2);
        currentSlot_ = &slots_[pair];
    }
    currentSlot_->flags = 0;
    for (int i = 0; i < 3; ++i) {
        currentSlot_->displayOffset[i][0] = displayOffset_[0];
        currentSlot_->displayOffset[i][1] = displayOffset_[1];
    }
    chunkWrite_ = chunkStart_;
    chunkCode_ = 0x00;
    next_ = StepHeaderPhase;
}

void Mpeg2DecoderCore::SliceStart()
{
    // Decoding switched on in the middle of a skipped picture would write its
    // remaining slices through the set-up of an older picture.
    firstSlice_ = 1;
    sliceCount_ = requestedSliceCount_;
    state_ = (currentSlot_->fieldCount > 1 || state_ == StatePictureSecondField) ? StateSlice : StateSliceFirstField;
    if (sliceCount_ == 0) {
        currentSlot_->flags |= PictureSkipped;
    } else {
        const bool b = decoders_[0]->picture.codingType == CodingB;
        // B pictures predict forward from the older reference and backward from
        // the newer; P pictures from the newer.
        decoders_[0]->SetupPicture(current_, b ? backward_ : forward_, forward_);
    }
    next_ = StepNone;
}

// The last reference picture, with its second field when coded as fields.
void Mpeg2DecoderCore::ShowReference()
{
    const int index = (int)(currentSlot_ - slots_);
    const bool afterB = previousCodingType_ == CodingB;
    const int pair = afterB ? ((index & 2) ^ 2) : (index & 2);
    info_.displayPicture = &slots_[pair];
    info_.displayPicture2 = slots_[pair].fieldCount == 1 ? &slots_[pair + 1] : nullptr;
    info_.displayFrame = afterB ? forward_ : current_;
}

DecoderState Mpeg2DecoderCore::End()
{
    state_ = StateEnd;
    ResetDisplay();
    if (!lowDelay_ && sequenceCurrent_ && !firstReference_ && previousCodingType_ != 0)
        ShowReference();
    next_ = StepSeekHeaderReset;
    return StateEnd;
}
