// The two remultiplexing runs and the mux-rate probe.
#include "snipwise/Remultiplexer.h"

#include "snipwise/AudioFrameHeader.h"
#include "snipwise/HugeFile.h"
#include "snipwise/MpegEditor.h"
#include "snipwise/MpegProbe.h"
#include "snipwise/SequenceHeader.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemStream.h"
#include "snipwise/VideoStream.h"
#include "CutState.h"
#include "Multiplexer.h"
#include "DebugTrace.h"

#include <windows.h>

#include <string>
#include <vector>

namespace qorv {

namespace {

// While this is null, remultiplexFile falls back to the message box in askUser.
CompatibilityQuestion g_question = nullptr;

bool askUser(const char* title, const char* text)
{
    return MessageBoxA(nullptr, text, title, MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND) == IDYES;
}

// The intermediate files of a run, in a temporary folder; removed when the
// run ends, however it ends.
class Intermediates {
public:
    Intermediates(const char* folder, bool unique)
    {
        std::string dir;
        if (folder && *folder) {
            dir = folder;
        } else {
            char temp[MAX_PATH];
            // GetTempPathA returns 0 on failure and the size it needs when the buffer is too
            // small, so both ends are checked before temp is used. Otherwise the current folder
            // serves.
            const DWORD n = GetTempPathA(sizeof temp, temp);
            dir = n > 0 && n < sizeof temp ? temp : ".";
        }
        if (!dir.empty() && dir.back() != '\\' && dir.back() != '/')
            dir += '/';
        // In the system's folder the names carry the process id, so that two
        // processes do not meet.
        if (unique)
            dir += "sw" + std::to_string(GetCurrentProcessId()) + "_";
        video = dir + "videoes.m2v";
        audio = dir + "audioes.mpa";
        videoSide = dir + "videoes.vdf";
        audioSide = dir + "audioes.adf";
    }
    ~Intermediates()
    {
        // DeleteFileA merely fails for a name that was not created, so a run that made two of the
        // four files can end here as well.
        for (const std::string* p : {&video, &audio, &videoSide, &audioSide})
            DeleteFileA(p->c_str());
    }
    std::string video, audio, videoSide, audioSide;
};

// Multiplexes the two streams into output: 0; -2 when a file cannot be
// opened; -3 when, in mode 2, the streams' rates cannot be measured, or
// when neither stream held anything to multiplex (then no output is left).
int multiplex(const Intermediates& files, const char* output, int mode, MuxSettings settings)
{
    // qorvGetMuxrate does not write the two rates when it fails, so these zeros are what the trace
    // shows then.
    int videoRate = 0, audioRate = 0;
    const int sum = qorvGetMuxrate(files.video.c_str(), files.audio.c_str(), &videoRate, &audioRate);
    DbgLog((LOG_TRACE, 1, "Muxing with muxrate (V/A/S) %d/%d/%d", videoRate, audioRate, sum));
    // The sum becomes the mux rate in SVCD mode, so that mode cannot go on without it; the other
    // mode uses a fixed rate. The test comes before the output is created, which leaves nothing to
    // clean up.
    if (mode == REMUX_SVCD && sum <= 0) {
        DbgLog((LOG_ERROR, 1, "remultiplex: the streams' rates cannot be measured (%d)", sum));
        return -3;
    }
    hugefile video, audio, out;
    if (!out.open(output, hugefile::ModeCreate)) {
        DbgLog((LOG_ERROR, 1, "remultiplex: cannot create %s", output));
        return -2;
    }
    if (!video.open(files.video.c_str(), hugefile::ModeRead) || !audio.open(files.audio.c_str(), hugefile::ModeRead)) {
        // The output is closed first because Windows as a rule refuses to delete a file that is
        // still open.
        out.close();
        DeleteFileA(output);
        return -2;
    }
    settings.mpegVersion = mode == REMUX_SVCD ? 2 : 1;
    // Video at 2000000 and audio at 224000 give 2224000. The sum is above zero here in SVCD mode,
    // so the cast keeps its value.
    settings.muxRate = mode == REMUX_SVCD ? (unsigned)sum : 1411200;
    settings.packSize = 2324;
    out.setWriteBehind(true);
    Multiplexer mux(&video, &audio, &out, settings);
    if (mux.run() == 0) {
        // An input without video or audio would leave an empty stream (or a
        // bare end code) behind as if it had been remultiplexed.
        DbgLog((LOG_ERROR, 1, "remultiplex: no video or audio to multiplex"));
        out.close();
        DeleteFileA(output);
        return -3;
    }
    // With write-behind on, a failed write may not show before the flush, so success is reported
    // after it and a damaged output is removed.
    if (!out.flush()) {
        DbgLog((LOG_ERROR, 1, "remultiplex: writing %s failed", output));
        out.close();
        DeleteFileA(output);
        return -2;
    }
    return 0;
}

}  // namespace

void setCompatibilityQuestion(CompatibilityQuestion question)
{
    g_question = question;
}

int remultiplexDestination(VexaEdit* editor, const char* output, int mode)
{
    if (!editor || !output)
        return -1;
    hugefile* input = editor->destinationFile(0);
    if (!input || !input->isOpen())
        return -1;
    // Held for the whole run, since the pack alignment and the copy buffer in StreamState are
    // shared by the whole process.
    StreamState::Lock lock;
    // Declared ahead of the handles below, so it is destroyed after them and its deletes come
    // last.
    Intermediates files(nullptr, true);
    MuxSettings settings;
    {
        // The editor's own handle reads the destination again (it holds it
        // open for reading and writing).
        hugefile video, audio;
        if (!video.open(files.video.c_str(), hugefile::ModeCreate) ||
            !audio.open(files.audio.c_str(), hugefile::ModeCreate))
            return -2;
        video.setWriteBehind(true);
        audio.setWriteBehind(true);
        // The editor may have left its handle at some other position; it is rewound before use and
        // again after the demultiplexing.
        input->seek(0);
        SystemStream stream(input);
        const int analysed = stream.analyse();
        if (analysed != 0)
            DbgLog((LOG_ERROR, 1, "Analyse Error: %d", analysed));
        // A failed analysis is logged and the run goes on. analyse then returns with the file
        // somewhere in the middle, and without this rewind the demultiplexer would miss the
        // beginning.
        stream.reset();
        stream.demuxAudioVideo(&audio, &video, nullptr);
        // The time stamps are copied out because multiplex needs them after stream has gone out of
        // scope.
        settings.firstVideoPTS = *stream.firstVideoPTS();
        settings.firstAudioPTS = *stream.firstAudioPTS();
        input->seek(0);
    }
    return multiplex(files, output, mode, settings);
}

int remultiplexFile(ProgressCallback callback, const char* input, const char* output, const char* temporaryFolder,
                    int mode)
{
    if (!input || !output)
        return -2;
    StreamState::Lock lock;
    hugefile in;
    if (!in.open(input, hugefile::ModeRead)) {
        DbgLog((LOG_ERROR, 1, "remultiplex: cannot open %s", input));
        return -2;
    }
    // The names carry the process id exactly when the caller gave no folder; in a caller's folder
    // they stay plain.
    Intermediates files(temporaryFolder, !(temporaryFolder && *temporaryFolder));
    MuxSettings settings;
    {
        hugefile video, audio, videoSide, audioSide;
        if (!video.open(files.video.c_str(), hugefile::ModeCreate) ||
            !audio.open(files.audio.c_str(), hugefile::ModeCreate) ||
            !videoSide.open(files.videoSide.c_str(), hugefile::ModeCreate) ||
            !audioSide.open(files.audioSide.c_str(), hugefile::ModeCreate))
            return -2;
        for (hugefile* f : {&video, &audio, &videoSide, &audioSide})
            f->setWriteBehind(true);
        SystemStream stream(&in);
        const int analysed = stream.analyse();
        if (analysed != 0)
            DbgLog((LOG_ERROR, 1, "Analyse Error: %d", analysed));
        stream.reset();
        const bool svcd = mode == REMUX_SVCD;
        // If analyse failed before it stored a sequence header, the picture width is still 0, both
        // tests say no, and the user is asked.
        if (!(svcd ? stream.isSVCD() : stream.isVCD())) {
            const char* text = svcd ? "Source is not SVCD compatible - output file might not be SVCD compliant. "
                                      "Continue anyway?"
                                    : "Source is not VCD compatible - output file might not be VCD compliant. "
                                      "Continue anyway?";
            const bool goOn = g_question ? g_question("Warning.", text) : askUser("Warning.", text);
            // A refusal returns 4 for SVCD and 3 otherwise. The files created so far are removed
            // by the destructor of files.
            if (!goOn)
                return svcd ? 4 : 3;
        }
        // The same callback serves here and again in the multiplexer, by way of settings.
        stream.demux(&audio, &video, &videoSide, &audioSide, callback);
        settings.firstVideoPTS = *stream.firstVideoPTS();
        settings.firstAudioPTS = *stream.firstAudioPTS();
    }
    settings.secondRun = true;
    settings.videoSidePath = files.videoSide;
    settings.audioSidePath = files.audioSide;
    settings.callback = callback;
    return multiplex(files, output, mode, settings);
}

}  // namespace qorv

int qorvGetMuxrate(const char* videoPath, const char* audioPath, int* videoRate, int* audioRate)
{
    // Rates are in bits per second, and a file that cannot be opened counts as 0. A result of -1
    // stands for unusable video and -2 for unusable audio.
    int v = 0, a = 0;
    hugefile video, audio;
    const bool haveVideo = video.open(videoPath, hugefile::ModeRead);
    const bool haveAudio = audio.open(audioPath, hugefile::ModeRead);
    if (haveVideo) {
        qorv::VideoStream stream(&video);
        unsigned code;
        // The condition does the work: it reads on until the sequence header code and leaves the
        // file on the first field byte, where header.read expects it.
        while ((code = stream.nextStartCode()) != qorv::MPEG_SEQUENCE_HEADER_CODE && code != qorv::MPEG_NO_START_CODE) {
        }
        qorv::SequenceHeader header;
        // A negative result means fewer than eight bytes were left. A header that is complete but
        // fails its checks gives 0, and its rate is still used.
        if (code == qorv::MPEG_NO_START_CODE || header.read(&video) < 0)
            return -1;
        v = header.getBitRate();
    }
    if (haveAudio) {
        const bool ac3 = qorvIsAC3(audioPath) == 1;
        // The sync search is confined to the first 65536 bytes, or to the whole file when it is
        // shorter.
        const __int64 end = audio.size() < 65536 ? audio.size() : 65536;
        const __int64 sync = qorv::cut::findAudioSync(&audio, 0, end, ac3);
        unsigned char h[5] = {0, 0, 0, 0, 0};
        if (sync < 0)
            return -2;
        audio.seek(sync);
        // An MPEG audio header is complete in four bytes, whereas AC-3 keeps its frame size code
        // in the fifth.
        if (audio.read(h, 5) < (ac3 ? 5 : 4))
            return -2;
        if (ac3) {
            a = qorv::ac3BitrateIndexes[(h[4] & 0x3F) / 2] * 1000;
        } else {
            qorv::AudioFrameHeader header;
            header.setData(h);
            a = header.bitrate();
        }
    }
    if (videoRate)
        *videoRate = v;
    if (audioRate)
        *audioRate = a;
    return v + a;
}
