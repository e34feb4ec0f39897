// Damage target: timeline projects (".pro.qzep") opened the way the
// cutter's "File > Open" opens them, then the clip list shown and the
// clips handed to a lossless export, whose cut library here only takes
// the calls. Seeds are projects saved here.
#include "support/fuzz/FuzzTarget.h"

#include "ArchiveItemFile.h"
#include "TimelineResource.h"
#include "kstTimeline.h"

namespace {

// The project file is the scratch file; messages are only answered.
class FuzzTimeline : public kstTimeline {
public:
    explicit FuzzTimeline(const char* path) : m_path(path) {}
    void ShowMessage(UINT, UINT) override {}
    bool ArchiveProject(bool load) override { return ArchiveItemPath(this, load, m_path, ITEMFILE_TIMELINE_TAG); }

private:
    const char* m_path;
};

// A cut library that takes every call and cuts nothing.
SnipwiseCalls QuietCutter()
{
    static int editor;
    SnipwiseCalls calls = DefaultSnipwiseCalls();
    calls.version = [] { return "3.7.0"; };
    calls.create = []() -> void* { return &editor; };
    calls.destroy = [](void*) {};
    calls.addDestination = [](void*, const char*) { return 0; };
    calls.addSource = [](void*, const char*) { return 0; };
    calls.analyseSource = [](void*, int) { return 0; };
    calls.addInterval = [](void*, int, int start, int stop, int) { return stop > start ? 0 : -1; };
    calls.generateDestination = [](void*, qorv::ProgressCallback, int) { return 0; };
    calls.deleteCutList = [](void*) {};
    calls.deleteSources = [](void*) {};
    calls.deleteDestinations = [](void*) {};
    return calls;
}

void MakeProjectSeeds(mvxfuzz::SeedList& seeds)
{
    const mvxfuzz::ScratchFile file("seed.pro.qzep");
    FuzzTimeline timeline(file.path());
    timeline.m_Target = "C:\\movies\\cut.mpg";
    for (int i = 0; i < 3; ++i) {
        kstClip clip;
        clip.m_File = i == 2 ? "C:\\clips\\b.mpg" : "C:\\clips\\a.mpg";
        *clip.m_pStart = (10 + 5 * i) * 10000000LL;
        *clip.m_pStop = (12 + 5 * i) * 10000000LL;
        clip.m_bMpegProgram = 1;
        clip.m_nSourceIndex = i + 1;
        timeline.m_Clips.SetAt(0, clip);
    }
    timeline.OnCmdMsg(ID_TIMELINE_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
    seeds.push_back(mvxfuzz::readFile(file.path()));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeProjectSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SnipwiseCalls cutter = QuietCutter();
    SetSnipwiseCalls(&cutter);
    static const mvxfuzz::ScratchFile file("timeline.pro.qzep");
    if (!file.write(data, size))
        return 0;
    FuzzTimeline timeline(file.path());
    timeline.OnCmdMsg(ID_TIMELINE_FILE_OPEN, CN_COMMAND, nullptr, nullptr);
    for (int i = 0; i < timeline.m_Clips.GetCount(); ++i)
        if (kstClip* clip = timeline.m_Clips.GetAtIndex(i)) {
            for (int column = 0; column < 3; ++column)
                clip->GetText(column);
            timeline.CountClipsOfFile(clip->m_File);
        }
    if (timeline.UpdateAllowLossless())
        timeline.ExportLossless();
    return 0;
}
