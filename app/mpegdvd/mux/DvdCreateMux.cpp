/*
 * Turns track records into VOB files by filling a MuxConfig and running a DvdMuxer on it, or by a
 * plain copy. Both multiplexing entry points use multiplexTrack(), which picks the path by track
 * type; the whole-disc entry also builds the still and the menus itself. The paths end in a
 * MuxOutcome, which the single-track entry turns into a pack count and the disc entry into success
 * or a logged error. The disc entry looks for its video files before it multiplexes and stops at
 * the first failure. The two check functions only log warnings.
 */
#include "DvdCreateMux.h"

#include "BlackStill.h"
#include "Demux.h"
#include "DvdLib.h"
#include "DvdMuxer.h"
#include "FileUtil.h"
#include "FileWriter.h"
#include "IFileStream.h"
#include "LogCallback.h"
#include "ReadAheadBuffer.h"
#include "StreamProbes.h"
#include "SubpictureEncoder.h"

#include <windows.h>

#include <fstream>
#include <memory>
#include <vector>

using namespace qorv;

namespace {

constexpr int kCopyBufferSize = 20480;
constexpr int kProbeSize = 2048;

// How one multiplex ended.
struct MuxOutcome {
    int packs = 0;
    bool failed = false;
    // A stop is kept apart from a failure: the single-track entry still returns the packs of a
    // stopped run, while the disc entry gives up on either.
    bool stopped = false;
};

// The callbacks are installed before setup(), so that they are in place for whatever it reports. A
// failed setup() leaves packs at 0, and run() is not called.
MuxOutcome runMux(const MuxConfig& config, DvdLogFn log, DvdProgressFn progress, DvdStepFn step)
{
    MuxOutcome r;
    DvdMuxer mux;
    mux.setProgress(progress);
    mux.setStep(step);
    mux.setLog(log);
    if (mux.setup(config) != 0) {
        r.failed = true;
        return r;
    }
    r.packs = mux.run();
    r.failed = mux.failed();
    r.stopped = mux.stopped();
    return r;
}

// The first bytes of a file (fewer when it is shorter).
std::vector<u8> readHead(const std::string& name)
{
    std::vector<u8> head(kProbeSize, 0);
    IFileStream in(name.c_str());
    int got = 0;
    // One read may deliver less than asked for, so reading goes on until the buffer is full or the
    // file ends. A file that cannot be opened gives an empty vector.
    while (in.isOpen() && got < kProbeSize) {
        const int n = in.read(head.data() + got, kProbeSize - got);
        if (n <= 0)
            break;
        got += n;
    }
    head.resize(size_t(got));
    return head;
}

// Type 4: the finished VOB copied unchanged.
MuxOutcome copyVob(const DvdTrack& track, const std::string& output, LogCallback& logs)
{
    MuxOutcome r;
    std::vector<u8> buffer(kCopyBufferSize);
    // The size is taken in a lambda so that the stream is destroyed before copyFile() runs. -1
    // stands for a file that cannot be opened; it and an empty file both count as failures.
    const s64 size = [&] {
        IFileStream in(track.file.c_str());
        return in.isOpen() ? in.size() : s64(-1);
    }();
    const s64 copied = size > 0 ? copyFile(track.file, output, buffer.data(), kCopyBufferSize) : 0;
    if (size <= 0 || copied != size) {
        logs << "dvdcreate-multiplexFile: cannot copy \"" << track.file << "\" to \"" << output << "\"" << logerror;
        r.failed = true;
        return r;
    }
    // Only whole packs count: 1,050,000 bytes give 512, and the remaining 1,424 are copied but not
    // counted.
    r.packs = int(copied / 2048);
    return r;
}

// Type 3: the program stream's first video and first MPEG audio stream,
// demultiplexed beside the output and multiplexed again.
MuxOutcome remuxProgramStream(const DvdTrack& track, const std::string& output, DvdLogFn log, DvdProgressFn progress,
                              DvdStepFn step, LogCallback& logs)
{
    MuxOutcome r;
    const std::string videoName = output + ".m2v";
    const std::string audioName = output + ".mpa";
    int result = DEMUX_OK;
    {
        // The block ends the life of the streams, the writers and the header log before the
        // multiplexer takes the two elementary files by name.
        IFileStream in(track.file.c_str());
        if (!in.isOpen()) {
            logs << "dvdcreate-multiplexFile: cannot open \"" << track.file << "\"" << logerror;
            r.failed = true;
            return r;
        }
        std::ofstream headerLog("demux.log", std::ios::out | std::ios::trunc);
        FileWriter video(videoName.c_str(), true);
        FileWriter audio(audioName.c_str(), true);
        if (!video.isOpen() || !audio.isOpen()) {
            logs << "dvdcreate-multiplexFile: cannot create \"" << videoName << "\" or \"" << audioName << "\""
                 << logerror;
            r.failed = true;
            return r;
        }
        ReadAheadBuffer buffer(&in, ReadAheadBuffer::kDefaultCapacity);
        DemuxOutput videoOut(0xE0, &video);
        DemuxOutput audioOut(0xC0, &audio);
        const std::vector<DemuxOutput*> outputs = {&videoOut, &audioOut};
        // The header log is optional: when demux.log cannot be created, a null log is passed and
        // the demultiplexing goes on.
        result = demuxProgramStream(in, buffer, outputs, headerLog.is_open() ? &headerLog : nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, log);
        if (result == DEMUX_OK && (!video.good() || !audio.good()))
            result = DEMUX_WRITE_ERROR;
        video.close();
        audio.close();
        in.close();
    }
    if (result != DEMUX_OK) {
        logs << "dvdcreate-multiplexFile: demultiplexing \"" << track.file << "\" failed" << logerror;
        r.failed = true;
        return r;
    }
    MuxConfig config;
    config.output = output;
    config.inputs.emplace_back(MUX_VIDEO, videoName, kDvdStartPts, 0);
    config.inputs.emplace_back(MUX_MPEG_AUDIO, audioName, kDvdStartPts);
    return runMux(config, log, progress, step);
}

// Type 2: the video elementary stream with its audio streams and sub-pictures.
MuxOutcome multiplexElementaryStreams(const DvdTrack& track, const std::string& output, DvdLogFn log,
                                      DvdProgressFn progress, DvdStepFn step)
{
    // Only the stream that has to start later is moved, so no start time falls below kDvdStartPts.
    // A delay of -900 leaves the video at 20145 and puts the audio at 21045, which is 10 ms later
    // on the 90 kHz clock; sub-pictures are not shifted.
    const int videoOffset = track.delay > 0 ? track.delay : 0;
    const int audioOffset = track.delay < 0 ? -track.delay : 0;
    MuxConfig config;
    config.output = output;
    config.inputs.emplace_back(MUX_VIDEO, track.file, kDvdStartPts + videoOffset, track.extra, track.file + ".timing");
    for (const DvdStream& s : track.streams) {
        int type = 0;
        switch (s.type) {
        case 1:
            type = MUX_MPEG_AUDIO;
            break;
        case 2:
            type = MUX_LPCM;
            break;
        case 3:
            type = MUX_AC3;
            break;
        default: {
            // DTS and SDDS are not multiplexed: a title never goes without
            // the audio it was given.
            LogCallback logs(log);
            logs << "dvdcreate-multiplexFile: the audio \"" << s.file << "\" of type " << s.type
                 << " cannot be multiplexed" << logerror;
            MuxOutcome refused;
            refused.failed = true;
            return refused;
        }
        }
        config.inputs.emplace_back(type, s.file, kDvdStartPts + audioOffset, 0, s.file + ".timing");
    }
    for (const DvdSubpicture& sp : track.subpictures)
        config.inputs.emplace_back(MUX_SUBPICTURE, sp.file, kDvdStartPts, 0, sp.file + ".timing");
    return runMux(config, log, progress, step);
}

MuxOutcome multiplexTrack(const DvdTrack& track, const std::string& output, DvdLogFn log, DvdProgressFn progress,
                          DvdStepFn step)
{
    debugLog("dvdcreate-multiplexFile");
    LogCallback logs(log);
    if (track.type == 4)
        return copyVob(track, output, logs);
    if (track.type == 3)
        return remuxProgramStream(track, output, log, progress, step, logs);
    // Any type other than 3 and 4 is treated as an elementary stream.
    return multiplexElementaryStreams(track, output, log, progress, step);
}

// The menu's sub-picture unit: painted from the buttons, or from the first
// sub-picture record's bitmap or PGM file. 0 when there is none.
int encodeMenuSubpicture(const DvdAuthorParams& params, const DvdTrack& menu, u8* unit, LogCallback& logs)
{
    // The buttons are used only when the menu has no sub-picture record at all. Otherwise the
    // first record decides, its bitmap going before its file; a record with neither gives 0.
    if (menu.subpictures.empty())
        return createspu(unit, kSpuBufferSize, menu.buttons, params.menuWidth, params.menuHeight, &logs);
    const DvdSubpicture& sp = menu.subpictures.front();
    if (sp.bitmap && sp.width && sp.height)
        return spuencode(unit, kSpuBufferSize, sp.bitmap, sp.width, sp.height, 0, 0, &logs);
    if (!sp.file.empty())
        return readspu(unit, kSpuBufferSize, sp.file, &logs);
    return 0;
}

// Reports a multiplex that did not complete; true when the disc cannot go on.
bool muxFailed(const MuxOutcome& r, const std::string& name, LogCallback& logs)
{
    if (r.stopped) {
        logs << "multiplexing of \"" << name << "\" was stopped." << logerror;
        return true;
    }
    // A run without packs counts as a failure even when the multiplexer did not report one.
    if (r.failed || r.packs <= 0) {
        logs << "multiplexing of \"" << name << "\" failed." << logerror;
        return true;
    }
    return false;
}

}  // namespace

int dvdcreate_multiplexFile(const DvdTrack* track, std::string output, DvdLogFn log, DvdProgressFn progress,
                            DvdStepFn step)
{
    if (!track)
        return 0;
    const MuxOutcome r = multiplexTrack(*track, output, log, progress, step);
    // A run that was stopped but did not fail returns its packs, so the result alone does not tell
    // a stop from a complete run.
    return r.failed ? 0 : r.packs;
}

int dvdcreate_multiplexFiles(const DvdAuthorParams* params, DvdVobList* vobs)
{
    debugLog("dvdcreate-multiplexFiles");
    if (!params || !vobs)
        return 1;
    LogCallback logs(params->log);

    if (!params->titleTracks.empty()) {
        // Only the first title and its first audio stream are compared, by exact name.
        const DvdTrack& first = params->titleTracks.front();
        if (!first.streams.empty() && first.file == first.streams.front().file) {
            logs << "Config error. Video and Audio Files are equal." << logerror;
            return 1;
        }
    }
    const std::string& work = params->workFolder;
    // makeDir() may fail because the folder is already there, so its failure only counts when no
    // such directory exists.
    if (work.empty() || (makeDir(work) != 0 && !isDirectory(work))) {
        logs << "The work folder \"" << work << "\" cannot be created." << logerror;
        return 1;
    }
    // The video files of menus and titles are looked up first, so that a missing one is reported
    // before any multiplex runs. Audio and sub-picture files are not looked up here.
    for (const DvdTrack& t : params->menuTracks) {
        if (!fileOrFolderExists(t.file)) {
            logs << "Menu File \"" << t.file << "\" was not found." << logerror;
            return 1;
        }
    }
    for (const DvdTrack& t : params->titleTracks) {
        if (!fileOrFolderExists(t.file)) {
            logs << "Video File \"" << t.file << "\" was not found." << logerror;
            return 1;
        }
    }

    logs << "multiplexing video_ts.vob." << logdebug;
    vobs->vmgMenuVob = work + "/video_ts.vob";
    {
        MuxConfig config;
        config.output = vobs->vmgMenuVob;
        // The still comes from memory: the name stays empty, and data and size describe the
        // picture. It is written for every disc, with or without menus.
        MuxInput still(MUX_VIDEO, std::string(), kDvdStartPts, 0);
        still.data = blackStill();
        still.size = kBlackStillSize;
        config.inputs.push_back(still);
        if (muxFailed(runMux(config, params->log, params->progress, params->step), config.output, logs))
            return 1;
    }

    if (!params->menuTracks.empty()) {
        logs << "creating menu" << loginfo;
        // One buffer serves all menus. The multiplexer input points into it, so it has to outlive
        // runMux(); the next menu may overwrite it because runMux() has returned by then.
        std::vector<u8> unit(kSpuBufferSize, 0);
        for (size_t i = 0; i < params->menuTracks.size(); ++i) {
            const DvdTrack& menu = params->menuTracks[i];
            logs << "encoding subpicture" << logdebug;
            const int unitSize = encodeMenuSubpicture(*params, menu, unit.data(), logs);
            MuxConfig config;
            config.inputs.emplace_back(MUX_VIDEO, menu.file, kDvdStartPts, 0);
            MuxInput spu(MUX_SUBPICTURE, std::string(), kDvdMenuSpuPts, 0);
            spu.data = unit.data();
            spu.size = unitSize;
            config.inputs.push_back(spu);
            logs << "multiplexing menu" << logdebug;
            if (!menu.streams.empty()) {
                const DvdStream& s = menu.streams.front();
                config.inputs.emplace_back(s.type == 1 ? MUX_MPEG_AUDIO : MUX_LPCM, s.file, kDvdStartPts);
            }
            config.output = work + "/menu" + std::to_string(i) + ".vob";
            // The name is listed before the multiplex runs, so after a failure the list also holds
            // the VOB that failed.
            vobs->menuVobs.push_back(config.output);
            logs << config.output << logdebug;
            if (muxFailed(runMux(config, params->log, params->progress, params->step), config.output, logs))
                return 1;
        }
    }

    if (!params->titleTracks.empty())
        logs.send(dvdcl::info, "creating movie");
    // The number in the name is the title's index, not a running count: of three titles with a
    // type 3 one at index 1, the files are track0.vob and track2.vob. Each title adds one name, in
    // order, so list position and title index match if the list was empty on entry.
    for (size_t j = 0; j < params->titleTracks.size(); ++j) {
        const DvdTrack& title = params->titleTracks[j];
        if (title.type == 3) {
            vobs->titleVobs.push_back(title.file);
            continue;
        }
        const std::string name = work + "/track" + std::to_string(j) + ".vob";
        vobs->titleVobs.push_back(name);
        logs << name << logdebug;
        if (muxFailed(multiplexTrack(title, name, params->log, params->progress, params->step), name, logs))
            return 1;
    }
    return 0;
}

int checkInputFile(const DvdTrack* track, DvdLogFn log)
{
    if (!track)
        return 0;
    LogCallback logs(log);
    if (!fileOrFolderExists(track->file)) {
        logs << "File \"" << track->file << "\" does not exist." << logwarning;
    } else {
        // A short or unreadable file gives fewer bytes than kProbeSize, so the probe is told the
        // real count.
        const std::vector<u8> head = readHead(track->file);
        if (!isSequenceHeader(head.data(), int(head.size())))
            logs << "File \"" << track->file << "\" is not a m2v file." << logwarning;
    }
    for (const DvdStream& s : track->streams) {
        if (!fileOrFolderExists(s.file)) {
            logs << "File \"" << s.file << "\" does not exist." << logwarning;
            continue;
        }
        const std::vector<u8> head = readHead(s.file);
        switch (s.type) {
        case 1:
            if (!isMpegAudioFrame(head.data(), int(head.size())))
                logs << "File \"" << s.file << "\" is not a mpa file." << logwarning;
            break;
        case 3:
            if (!isAc3Frame(head.data(), int(head.size())))
                logs << "File \"" << s.file << "\" is not a ac3 file." << logwarning;
            break;
        case 4:
            logs << "DTS unsupported" << logwarning;
            break;
        case 5:
            logs << "SDDS unsupported" << logwarning;
            break;
        // LPCM (type 2) and unknown types get no content check.
        default:
            break;
        }
    }
    return 0;
}

int checkOutputFile(const DvdAuthorParams* params)
{
    if (!params)
        return 0;
    LogCallback logs(params->log);
    if (fileOrFolderExists(params->dvdFolder))
        logs << "A file named \"" << params->dvdFolder << "\" exists." << logwarning;
    // The test is reversed here: the output folder and the image draw a warning when they exist,
    // the work folder when it does not. dvdcreate_multiplexFiles() tries to create a missing work
    // folder itself.
    if (!isDirectory(params->workFolder))
        logs << "tmdir \"" << params->workFolder << "\" does not exists" << logwarning;
    if (fileOrFolderExists(params->imageFile))
        logs << "A file named \"" << params->imageFile << "\" exists." << logwarning;
    for (const DvdTrack& t : params->menuTracks)
        checkInputFile(&t, params->log);
    for (const DvdTrack& t : params->titleTracks)
        checkInputFile(&t, params->log);
    return 0;
}
