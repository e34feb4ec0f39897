/*
 * Writes an MP4 or QuickTime file in one pass: a type box where the kind has one, the media data,
 * then the movie box at the end. Calls go in the order Mp4AddTrack for each track, Mp4WriteHeader,
 * Mp4WriteSample for each sample and Mp4WriteTrailer. All of them share Mp4MuxState, whose
 * writePosition supplies the sample positions that the movie box lists. Payloads are converted to
 * the form the file needs before they are recorded. File errors are not returned; the first one
 * stays in the state's error field.
 */
#include "Mp4Writer.h"

#include "BoxBuffer.h"
#include "Mp4OutputFile.h"

#include <imp4mux.h>

#include <DebugTrace.h>
#include <mpegcore/StartCodes.h>

#include <algorithm>
#include <cstring>

namespace {

bool Open(const Mp4MuxState* s)
{
    return s->file && s->file->IsOpen();
}

// Writes at the current position; the first failure stays in the state,
// since a file with a hole in it must not be reported as written.
void WriteBytes(Mp4MuxState* s, const void* p, size_t n)
{
    if (!Open(s) || n == 0)
        return;
    const HRESULT hr = s->file->Write(p, uint32_t(n));
    if (FAILED(hr) && SUCCEEDED(s->error))
        s->error = hr;
}

void SeekTo(Mp4MuxState* s, uint64_t position)
{
    if (!Open(s))
        return;
    const HRESULT hr = s->file->Seek(position);
    if (FAILED(hr) && SUCCEEDED(s->error))
        s->error = hr;
}

// The position advances even if nothing could be written, so it follows the planned layout and not
// the success of the file.
void WriteBox(Mp4MuxState* s, const BoxBuffer& b)
{
    WriteBytes(s, b.Data(), b.Size());
    s->writePosition += b.Size();
}

bool StartsWith4ByteCode(const uint8_t* p, size_t n, size_t at)
{
    return at + 4 <= n && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 0 && p[at + 3] == 1;
}

// The next three-byte start code at or after at, n when there is none.
size_t NextStartCode(const uint8_t* p, size_t n, size_t at)
{
    return at >= n ? n : size_t(mpegcore::findPrefix(p, int(at), int(n)));
}

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Annex B access unit: each unit becomes length-prefixed; the track's
// first SPS and PPS move into the track. Encoders start the units after
// the first of an access unit with three-byte codes (00 00 01), so those
// end a unit too: a four-byte code is a three-byte one after a zero byte.
void ConvertAnnexB(Mp4Track* t, SampleBuffer* sample)
{
    const uint8_t* p = sample->Data();
    const size_t n = sample->Length();
    std::vector<uint8_t> out;
    out.reserve(n + 16);
    size_t code = NextStartCode(p, n, 0);
    while (code < n) {
        const size_t begin = code + 3;
        code = NextStartCode(p, n, begin);
        size_t end = code;
        // Drops the zero that belongs to a following four-byte code. In 00 00 00 01 09 F0 00 00 00
        // 01 65 88 the second code is found at 7, the unit ends at 6, and the output is 00 00 00
        // 02 09 F0 00 00 00 02 65 88.
        if (code < n && end > begin && p[end - 1] == 0)
            --end;
        const size_t len = end - begin;
        const int type = len ? (p[begin] & 0x1F) : 0;
        if (len == 0)
            continue;
        // Only the first set of each kind leaves the stream, for avcC; later ones stay in the
        // samples as ordinary units. Four bytes are needed to read profile, compatibility and
        // level behind the unit header.
        if (type == 7 && t->sps.empty() && len >= 4) {
            t->sps.assign(p + begin, p + end);
            t->avcProfile = p[begin + 1];
            t->avcCompatibility = p[begin + 2];
            t->avcLevel = p[begin + 3];
        } else if (type == 8 && t->pps.empty()) {
            t->pps.assign(p + begin, p + end);
        } else {
            const uint32_t l = uint32_t(len);
            const uint8_t prefix[4] = {uint8_t(l >> 24), uint8_t(l >> 16), uint8_t(l >> 8), uint8_t(l)};
            out.insert(out.end(), prefix, prefix + 4);
            out.insert(out.end(), p + begin, p + end);
        }
    }
    // Three-byte codes grow by one byte each; the room behind the payload
    // usually takes that (a sample that cannot grow stays as it came).
    if (out.size() > n && !sample->Append(out.data() + n, out.size() - n))
        return;
    // Data is asked for again since the sample may have grown. Append has already placed
    // everything beyond n, so only the first n bytes are copied here; a shorter result is cut by
    // Truncate.
    std::memcpy(sample->Data(), out.data(), std::min(n, out.size()));
    sample->Truncate(out.size());
}

// Length-prefixed access unit: up to two leading SEI units are dropped.
void DropLeadingSei(SampleBuffer* sample)
{
    for (int i = 0; i < 2; ++i) {
        const uint8_t* p = sample->Data();
        const size_t n = sample->Length();
        if (n < 5 || p[4] != 0x06)
            return;
        // Added in 64 bits, because a length near 2^32 would wrap and pass the check below. A
        // length of 5 removes 9 bytes, prefix included.
        const uint64_t unit = uint64_t(Be32(p)) + 4;
        if (unit > n)
            return;
        sample->CutFront(size_t(unit));
    }
}

void ConvertPayload(Mp4Track* t, SampleBuffer* sample)
{
    uint8_t* p = sample->Data();
    const size_t n = sample->Length();
    switch (t->format.codec) {
    case Fcc("h264"):
        if (n < 5)
            return;
        if (StartsWith4ByteCode(p, n, 0))
            ConvertAnnexB(t, sample);
        else
            DropLeadingSei(sample);
        return;
    case Fcc("mp4v"): {
        // Runs only while the track has no set-up data. Everything before the first VOP moves from
        // the sample into extra, where Esds finds it; without a VOP the entire sample moves.
        if (!t->format.extra.empty() || n < 4 || !mpegcore::isStartCode(p, mpegcore::kVisualObjectSequenceCode))
            return;
        size_t vop = NextStartCode(p, n, 4);
        while (vop + 4 <= n && p[vop + 3] != mpegcore::kVopCode)
            vop = NextStartCode(p, n, vop + 1);
        if (vop + 4 > n)
            vop = n;
        t->format.extra.assign(p, p + vop);
        sample->CutFront(vop);
        return;
    }
    case Fcc("samr"):
        // The magic of an AMR file is not part of the audio frames; at least one byte must remain
        // behind it.
        if (n >= 7 && std::memcmp(p, "#!AMR\n", 6) == 0)
            sample->CutFront(6);
        return;
    case Fcc("mp4a"):
        if (n >= 8 && p[0] == 0xFF && (p[1] >> 4) != 0)
            sample->CutFront(7);
        return;
    default:
        return;
    }
}

const char* const kAccepted[] = {"mpgv", "H263", "h264", "mp4v", "m4s2", "mp41", "MJPG", "mpga", "mp4a", "samr"};

}  // namespace

HRESULT Mp4AddTrack(Mp4MuxState* state, const TrackFormat& format)
{
    bool known = false;
    for (const char* c : kAccepted)
        if (format.codec == (uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
                             uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3])))
            known = true;
    if (!known)
        return E_UNEXPECTED;
    auto t = std::make_unique<Mp4Track>();
    t->format = format;
    // The id is the track's index plus one, while Mp4WriteSample expects the index.
    t->id = int(state->tracks.size()) + 1;
    t->records.reserve(1000);
    state->tracks.push_back(std::move(t));
    return S_OK;
}

// Starts the layout at position 0 but keeps the tracks already added, which the PSP profile box
// reads. QuickTime files get no type box and begin with the media data.
void Mp4WriteHeader(Mp4MuxState* state, int kind)
{
    state->kind = kind;
    state->mov = kind == MP4_FORMAT_MOV;
    state->writePosition = 0;
    state->mdatPosition = 0;
    state->movieStart = 0;
    if (!state->mov) {
        BoxBuffer ftyp = BoxBuffer::Box("ftyp");
        switch (kind) {
        case MP4_FORMAT_3GP:
            ftyp.FourCC("3gp4");
            ftyp.U32(0);
            ftyp.FourCC("3gp4");
            break;
        case MP4_FORMAT_M4V:
            ftyp.FourCC("M4V ");
            ftyp.U32(0);
            ftyp.FourCC("M4V ");
            ftyp.FourCC("mp42");
            ftyp.FourCC("isom");
            break;
        case MP4_FORMAT_PSP:
            ftyp.FourCC("MSNV");
            ftyp.U32(0);
            ftyp.FourCC("MSNV");
            ftyp.FourCC("mp42");
            ftyp.FourCC("isom");
            break;
        default:
            ftyp.FourCC("isom");
            ftyp.U32(0);
            ftyp.FourCC("mp41");
            break;
        }
        WriteBox(state, ftyp.Fix());
        if (kind == MP4_FORMAT_PSP)
            WriteBox(state, Mp4BuildPspProfileBox(*state));
    }
    state->mdatPosition = state->writePosition;
    BoxBuffer placeholder;
    // Sixteen bytes that Mp4WriteTrailer overwrites once the size is known. Until then the size of
    // 0 means that the box reaches to the end of the file.
    placeholder.U32(0);
    placeholder.FourCC("mdat");
    placeholder.U64(0);
    WriteBox(state, placeholder);
}

// Takes ownership of the sample and deletes it on every path, so the caller must not touch it
// afterwards.
void Mp4WriteSample(Mp4MuxState* state, int track, SampleBuffer* sample)
{
    if (!sample)
        return;
    if (track < 0 || size_t(track) >= state->tracks.size()) {
        delete sample;
        return;
    }
    Mp4Track* t = state->tracks[size_t(track)].get();
    // Must come before the record is made, because conversion can change the length and the record
    // has to hold the size that lands in the file.
    ConvertPayload(t, sample);

    const bool audio = t->format.kind == kTrackAudio;
    // Audio without a duration takes the distance from the latest time stamp: 40000 after 20000
    // gives 20000. If that is not positive either, the next check makes it 1.
    if (audio && sample->duration <= 0)
        sample->duration = sample->dts - t->lastDts;
    if (sample->duration <= 0)
        sample->duration = 1;

    if (t->records.empty()) {
        t->firstDts = sample->dts;
        if (state->movieStart <= 0 || state->movieStart > sample->dts)
            state->movieStart = sample->dts;
    }
    const Mp4SampleRecord r = {state->writePosition, uint32_t(sample->Length()), sample->dts, sample->duration,
                               sample->flags};
    t->records.push_back(r);
    DbgLog((LOG_TRACE, 7, audio ? "Audio STTS %d  %d  %I64d  %I64d  %d  " : "Video STTS %d  %d  %I64d  %I64d  %d  ",
            int(t->records.size() - 1), int(r.flags), r.dts, r.duration, int(r.size)));

    t->duration += sample->duration;
    state->writePosition += sample->Length();
    if (sample->dts > t->lastDts)
        t->lastDts = sample->dts;
    WriteBytes(state, sample->Data(), sample->Length());
    delete sample;
}

// Finishes the file by filling in the media-data header and writing the movie box behind the
// samples. The tracks are cleared at the end, so the movie box has to be built first, and another
// file needs its tracks added anew.
void Mp4WriteTrailer(Mp4MuxState* state)
{
    const uint64_t size = state->writePosition - state->mdatPosition;
    BoxBuffer head;
    // Both forms fill exactly the 16 reserved bytes, so no sample moves. With 1000 bytes of
    // samples, size is 1016: an 8-byte wide box, then an mdat of 1008. From 4 GiB on, a size of 1
    // announces the 64-bit size behind the name.
    if (size >= (uint64_t(1) << 32)) {
        head.U32(1);
        head.FourCC("mdat");
        head.U64(size);
    } else {
        head.U32(8);
        head.FourCC("wide");
        head.U32(uint32_t(size - 8));
        head.FourCC("mdat");
    }
    SeekTo(state, state->mdatPosition);
    WriteBytes(state, head.Data(), head.Size());

    const BoxBuffer moov = Mp4BuildMovieBox(*state);
    // The file still stands just behind the header, so without this seek the movie box would
    // overwrite the first samples.
    SeekTo(state, state->writePosition);
    WriteBytes(state, moov.Data(), moov.Size());
    state->tracks.clear();
}
