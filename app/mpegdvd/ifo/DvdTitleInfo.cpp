/*
 * Loads a title set information file into memory, parses it and flattens the result into a plain
 * record for the caller. The query function handles the file and its messages, then hands the
 * parsed set to the fill function, which takes stream attributes first and then walks each PGC and
 * its cells. Cell sectors are matched against the title VOBU address map, fetched once for the
 * whole set. The lists are appended to, so a reused record keeps its older entries.
 */
#include "DvdTitleInfo.h"

#include <cstdio>
#include <memory>

namespace qorv {
namespace ifo {

int fillTitleInfo(const Vtsi& vtsi, DvdTitleInfo* info)
{
    const AttrSet& attr = vtsi.titleAttributes;
    if (attr.isBound()) {
        const VideoAttr video = attr.video();
        int width = 0, height = 0;
        // A size that can't be decoded is reported as 0 by 0, never as half a result.
        if (video.frameSize(width, height) != 0)
            width = height = 0;
        info->width = width;
        info->height = height;
        info->aspectRatio = int(video.aspectRatio());
        for (unsigned i = 0; i < attr.audioCount(); ++i) {
            const AudioAttr a = attr.audio(i);
            DvdTitleInfo::Audio r;
            r.codingMode = int(a.codingMode());
            a.sampleRate(r.sampleRate);
            // The field holds the channel count minus one: a stored 1 means 2 channels.
            r.channels = int(a.channels()) + 1;
            r.language[0] = char(a.languageCode()[0]);
            r.language[1] = char(a.languageCode()[1]);
            info->audio.push_back(r);
        }
        for (unsigned i = 0; i < attr.subpictureCount(); ++i) {
            const u8* code = attr.subpicture(i).languageCode();
            info->subpictureLanguages.emplace_back(char(code[0]), char(code[1]));
        }
    }

    const std::vector<VobuAdr> vobus = vtsi.titleVobus();
    for (const PgcData& d : vtsi.pgcs) {
        const Pgc& pgc = d.pgc;
        DvdTitleInfo::Pgc r;
        r.hours = int(pgc.playbackHours());
        r.minutes = int(pgc.playbackMinutes());
        r.seconds = int(pgc.playbackSeconds());
        r.frames = int(pgc.playbackFrames());
        // Stays 1 when the PGC's time carries no known frame rate.
        r.frameRate = 1;
        pgc.framesPerSecond(r.frameRate);
        // Unavailable controls are skipped, so the control index is kept with the stream number:
        // with only controls 0 and 2 available, the second entry starts with 2.
        for (unsigned i = 0; i < 8; ++i)
            if (pgc.audioStreamAvailable(i))
                r.audioStreams.emplace_back(int(i), int(pgc.audioStreamNumber(i)));
        for (unsigned i = 0; i < 32; ++i)
            if (pgc.subpictureStreamAvailable(i))
                r.subpictureStreams.push_back(i);
        for (const CellPlayback& c : d.cells) {
            DvdTitleInfo::Cell cell;
            cell.hours = int(c.playbackHours());
            cell.minutes = int(c.playbackMinutes());
            cell.seconds = int(c.playbackSeconds());
            cell.frames = int(c.playbackFrames());
            cell.frameRateCode = int(c.frameRate());
            cell.firstVobuStart = int(c.firstVobuStart());
            cell.lastVobuStart = int(c.lastVobuStart());
            // Index 0 means not found yet, so the search ends once both are set. The two tests are
            // independent because a cell with a single VOBU has the same first and last sector: a
            // match at k = 4 sets both to 5.
            for (std::size_t k = 0; k < vobus.size() && !(cell.firstVobuIndex && cell.lastVobuIndex); ++k) {
                const u32 sector = vobus[k].sector();
                if (sector == c.firstVobuStart())
                    cell.firstVobuIndex = int(k + 1);
                if (sector == c.lastVobuStart())
                    cell.lastVobuIndex = int(k + 1);
            }
            r.cells.push_back(cell);
        }
        info->pgcs.push_back(r);
    }
    return 0;
}

}  // namespace ifo
}  // namespace qorv

int dvdtrackinfo(std::string path, DvdTitleInfo* info)
{
    std::printf("dvdtrackinfo(\"%s\")\n", path.c_str());
    // The deleter does not run for a null pointer, so a failed open needs no separate handling;
    // size then stays 0 and the read check below reports it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    long size = 0;
    if (file && std::fseek(file.get(), 0, SEEK_END) == 0) {
        size = std::ftell(file.get());
        std::fseek(file.get(), 0, SEEK_SET);
    }
    // Tested before allocating, so the limit also bounds the buffer; exactly 1000000 bytes still
    // passes.
    if (size > kTitleInfoFileLimit) {
        std::fputs("sorry, file too large.\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    std::unique_ptr<qorv::u8[]> image(size > 0 ? new qorv::u8[size] : nullptr);
    // The size test must come first: it keeps fread from being called with a null file or buffer.
    // A short read counts as failure too.
    if (size <= 0 || std::fread(image.get(), 1, std::size_t(size), file.get()) != std::size_t(size)) {
        std::fputs("no file.\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    // The file is no longer needed, but the image must outlive vtsi, whose views point into it.
    file.reset();
    qorv::ifo::Vtsi vtsi;
    vtsi.parse(image.get(), qorv::u32(size));
    if (!vtsi.mat.isValid()) {
        std::fputs("file format not recognized.\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    std::fflush(stdout);
    return qorv::ifo::fillTitleInfo(vtsi, info);
}
