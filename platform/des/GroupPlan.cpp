#include "GroupPlan.h"

#include <algorithm>

REFERENCE_TIME ClipPlan::MediaAt(REFERENCE_TIME t) const
{
    const REFERENCE_TIME len = stop - start;
    if (len <= 0)
        return mediaStart;
    const double rate = static_cast<double>(mediaStop - mediaStart) / static_cast<double>(len);
    return mediaStart + static_cast<REFERENCE_TIME>(static_cast<double>(t - start) * rate + 0.5);
}

double ClipPlan::Speed() const
{
    const REFERENCE_TIME len = stop - start;
    if (len <= 0 || mediaStop <= mediaStart)
        return 1.0;
    return static_cast<double>(mediaStop - mediaStart) / static_cast<double>(len);
}

namespace {
std::string Narrow(const std::wstring& s)
{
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
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        for (ClipPlan& c : *it)
            if (c.start <= t && t < c.stop)
                return &c;
    return nullptr;
}

const ClipPlan* GroupPlan::NextClipAfter(REFERENCE_TIME t) const
{
    const ClipPlan* best = nullptr;
    for (const auto& track : tracks)
        for (const ClipPlan& c : track)
            if (c.start > t && (!best || c.start < best->start))
                best = &c;
    return best;
}
