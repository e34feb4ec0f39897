/*
 * Walks the stream with two nested loops: the outer one takes a pack header, its stuffing and an
 * optional system header, the inner one takes PES packets until something else turns up. Both work
 * on one shared window: get() starts a new one, extend() grows it over the bytes that a length
 * field announces, and shrink() hands back bytes that belong to the next step. Since extend() may
 * move the window, a pointer needed afterwards is taken again.
 */
#include "Demux.h"

#include "FileWriter.h"
#include "HeaderText.h"
#include "IFileStream.h"
#include "LogCallback.h"
#include "PesViews.h"
#include "PrsViews.h"
#include "ReadAheadBuffer.h"

#include <cstdio>

namespace qorv {

namespace {

constexpr int kOutOfSyncDump = 80;

void hexDump(std::ostream& log, const u8* p, int n)
{
    char text[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02x", p[i]);
        log << text << ((i % 16 == 15 || i == n - 1) ? '\n' : ' ');
    }
}

// The bytes at the window start, for as many as the buffer holds up to n;
// the window is left as it was.
void dumpAhead(std::ostream& log, ReadAheadBuffer& buffer, int n)
{
    const int had = buffer.windowLength();
    const int got = buffer.extend(n - had);
    hexDump(log, buffer.windowStart(), got);
    buffer.shrink(got - had);
}

// Takes a system header if one follows the window; otherwise shrinks the window back, so that the
// same bytes are read as a PES header.
void readSystemHeader(ReadAheadBuffer& buffer, std::ostream* log)
{
    const int base = buffer.windowLength();
    int len = buffer.extend(prs::SystemHeader::kSize);
    if (len - base < prs::SystemHeader::kSize || !prs::SystemHeader(buffer.windowStart() + base).isSync()) {
        buffer.shrink(len - base);
        return;
    }
    if (log)
        *log << "SYSH:" << prs::SystemHeader(buffer.windowStart() + base) << '\n';
    // The length field counts the bytes behind itself, so the 4-byte start code and the 2-byte
    // field are added: a value of 18 gives 24 bytes. The window is extended even without a log, or
    // the rest of the header would be parsed as packets.
    const int total = int(prs::SystemHeader(buffer.windowStart() + base).headerLength()) + 6;
    if (total > prs::SystemHeader::kSize)
        len = buffer.extend(total - prs::SystemHeader::kSize);
    if (!log)
        return;
    const u8* h = buffer.windowStart() + base;
    const int have = len - base < total ? len - base : total;
    // Entries are 3 bytes each and go on while the top bit of the next byte is set; have keeps the
    // walk inside what was really read.
    for (int at = prs::SystemHeader::kSize; at + pes::PSTDBuffer::kSize <= have && (h[at] & 0x80); at += 3) {
        const pes::PSTDBuffer entry(h + at);
        *log << "PSTD:" << entry << '\n';
        if (!entry.isSync()) {
            char text[8];
            for (int i = 0; i < have; ++i) {
                std::snprintf(text, sizeof text, "0x%02x", h[i]);
                *log << text << (i == have - 1 ? '\n' : ' ');
            }
            break;
        }
    }
}

}  // namespace

int demuxProgramStream(IFileStream& input, ReadAheadBuffer& buffer, const std::vector<DemuxOutput*>& outputs,
                       std::ostream* log, DemuxPackFn packFn, void* context, s64* position, int* audioKind,
                       DemuxProgressFn progress, DvdLogFn errorLog)
{
    LogCallback errors(errorLog);
    const s64 size = input.size();
    if (audioKind)
        *audioKind = 2;
    const u8* w = nullptr;
    while (!buffer.eof()) {
        // This is how far the input has been read, which runs ahead of the pack at hand by what is
        // still buffered.
        const s64 pos = input.tell();
        if (log)
            *log << pos << ' ';
        if (progress && size > 0 && progress(int(pos * 100 / size), 100) == -1)
            return DEMUX_OK;

        if (buffer.get(w, prs::PackHeader::kSize) < prs::PackHeader::kSize)
            break;  // a cut-off tail shorter than a pack header
        const prs::PackHeader ph(w);
        if (log)
            *log << "PACK:" << ph << '\n';
        if (prs::Mpeg1PackHeader(w).isSync()) {
            errors.send(dvdcl::error, "demux: unsupported mpeg1 program stream detected.");
            return DEMUX_MPEG1;
        }
        if (packFn)
            packFn(context, u32(pos));
        if (position)
            *position = pos;
        // A bad pack header does not end the walk: its bytes are consumed and parsing goes on
        // behind them.
        if (!ph.isSync()) {
            if (log)
                dumpAhead(*log, buffer, kOutOfSyncDump);
        } else if (ph.stuffingLength() > 0) {
            buffer.extend(int(ph.stuffingLength()));
        }

        readSystemHeader(buffer, log);

        for (;;) {
            const int n = buffer.get(w, pes::Header::kSize);
            if (n < pes::Header::kSize || !pes::Header(w).isSync() || w[3] <= 0xBC) {
                // Bytes handed back become the next pack header. At the end of the source they
                // stay in the window, because eof() needs the window to reach the last byte; a
                // trailing end code would otherwise start another round.
                if (!buffer.eof())
                    buffer.shrink(n);
                break;
            }
            const unsigned id = w[3];
            const int packetLength = int(pes::Header(w).packetLength());
            if (log)
                *log << "PESH:" << pes::Header(w) << '\n';
            // end counts the packet header too, and falls short of the announced length when the
            // source ends inside the packet; the checks below compare with it.
            const int end = buffer.extend(packetLength);
            w = buffer.windowStart();
            if (!pes::hasStreamHeader(pes::streamClass(id)) || end < 9)
                continue;
            if (log)
                *log << "isheader";
            // Nine fixed bytes come before the optional header fields: a header data length of 5
            // puts the payload at offset 14.
            int payload = 9 + int(pes::StreamHeader(w + 6).headerDataLength());
            int kind = -1, number = 0;
            if (id == 0xBD) {
                if (log)
                    *log << "private1";
                if (payload >= end)
                    continue;
                const pes::SubstreamId sub(w + payload);
                sub.classify(kind, number);
                if (log)
                    *log << ' ' << sub << ' ';
                // The sub-stream id, and below it the AC-3 or LPCM header, are skipped so that the
                // outputs get the bare elementary data.
                ++payload;
                if (kind == pes::SUBSTREAM_AC3) {
                    if (audioKind)
                        *audioKind = 3;
                    if (payload + pes::Ac3Header::kSize > end)
                        continue;
                    if (log)
                        *log << "AC3(" << number << ") " << pes::Ac3Header(w + payload) << ' ';
                    payload += pes::Ac3Header::kSize;
                } else if (kind == pes::SUBSTREAM_PCM) {
                    if (audioKind)
                        *audioKind = 1;
                    if (payload + pes::LpcmHeader::kSize > end)
                        continue;
                    if (log)
                        *log << "PCM " << pes::LpcmHeader(w + payload);
                    payload += pes::LpcmHeader::kSize;
                } else if (kind == pes::SUBSTREAM_SUBPICTURE) {
                    if (log)
                        *log << "SUB ";
                }
            }
            if (payload > end)
                continue;
            for (DemuxOutput* out : outputs) {
                if (!out || out->streamId != int(id))
                    continue;
                if (id == 0xBD && (out->substreamKind != kind || out->substreamNumber != number))
                    continue;
                const int bytes = end - payload;
                if (bytes > 0) {
                    if (out->writer && out->writer->write(w + payload, bytes) != bytes) {
                        errors.send(dvdcl::error, "demux: an output file could not be written.");
                        return DEMUX_WRITE_ERROR;
                    }
                    if (out->data)
                        out->data(w + payload, bytes);
                }
                // The first matching output takes the packet; a later one for the same stream gets
                // nothing.
                break;
            }
        }
    }
    return DEMUX_OK;
}

}  // namespace qorv
