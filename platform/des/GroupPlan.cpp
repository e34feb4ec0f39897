/*
 * Reads one timeline group into a plan of tracks and clips, opens a reader for each clip it keeps,
 * and answers time lookups on the result. Build must come first: it sets the type, the rate and
 * the tracks that the other functions use. CompleteGroupType then fills in an uncompressed type, a
 * step the engine leaves out for a smart plan. ClipAt and NextClipAfter return pointers into the
 * tracks, so these must not change while a result is in use.
 */
#include "GroupPlan.h"

#include <algorithm>

REFERENCE_TIME ClipPlan::MediaAt(REFERENCE_TIME t) const
{
    // A straight line from the timeline range to the media range. A clip at 10 s to 20 s showing
    // media 0 s to 5 s has rate 0.5, so t = 14 s gives 2 s. t is not clamped to the clip.
    const REFERENCE_TIME len = stop - start;
    if (len <= 0)
        return mediaStart;
    const double rate = static_cast<double>(mediaStop - mediaStart) / static_cast<double>(len);
    return mediaStart + static_cast<REFERENCE_TIME>(static_cast<double>(t - start) * rate + 0.5);
}

double ClipPlan::Speed() const
{
    // An empty or reversed media range counts as normal speed here, while in MediaAt an empty one
    // has rate 0 and holds the picture at mediaStart.
    const REFERENCE_TIME len = stop - start;
    if (len <= 0 || mediaStop <= mediaStart)
        return 1.0;
    return static_cast<double>(mediaStop - mediaStart) / static_cast<double>(len);
}

namespace {
std::string Narrow(const std::wstring& s)
{
    // For error texts only: characters outside ASCII become '?', while the file itself is opened
    // by its wide name.
    std::string out;
    for (wchar_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}
}  // namespace

bool GroupPlan::Build(TimelineNode* group, REFERENCE_TIME timelineDuration, bool smartEngine, std::string& error)
{
    type = CMediaType(group->GroupType());
    video = type.majortype == MEDIATYPE_Video;
    // All three conditions must hold, so an audio group in a smart engine is still decoded. The
    // test also guards the dereference of the recompress type below.
    smart = smartEngine && video && group->RecompressType();
    if (smart)
        type = CMediaType(*group->RecompressType());
    fps = group->OutputFps();
    duration = timelineDuration;
    std::vector<TimelineNode*> nodes;
    group->CollectTracks(nodes);
    for (TimelineNode* track : nodes) {
        BOOL muted = FALSE;
        static_cast<IAMTimelineObj*>(track)->GetMuted(&muted);
        std::vector<ClipPlan> clips;
        for (TimelineNode* s : track->SortedSources()) {
            BOOL m = FALSE;
            static_cast<IAMTimelineObj*>(s)->GetMuted(&m);
            // Skipped before any file is opened, so a missing file behind a muted or empty source
            // does not fail the group.
            if (m || s->Stop() <= s->Start())
                continue;
            ClipPlan c;
            c.start = s->Start();
            c.stop = s->Stop();
            c.mediaStart = s->MediaStart();
            c.mediaStop = s->MediaStop();
            c.file = s->MediaName();
            c.stretchMode = s->StretchMode();
            if (smart) {
                c.packets.reset(new PacketReader);
                if (!c.packets->Open(c.file, type)) {
                    error = "\"" + Narrow(c.file) + "\": " + c.packets->Error();
                    // The plan is left half filled here; the engine discards it on false.
                    return false;
                }
            } else {
                c.reader.reset(new ClipReader);
                if (!c.reader->Open(c.file, video ? ClipReader::Video : ClipReader::Audio)) {
                    error = "\"" + Narrow(c.file) + "\": " + c.reader->Error();
                    return false;
                }
            }
            clips.push_back(std::move(c));
        }
        if (!muted)
            tracks.push_back(std::move(clips));
    }
    return true;
}

ClipPlan* GroupPlan::ClipAt(REFERENCE_TIME t)
{
    // Later tracks win, hence the reverse walk. The stop time is exclusive: with clips 0 to 5 and
    // 5 to 8 on one track, t = 5 finds the second.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        for (ClipPlan& c : *it)
            if (c.start <= t && t < c.stop)
                return &c;
    return nullptr;
}

const ClipPlan* GroupPlan::NextClipAfter(REFERENCE_TIME t) const
{
    const ClipPlan* best = nullptr;
    // Every track is searched regardless of priority, and a clip starting exactly at t does not
    // count.
    for (const auto& track : tracks)
        for (const ClipPlan& c : track)
            if (c.start > t && (!best || c.start < best->start))
                best = &c;
    return best;
}

// A group without a complete type gets the usual defaults: RGB24 320 x 240
// video, 16-bit stereo PCM at 44.1 kHz.
void CompleteGroupType(GroupPlan& plan)
{
    CMediaType& mt = plan.type;
    // The size check guarantees that the cast further down has a whole header to work on.
    if (plan.video && (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER))) {
        VIDEOINFOHEADER vih = {};
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 320;
        vih.bmiHeader.biHeight = 240;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = BI_RGB;
        mt.SetFormatType(&FORMAT_VideoInfo);
        mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
        mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    }
    // WAVEFORMAT is enough as the minimum, since nBlockAlign, the one field read below, is its
    // last member.
    if (!plan.video && (mt.formattype != FORMAT_WaveFormatEx || mt.cbFormat < sizeof(WAVEFORMAT))) {
        // Two channels of 2 bytes make 4 bytes per sample frame, and 44100 * 4 = 176400 bytes per
        // second.
        WAVEFORMATEX wf = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
        mt.SetFormatType(&FORMAT_WaveFormatEx);
        mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
        mt.SetSubtype(&MEDIASUBTYPE_PCM);
    }
    if (plan.video) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
        // For 320 x 240 at 24 bits a row is 960 bytes, so the picture and the sample size are
        // 230400.
        vih->bmiHeader.biSizeImage = ImageSize(vih->bmiHeader);
        // In 100 ns units, rounded: 25 fps gives 400000. A rate of 0 or less keeps the frame time
        // the type already has.
        if (plan.fps > 0)
            vih->AvgTimePerFrame = static_cast<REFERENCE_TIME>(10000000.0 / plan.fps + 0.5);
        mt.SetSampleSize(vih->bmiHeader.biSizeImage);
        mt.SetTemporalCompression(FALSE);
    } else {
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
        mt.SetSampleSize(wf->nBlockAlign);
    }
}
