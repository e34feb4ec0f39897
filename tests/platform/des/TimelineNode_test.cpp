// The stand-in timeline's nodes driven directly: track ordering and how
// ZeroBetween empties a range without moving anything.
#include <gtest/gtest.h>

#include "Timeline.h"

#include <vector>

namespace {

// Builds timeline nodes through their COM interfaces and checks what a track, a group and the
// timeline report back. The track tests work on plain Clip lists: the fixture turns each Clip into
// a source node on a track and later reads the track back into the same form. The group test nests
// source, track and group by hand and asks the timeline for its duration and group count. Times
// are in units of 100 ns, so this constant is one second.
const REFERENCE_TIME S = 10000000;

// The first pair is the place on the timeline, the second the part of the media played there. The
// two lengths may differ, and their ratio is the playing speed.
struct Clip {
    REFERENCE_TIME start, stop, mediaStart, mediaStop;
};

bool operator==(const Clip& a, const Clip& b)
{
    return a.start == b.start && a.stop == b.stop && a.mediaStart == b.mediaStart && a.mediaStop == b.mediaStop;
}

// gtest uses this operator to print clips when two lists differ.
std::ostream& operator<<(std::ostream& o, const Clip& c)
{
    return o << "[" << c.start << "," << c.stop << " media " << c.mediaStart << "," << c.mediaStop << "]";
}

struct TrackFixture {
    Timeline* timeline = new Timeline(nullptr);
    IAMTimelineObj* trackNode = nullptr;
    IAMTimelineTrack* track = nullptr;

    TrackFixture()
    {
        // The fixture takes its own reference here and gives it back last in the destructor, after
        // the nodes made from this timeline.
        timeline->NonDelegatingAddRef();
        timeline->CreateEmptyNode(&trackNode, TIMELINE_MAJOR_TYPE_TRACK);
        trackNode->QueryInterface(IID_IAMTimelineTrack, reinterpret_cast<void**>(&track));
    }
    ~TrackFixture()
    {
        track->Release();
        trackNode->Release();
        timeline->NonDelegatingRelease();
    }
    void Add(const Clip& c)
    {
        IAMTimelineObj* node = nullptr;
        // A failed ASSERT leaves only Add, not the calling test, which then fails on its clip list
        // too.
        ASSERT_EQ(timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_SOURCE), S_OK);
        // The times are set before SrcAdd, so the node is complete when the track takes it.
        node->SetStartStop(c.start, c.stop);
        IAMTimelineSrc* src = nullptr;
        node->QueryInterface(IID_IAMTimelineSrc, reinterpret_cast<void**>(&src));
        src->SetMediaTimes(c.mediaStart, c.mediaStop);
        src->Release();
        ASSERT_EQ(track->SrcAdd(node), S_OK);
        // Only the local reference goes; the track has to hold its own, since Clips reads the node
        // later.
        node->Release();
    }
    std::vector<Clip> Clips()
    {
        std::vector<Clip> out;
        REFERENCE_TIME at = 0;
        IAMTimelineObj* node = nullptr;
        // The time is both input and output: each call starts the search from it and moves it on,
        // and any result but S_OK ends the loop.
        while (track->GetNextSrc(&node, &at) == S_OK) {
            Clip c{};
            node->GetStartStop(&c.start, &c.stop);
            IAMTimelineSrc* src = nullptr;
            node->QueryInterface(IID_IAMTimelineSrc, reinterpret_cast<void**>(&src));
            src->GetMediaTimes(&c.mediaStart, &c.mediaStop);
            src->Release();
            node->Release();
            out.push_back(c);
        }
        return out;
    }
};

TEST(TimelineTrack, SourcesComeBackInStartOrder)
{
    TrackFixture f;
    // Added as 6, 0 and 2 s, so insertion order and start order differ.
    f.Add({6 * S, 9 * S, 0, 3 * S});
    f.Add({0, 2 * S, 0, 2 * S});
    f.Add({2 * S, 6 * S, 0, 4 * S});
    LONG count = 0;
    f.track->GetSourcesCount(&count);
    EXPECT_EQ(count, 3);
    std::vector<Clip> want = {{0, 2 * S, 0, 2 * S}, {2 * S, 6 * S, 0, 4 * S}, {6 * S, 9 * S, 0, 3 * S}};
    EXPECT_EQ(f.Clips(), want);

    // The node types answer only their own interfaces.
    IAMTimelineObj* node = nullptr;
    f.timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_SOURCE);
    void* p = nullptr;
    EXPECT_EQ(node->QueryInterface(IID_IAMTimelineTrack, &p), E_NOINTERFACE);
    // A track accepts only sources, so another track is refused as an argument.
    EXPECT_EQ(f.track->SrcAdd(f.trackNode), E_INVALIDARG);
    node->Release();
}

struct ZeroCase {
    const char* what;
    REFERENCE_TIME from, to;
    std::vector<Clip> after;
};

TEST(TimelineTrack, ZeroBetweenEmptiesTheRangeAndMovesNothing)
{
    // Sources at 0-4 s (media 10-18 s: twice as fast), 4-6 s and 8-10 s.
    const std::vector<Clip> before = {{0, 4 * S, 10 * S, 18 * S}, {4 * S, 6 * S, 0, 2 * S}, {8 * S, 10 * S, 0, 2 * S}};
    // The first source plays 8 s of media in 4 s, so cuts move its media times at double rate.
    // Emptying 3-7 s keeps 0-3 s with media 10 + 3 x 2 = 16 s as its stop. Emptying 1-2 s leaves
    // 0-1 s with media 10-12 s and 2-4 s with media 14-18 s. The source at 8-10 s runs at normal
    // speed, so cutting it up to 9 s moves its media start to 1 s.
    const ZeroCase cases[] = {
        {"a source inside goes", 4 * S, 6 * S, {before[0], before[2]}},
        {"wider than a source", 3 * S, 7 * S, {{0, 3 * S, 10 * S, 16 * S}, before[2]}},
        {"one spanning it becomes two",
         1 * S,
         2 * S,
         {{0, S, 10 * S, 12 * S}, {2 * S, 4 * S, 14 * S, 18 * S}, before[1], before[2]}},
        {"over the start edge", 9 * S, 12 * S, {before[0], before[1], {8 * S, 9 * S, 0, S}}},
        {"over the stop edge", 7 * S, 9 * S, {before[0], before[1], {9 * S, 10 * S, S, 2 * S}}},
        {"in a gap", 6 * S, 8 * S, before},
        {"after everything", 20 * S, 30 * S, before},
        {"empty range", 2 * S, 2 * S, before},
    };
    for (const ZeroCase& c : cases) {
        // ZeroBetween changes the track, so each case starts from a fresh one.
        TrackFixture f;
        for (const Clip& clip : before)
            f.Add(clip);
        EXPECT_EQ(f.track->ZeroBetween(c.from, c.to), S_OK) << c.what;
        EXPECT_EQ(f.Clips(), c.after) << c.what;
    }
    TrackFixture f;
    // A range that runs backwards is an error, unlike the empty one above, which succeeds and
    // changes nothing.
    EXPECT_EQ(f.track->ZeroBetween(5 * S, 4 * S), E_INVALIDARG);
}

TEST(TimelineGroup, CountsItsTracksAndTheTimelineItsDuration)
{
    Timeline* timeline = new Timeline(nullptr);
    timeline->NonDelegatingAddRef();
    IAMTimelineObj* group = nullptr;
    timeline->CreateEmptyNode(&group, TIMELINE_MAJOR_TYPE_GROUP);
    IAMTimelineComp* comp = nullptr;
    ASSERT_EQ(group->QueryInterface(IID_IAMTimelineComp, reinterpret_cast<void**>(&comp)), S_OK);
    IAMTimelineObj* tracks[2] = {};
    for (IAMTimelineObj*& t : tracks) {
        timeline->CreateEmptyNode(&t, TIMELINE_MAJOR_TYPE_TRACK);
        // Both go in at position 0, so the second pushes the first back and the order becomes
        // tracks[1], tracks[0].
        EXPECT_EQ(comp->VTrackInsBefore(t, 0), S_OK);
    }
    EXPECT_EQ(comp->VTrackInsBefore(tracks[0], 0), E_INVALIDARG);  // already in
    LONG n = 0, withComps = 0;
    comp->GetCountOfType(&n, &withComps, TIMELINE_MAJOR_TYPE_TRACK);
    EXPECT_EQ(n, 2);
    IAMTimelineObj* first = nullptr;
    comp->GetRecursiveLayerOfType(&first, 0, TIMELINE_MAJOR_TYPE_TRACK);
    EXPECT_EQ(first, tracks[1]);  // inserted before the other
    first->Release();

    IAMTimelineObj* source = nullptr;
    timeline->CreateEmptyNode(&source, TIMELINE_MAJOR_TYPE_SOURCE);
    // The duration expected below is the stop time of 7 s, not the source's length of 4 s: the gap
    // before it counts.
    source->SetStartStop(3 * S, 7 * S);
    IAMTimelineTrack* track = nullptr;
    tracks[0]->QueryInterface(IID_IAMTimelineTrack, reinterpret_cast<void**>(&track));
    track->SrcAdd(source);
    ASSERT_EQ(timeline->AddGroup(group), S_OK);
    REFERENCE_TIME d = 0;
    timeline->GetDuration(&d);
    EXPECT_EQ(d, 7 * S);
    LONG groups = 0;
    timeline->GetGroupCount(&groups);
    EXPECT_EQ(groups, 1);
    // The timeline lets go of the group here, while the test's own references keep the nodes valid
    // until they are released below.
    timeline->ClearAllGroups();
    timeline->GetGroupCount(&groups);
    EXPECT_EQ(groups, 0);

    track->Release();
    source->Release();
    for (IAMTimelineObj* t : tracks)
        t->Release();
    comp->Release();
    group->Release();
    timeline->NonDelegatingRelease();
}

}  // namespace
