// The movie box: movie and track headers, edit lists, media headers and the
// sample tables, with the sample entry of each codec.
#include "BoxBuffer.h"
#include "Mp4Writer.h"

#include <imp4mux.h>

namespace {

constexpr int64_t kMovieTimeScale = 90000;
constexpr uint32_t kVideoTimeScale = 1001;

// Microseconds to 90 kHz movie units, rounded down: 500000 gives 45000. Track and edit durations
// use this scale, while sample durations use MediaTimeScale.
uint32_t MovieTime(int64_t us)
{
    return uint32_t(us * kMovieTimeScale / 1000000);
}

// The mdhd scale and the stts durations must both come from here, or the samples would play at the
// wrong speed. Audio counts in sample frames; FillTrackFormat has already refused a rate of 0.
uint32_t MediaTimeScale(const Mp4Track& t)
{
    return t.format.kind == kTrackAudio ? uint32_t(t.format.sampleRate) : kVideoTimeScale;
}

// The identity transform. The last value is 1.0 in 2.30 fixed point, the other two ones are 16.16.
void Matrix(BoxBuffer& b)
{
    const uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : m)
        b.U32(v);
}

// Descriptor length: 7-bit groups, high group first.
int LengthBytes(uint32_t len)
{
    return len < 0x80 ? 1 : len < 0x4000 ? 2 : len < 0x200000 ? 3 : 4;
}

// Writes only the tag and the length; the caller must follow with exactly len bytes. The high bit
// marks that another length byte follows, so 200 becomes 0x81 0x48.
void Descriptor(BoxBuffer& b, uint8_t tag, uint32_t len)
{
    b.U8(tag);
    for (int i = LengthBytes(len) - 1; i >= 0; --i)
        b.U8(((len >> (7 * i)) & 0x7F) | (i ? 0x80 : 0));
}

// The whole size of a descriptor: tag, length bytes and content. Esds needs it because an outer
// length is written before the inner descriptors exist.
uint32_t DescriptorSize(uint32_t len)
{
    return len + 1 + uint32_t(LengthBytes(len));
}

// Bits per second from the sizes and durations actually recorded: 16000 bytes over 1000000
// microseconds give 128000. A track without duration gives 0 instead of a division by zero.
int64_t AverageBitRate(const Mp4Track& t)
{
    if (t.duration <= 0)
        return 0;
    int64_t bytes = 0;
    for (const Mp4SampleRecord& r : t.records)
        bytes += r.size;
    return bytes * 8000000 / t.duration;
}

// Builds the nested MPEG-4 descriptors, with all lengths worked out beforehand. For 2 bytes of
// extra, s is 4, the decoder configuration holds 13 + 4 = 17 bytes and takes 19, and the outer
// descriptor holds 3 + 19 + 3 = 25. Adding a field means changing these sums too.
BoxBuffer Esds(const Mp4Track& t)
{
    const uint32_t x = uint32_t(t.format.extra.size());
    const uint32_t s = x ? DescriptorSize(x) : 0;
    BoxBuffer b = BoxBuffer::FullBox("esds", 0, 0);
    Descriptor(b, 3, 3 + DescriptorSize(13 + s) + 3);
    b.U16(uint32_t(t.id));
    b.U8(0x1F);
    Descriptor(b, 4, 13 + s);
    uint8_t objectType = 0x40;
    switch (t.format.codec) {
    case Fcc("mp4v"):
        objectType = 0x20;
        break;
    case Fcc("mpgv"):
        objectType = 0x60;
        break;
    case Fcc("mpga"):
        // MPEG-1 audio starts at 32000 Hz, so lower rates take the MPEG-2 audio object type.
        objectType = t.format.sampleRate < 32000 ? 0x69 : 0x6B;
        break;
    default:
        break;
    }
    b.U8(objectType);
    b.U8(t.format.kind == kTrackVideo ? 0x11 : 0x15);
    b.U24(0);
    const uint32_t rate = uint32_t(AverageBitRate(t));
    b.U32(rate);
    b.U32(rate);
    if (x) {
        Descriptor(b, 5, x);
        b.Bytes(t.format.extra.data(), x);
    }
    Descriptor(b, 6, 1);
    b.U8(2);
    return b.Fix();
}

uint32_t Be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// Builds the decoder configuration from the parameter sets ConvertAnnexB moved out of the samples.
// Units in extra replace them; there each unit has a 16-bit length in front, and the last of each
// type wins.
BoxBuffer AvcC(const Mp4Track& t)
{
    std::vector<uint8_t> sps = t.sps, pps = t.pps;
    const std::vector<uint8_t>& x = t.format.extra;
    if (x.size() > 3) {
        size_t at = 0;
        while (at + 2 <= x.size()) {
            size_t len = Be16(&x[at]);
            // A zero length ends the walk, so a block that begins with an Annex B start code (00
            // 00) contributes nothing and the track's own sets stay.
            at += 2;
            if (len == 0)
                break;
            if (len > x.size() - at)
                len = x.size() - at;
            // Zero again after the cut means the length field was the last thing in the block;
            // x[at] would then lie past its end.
            if (len == 0)
                break;
            const int type = x[at] & 0x1F;
            if (type == 7)
                sps.assign(x.begin() + long(at), x.begin() + long(at + len));
            if (type == 8)
                pps.assign(x.begin() + long(at), x.begin() + long(at + len));
            at += len;
        }
    }
    BoxBuffer b = BoxBuffer::Box("avcC");
    b.U8(1);
    b.U8(t.avcProfile);
    b.U8(t.avcCompatibility);
    b.U8(t.avcLevel);
    // The low two bits hold the length size minus one: 3 says that every unit in the samples has a
    // 4-byte length, the size ConvertAnnexB writes.
    b.U8(0xFF);
    b.U8(0xE0 | (sps.empty() ? 0 : 1));
    if (!sps.empty()) {
        b.U16(uint32_t(sps.size()));
        b.Bytes(sps.data(), sps.size());
    }
    b.U8(pps.empty() ? 0 : 1);
    if (!pps.empty()) {
        b.U16(uint32_t(pps.size()));
        b.Bytes(pps.data(), pps.size());
    }
    return b.Fix();
}

// The fixed part of a sample entry must be written in this order and to the byte, since readers
// look for the codec's own box right behind it. A codec without a mapped name, such as m4s2, is
// written under its own code.
BoxBuffer VideoEntry(const Mp4Track& t)
{
    const char* type = nullptr;
    uint32_t code = t.format.codec;
    switch (code) {
    case Fcc("h264"):
        type = "avc1";
        break;
    case Fcc("H263"):
        type = "s263";
        break;
    case Fcc("mp4v"):
    case Fcc("mpgv"):
        type = "mp4v";
        break;
    case Fcc("MJPG"):
        type = "mjpa";
        break;
    default:
        break;
    }
    BoxBuffer b;
    b.U32(0);
    if (type)
        b.FourCC(type);
    else
        b.FourCC(code);
    for (int i = 0; i < 6; ++i)
        b.U8(0);
    b.U16(1);
    b.U16(0);
    b.U16(0);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.U16(uint32_t(t.format.width));
    b.U16(uint32_t(t.format.height));
    // Horizontal and vertical resolution in 16.16 fixed point, 0x48 being 72 dpi.
    b.U32(0x00480000);
    b.U32(0x00480000);
    b.U32(0);
    b.U16(1);
    for (int i = 0; i < 32; ++i)
        b.U8(0);
    b.U16(0x0018);
    b.U16(0xFFFF);
    if (code == Fcc("h264"))
        b.Append(AvcC(t));
    if (code == Fcc("H263")) {
        BoxBuffer d = BoxBuffer::Box("d263");
        d.FourCC("    ");
        d.U8(0);
        d.U8(10);
        d.U8(0);
        b.Append(d.Fix());
    }
    if (code == Fcc("mp4v") || code == Fcc("mpgv"))
        b.Append(Esds(t));
    return b.Fix();
}

// The QuickTime form differs from the others for two codecs: AAC gets a version 1 entry with its
// esds inside a wave box, and mpga becomes .mp3 with no esds at all. Elsewhere both are mp4a
// entries followed directly by an esds.
BoxBuffer AudioEntry(const Mp4MuxState& s, const Mp4Track& t)
{
    const uint32_t code = t.format.codec;
    const bool movAac = s.mov && code == Fcc("mp4a");
    const bool mp3 = s.mov && code == Fcc("mpga");
    BoxBuffer b;
    b.U32(0);
    if (code == Fcc("samr"))
        b.FourCC("samr");
    else if (mp3)
        b.FourCC(".mp3");
    else
        b.FourCC("mp4a");
    for (int i = 0; i < 6; ++i)
        b.U8(0);
    b.U16(1);
    b.U16(movAac ? 1 : 0);
    b.U16(0);
    b.U32(0);
    b.U16(uint32_t(t.format.channels));
    // Compressed formats often state 0 bits per sample, which is written as 16.
    b.U16(t.format.bitsPerSample ? uint32_t(t.format.bitsPerSample) : 16);
    b.U16(0xFFFE);
    b.U16(0);
    // The rate is 16.16 fixed point: this is the whole part, the next field the fraction.
    b.U16(uint32_t(t.format.sampleRate));
    b.U16(0);
    if (movAac) {
        // Version 1 adds four 32-bit fields here; a reader that saw version 1 skips them to find
        // the wave box, so the two must change together.
        b.U32(0);
        b.U32(1536);
        b.U32(2);
        b.U32(2);
        BoxBuffer wave = BoxBuffer::Box("wave");
        BoxBuffer frma = BoxBuffer::Box("frma");
        frma.FourCC("mp4a");
        wave.Append(frma.Fix());
        BoxBuffer inner = BoxBuffer::Box("mp4a");
        inner.U32(0);
        wave.Append(inner.Fix());
        wave.Append(Esds(t));
        BoxBuffer srcq = BoxBuffer::Box("srcq");
        srcq.U32(64);
        wave.Append(srcq.Fix());
        // A box of size 8 and type 0 closes the list inside wave.
        wave.U32(8);
        wave.U32(0);
        b.Append(wave.Fix());
    } else if (code == Fcc("samr")) {
        BoxBuffer d = BoxBuffer::Box("damr");
        d.FourCC("REFC");
        d.U8(0);
        d.U16(0x81FF);
        d.U8(0);
        d.U8(1);
        b.Append(d.Fix());
    } else if (!mp3) {
        b.Append(Esds(t));
    }
    return b.Fix();
}

// Describes where each sample lies, how long it lasts and which ones are key frames, all from the
// track's records. The tables refer to samples by their order in records, so every one of them
// must be built from the same unchanged list.
BoxBuffer SampleTable(const Mp4MuxState& s, const Mp4Track& t)
{
    BoxBuffer stbl = BoxBuffer::Box("stbl");
    BoxBuffer stsd = BoxBuffer::FullBox("stsd", 0, 0);
    stsd.U32(1);
    stsd.Append(t.format.kind == kTrackAudio ? AudioEntry(s, t) : VideoEntry(t));
    stbl.Append(stsd.Fix());

    std::vector<uint32_t> durations = Mp4QuantisedDurations(t, MediaTimeScale(t));
    BoxBuffer stts = BoxBuffer::FullBox("stts", 0, 0);
    // The number of runs is known only after the loop, so a zero holds its place. Put32 fills it
    // at offset 12, behind size, type and version with flags. Durations 40, 40, 40, 41 give two
    // runs: 3 of 40 and 1 of 41.
    stts.U32(0);
    uint32_t runs = 0;
    for (size_t i = 0; i < durations.size();) {
        size_t j = i;
        while (j < durations.size() && durations[j] == durations[i])
            ++j;
        stts.U32(uint32_t(j - i));
        stts.U32(durations[i]);
        ++runs;
        i = j;
    }
    stts.Put32(12, runs);
    stbl.Append(stts.Fix());

    std::vector<uint32_t> keys;
    for (size_t i = 0; i < t.records.size(); ++i)
        if (t.records[i].flags & SampleBuffer::kKeyFrame)
            keys.push_back(uint32_t(i + 1));
    if (!keys.empty()) {
        BoxBuffer stss = BoxBuffer::FullBox("stss", 0, 0);
        stss.U32(uint32_t(keys.size()));
        for (uint32_t k : keys)
            stss.U32(k);
        stbl.Append(stss.Fix());
    }

    // Chunks: runs of records that follow each other in the file.
    std::vector<uint64_t> chunkStarts;
    std::vector<uint32_t> chunkCounts;
    for (size_t i = 0; i < t.records.size(); ++i) {
        const Mp4SampleRecord& r = t.records[i];
        // A record at 100 with size 50 is continued by one at 150; if the next begins at 200,
        // another track's data lies between and a new chunk starts.
        if (i == 0 || t.records[i - 1].position + t.records[i - 1].size != r.position) {
            chunkStarts.push_back(r.position);
            chunkCounts.push_back(0);
        }
        ++chunkCounts.back();
    }
    BoxBuffer stsc = BoxBuffer::FullBox("stsc", 0, 0);
    stsc.U32(0);
    uint32_t entries = 0;
    for (size_t c = 0; c < chunkCounts.size(); ++c) {
        // An entry applies until the next one, so only changes are listed: chunks of 3, 3 and 2
        // samples give entries for chunk 1 with 3 and chunk 3 with 2.
        if (c > 0 && chunkCounts[c] == chunkCounts[c - 1])
            continue;
        stsc.U32(uint32_t(c + 1));
        stsc.U32(chunkCounts[c]);
        stsc.U32(1);
        ++entries;
    }
    stsc.Put32(12, entries);
    stbl.Append(stsc.Fix());

    BoxBuffer stsz = BoxBuffer::FullBox("stsz", 0, 0);
    // A common size of 0 announces that a size per sample follows.
    stsz.U32(0);
    stsz.U32(uint32_t(t.records.size()));
    for (const Mp4SampleRecord& r : t.records)
        stsz.U32(r.size);
    stbl.Append(stsz.Fix());

    // Every chunk starts before the end of the media data, so that position decides for all of
    // them. The movie box is written behind the media data and does not shift these offsets.
    const bool wide = s.writePosition >= (uint64_t(1) << 32);
    BoxBuffer stco = BoxBuffer::FullBox(wide ? "co64" : "stco", 0, 0);
    stco.U32(uint32_t(chunkStarts.size()));
    for (uint64_t p : chunkStarts) {
        if (wide)
            stco.U64(p);
        else
            stco.U32(uint32_t(p));
    }
    stbl.Append(stco.Fix());
    return stbl.Fix();
}

BoxBuffer PspTrackBox()
{
    static const uint8_t id[16] = {0x55, 0x53, 0x4D, 0x54, 0x21, 0xD2, 0x4F, 0xCE,
                                   0xBB, 0x88, 0x69, 0x5C, 0xFA, 0xC9, 0xC7, 0x40};
    BoxBuffer b = BoxBuffer::Box("uuid");
    b.Bytes(id, 16);
    // The length counts itself: 4 + 4 for the name + 5 values of 4 bytes = 28.
    b.U32(28);
    b.FourCC("MTDT");
    b.U32(0x00010012);
    b.U32(0x0000000A);
    b.U32(0x55C40000);
    b.U32(0x00000001);
    b.U32(0x00000000);
    return b.Fix();
}

// Assembles one track from the inside out. A box is appended to its parent only after its own Fix,
// and the parent is fixed once all its children are in.
BoxBuffer Track(const Mp4MuxState& s, const Mp4Track& t)
{
    const bool audio = t.format.kind == kTrackAudio;
    BoxBuffer trak = BoxBuffer::Box("trak");

    BoxBuffer tkhd = BoxBuffer::FullBox("tkhd", 0, s.mov ? 0x0F : 0x01);
    tkhd.U32(0);
    tkhd.U32(0);
    tkhd.U32(uint32_t(t.id));
    tkhd.U32(0);
    tkhd.U32(MovieTime(t.duration));
    tkhd.U32(0);
    tkhd.U32(0);
    tkhd.U16(0);
    tkhd.U16(0);
    tkhd.U16(audio ? 0x0100 : 0);
    tkhd.U16(0);
    Matrix(tkhd);
    tkhd.U32(audio ? 0 : uint32_t(t.format.width) * 65536);
    tkhd.U32(audio ? 0 : uint32_t(t.format.height) * 65536);
    trak.Append(tkhd.Fix());

    BoxBuffer edts = BoxBuffer::Box("edts");
    BoxBuffer elst = BoxBuffer::FullBox("elst", 0, 0);
    // A track that starts later than the movie first gets an empty edit, marked by media time -1.
    // With movieStart 100000 and firstDts 600000 the gap is 500000 microseconds, or 45000 units.
    const bool delayed = t.firstDts > s.movieStart;
    elst.U32(delayed ? 2 : 1);
    if (delayed) {
        elst.U32(MovieTime(t.firstDts - s.movieStart));
        elst.U32(0xFFFFFFFF);
        elst.U32(0x00010000);
    }
    elst.U32(MovieTime(t.duration));
    elst.U32(0);
    elst.U32(0x00010000);
    edts.Append(elst.Fix());
    trak.Append(edts.Fix());

    BoxBuffer mdia = BoxBuffer::Box("mdia");
    const uint32_t scale = MediaTimeScale(t);
    BoxBuffer mdhd = BoxBuffer::FullBox("mdhd", 0, 0);
    mdhd.U32(0);
    mdhd.U32(0);
    mdhd.U32(scale);
    mdhd.U32(uint32_t(t.duration * int64_t(scale) / 1000000));
    mdhd.U16(0);
    mdhd.U16(0);
    mdia.Append(mdhd.Fix());

    BoxBuffer hdlr = BoxBuffer::FullBox("hdlr", 0, 0);
    if (s.mov)
        hdlr.FourCC("mhlr");
    else
        hdlr.U32(0);
    hdlr.FourCC(audio ? "soun" : "vide");
    hdlr.U32(0);
    hdlr.U32(0);
    hdlr.U32(0);
    if (s.mov) {
        // QuickTime wants a counted string, the length 5 and then the letters; the other kinds
        // take a C string, so 6 bytes include its final zero.
        hdlr.U8(5);
        hdlr.Bytes(audio ? "Audio" : "Video", 5);
    } else {
        hdlr.Bytes(audio ? "Audio" : "Video", 6);
    }
    mdia.Append(hdlr.Fix());

    BoxBuffer minf = BoxBuffer::Box("minf");
    if (audio) {
        BoxBuffer smhd = BoxBuffer::FullBox("smhd", 0, 0);
        smhd.U16(0);
        smhd.U16(0);
        minf.Append(smhd.Fix());
    } else {
        BoxBuffer vmhd = BoxBuffer::FullBox("vmhd", 0, 1);
        for (int i = 0; i < 4; ++i)
            vmhd.U16(0);
        minf.Append(vmhd.Fix());
    }
    BoxBuffer dinf = BoxBuffer::Box("dinf");
    BoxBuffer dref = BoxBuffer::FullBox("dref", 0, 0);
    dref.U32(1);
    // Flag 1 says the media lies in this same file, so the entry carries no location.
    dref.Append(BoxBuffer::FullBox("url ", 0, 1).Fix());
    dinf.Append(dref.Fix());
    minf.Append(dinf.Fix());
    minf.Append(SampleTable(s, t));
    mdia.Append(minf.Fix());
    trak.Append(mdia.Fix());

    if (s.kind == MP4_FORMAT_PSP)
        trak.Append(PspTrackBox());
    return trak.Fix();
}

// Adds a QuickTime text item, whose type is the byte 0xA9 and three letters. The text has a 16-bit
// length and no final zero, so length must be exactly the number of characters.
void TextBox(BoxBuffer& udta, const char* type3, const char* text, uint32_t length)
{
    BoxBuffer b;
    b.U32(0);
    b.U8(0xA9);
    b.Bytes(type3, 3);
    b.U16(length);
    b.U16(0);
    b.Bytes(text, length);
    udta.Append(b.Fix());
}

}  // namespace

// Gives each record a duration in timeScale units, carrying the rounding remainder along. At scale
// 1001, three frames of 33333 microseconds become 33, 33 and 34. The result has one entry per
// record, in record order.
std::vector<uint32_t> Mp4QuantisedDurations(const Mp4Track& t, uint32_t timeScale)
{
    const size_t count = t.records.size();
    std::vector<uint32_t> out(count);
    int64_t sum = 0, quantisedSum = 0;
    for (size_t i = 0; i < count; ++i) {
        // Frames delivered out of presentation order: the frame distance is
        // the smallest positive gap to a neighbour's time stamp.
        const size_t from = i > 10 ? i - 10 : 0;
        const size_t to = std::min(count, from + 20);
        int64_t best = 0;
        for (size_t j = from; j < to; ++j) {
            const int64_t gap = t.records[j].dts - t.records[i].dts;
            if (gap > 0 && (best == 0 || gap < best))
                best = gap;
        }
        int64_t d = t.records[i].duration;
        // The frame with the latest time stamp in its window has no positive gap and keeps its
        // recorded duration, as does one before a very long pause.
        if (best > 0 && best < 0x0FFFFFFF)
            d = best;
        // Against the running total, so rounding never falls a unit behind.
        const int64_t q = (d + sum - quantisedSum * 1000000 / timeScale) * timeScale / 1000000;
        out[i] = uint32_t(q);
        sum += d;
        quantisedSum += q;
    }
    return out;
}

// Needs the tracks to be added before the header is written, since their formats supply the
// values; a missing audio or video track leaves the defaults. The bit rates are the declared ones,
// as no sample has been recorded yet.
BoxBuffer Mp4BuildPspProfileBox(const Mp4MuxState& s)
{
    uint32_t audioCodec = Fcc("mp4a"), videoCodec = Fcc("mp4v");
    int64_t audioRate = 128000, videoRate = 64000;
    uint32_t sampleRate = 48000, channels = 2, fps = 25, width = 320, height = 240;
    for (const auto& tp : s.tracks) {
        const TrackFormat& f = tp->format;
        if (f.kind == kTrackAudio) {
            audioCodec = f.codec;
            audioRate = f.bitRate;
            sampleRate = uint32_t(f.sampleRate);
            channels = uint32_t(f.channels);
        } else {
            videoCodec = f.codec == Fcc("h264") ? Fcc("avc1") : f.codec;
            videoRate = f.bitRate;
            if (f.frameRateBase)
                fps = uint32_t(f.frameRate / f.frameRateBase);
            width = uint32_t(f.width);
            height = uint32_t(f.height);
        }
    }
    const bool avc = videoCodec == Fcc("avc1");
    static const uint8_t id[16] = {0x50, 0x52, 0x4F, 0x46, 0x21, 0xD2, 0x4F, 0xCE,
                                   0xBB, 0x88, 0x69, 0x5C, 0xFA, 0xC9, 0xC7, 0x40};
    BoxBuffer b = BoxBuffer::Box("uuid");
    b.Bytes(id, 16);
    b.U32(0);
    b.U32(3);
    b.U32(20);
    b.FourCC("FPRF");
    b.U32(0);
    b.U32(0);
    b.U32(0);
    // Each block's length includes the length field itself: here 8 bytes of length and name and 9
    // values of 4 make 44. A field added to a block must be added to its length.
    b.U32(44);
    b.FourCC("APRF");
    b.U32(0);
    b.U32(2);
    b.FourCC(audioCodec);
    b.U32(0x0000020F);
    b.U32(0);
    b.U32(uint32_t(audioRate / 1000));
    b.U32(uint32_t(audioRate / 1000));
    b.U32(sampleRate);
    b.U32(channels);
    b.U32(52);
    b.FourCC("VPRF");
    b.U32(0);
    b.U32(1);
    b.FourCC(videoCodec);
    b.U32(avc ? 0x014D0015 : 0x00000103);
    b.U32(0);
    b.U32(uint32_t(videoRate / 1000));
    b.U32(uint32_t(videoRate / 1000));
    b.U32(fps * 65536);
    b.U32(fps * 65536);
    b.U16(width);
    b.U16(height);
    b.U32(0x00010001);
    return b.Fix();
}

// Builds the whole index in memory from the state, without changing it. It must run after the last
// sample, when records, durations and the end position are final.
BoxBuffer Mp4BuildMovieBox(const Mp4MuxState& s)
{
    BoxBuffer moov = BoxBuffer::Box("moov");
    int64_t longest = 0;
    for (const auto& t : s.tracks)
        longest = std::max(longest, t->duration);
    BoxBuffer mvhd = BoxBuffer::FullBox("mvhd", 0, 0);
    mvhd.U32(0);
    mvhd.U32(0);
    mvhd.U32(uint32_t(kMovieTimeScale));
    mvhd.U32(MovieTime(longest));
    mvhd.U32(0x00010000);
    mvhd.U16(0x0100);
    mvhd.U16(0);
    mvhd.U32(0);
    mvhd.U32(0);
    Matrix(mvhd);
    for (int i = 0; i < 6; ++i)
        mvhd.U32(0);
    // The next free track number; Mp4AddTrack hands out 1 to n, so this is n + 1.
    mvhd.U32(uint32_t(s.tracks.size() + 1));
    moov.Append(mvhd.Fix());
    for (const auto& t : s.tracks)
        moov.Append(Track(s, *t));

    BoxBuffer udta = BoxBuffer::Box("udta");
    bool mpeg4 = false;
    for (const auto& t : s.tracks)
        if (t->format.codec == Fcc("mp4v") || t->format.codec == Fcc("mp4a"))
            mpeg4 = true;
    if (mpeg4)
        TextBox(udta, "req", "QuickTime 6.0 or greater", 24);
    TextBox(udta, "enc", "iso-mp4 multiplexer stream output", 33);
    moov.Append(udta.Fix());
    return moov.Fix();
}
