// Test plug-ins, one module per behaviour, chosen by PLUGIN_KIND:
//   1 invert   inverts B, G, R in place; has a dialog; records frame numbers
//   2 double   paramProc 1 with twice the size, filled by the host's stretch
//   3 noconfig no configProc, 16 bytes of instance data
//   4 oldapi   reports interface version 3
//   5 nodeinit exports no deinit entry
//   6 failinit initProc fails
//   7 exceptstart  Except in startProc
//   8 exceptrun    Except in runProc
//   9 initonly exports only the first-generation init entry name
//  10 longname registers a name of 300 characters
#include <string.h>

#include <VdfPluginApi.h>

#ifndef PLUGIN_KIND
#error PLUGIN_KIND names the plug-in to build
#endif

namespace {

// The instance data the invert plug-in keeps; tests read it with GetBlob.
struct InvertState {
    long firstFrame;
    long framesSeen;
    long lastFrame;
    long configured;
    long microsecsPerFrame;
    long lastFrameMs;
    long started;
    long ended;
};

int Init(FilterActivation* fa, const FilterFunctions*)
{
#if PLUGIN_KIND == 6
    (void)fa;
    return 1;
#else
    if (PLUGIN_KIND == 1) {
        InvertState* s = static_cast<InvertState*>(fa->filter_data);
        s->firstFrame = -100;
    }
    return 0;
#endif
}

int Config(FilterActivation* fa, const FilterFunctions*, HWND)
{
    if (PLUGIN_KIND == 1) {
        InvertState* s = static_cast<InvertState*>(fa->filter_data);
        s->configured += fa->ifp && !fa->ifp->isPreviewEnabled() && fa->ifp->SampleFrames() == -1 ? 1 : 100;
    }
    return 0;
}

long Param(FilterActivation* fa, const FilterFunctions*)
{
    fa->dst->w = fa->src->w * 2;
    fa->dst->h = fa->src->h * 2;
    fa->dst->AlignTo4();
    return 1;
}

int Start(FilterActivation* fa, const FilterFunctions* ff)
{
    if (PLUGIN_KIND == 7)
        ff->Except("cannot start: %d", 42);
    if (PLUGIN_KIND == 1)
        static_cast<InvertState*>(fa->filter_data)->started++;
    return 0;
}

int End(FilterActivation* fa, const FilterFunctions*)
{
    if (PLUGIN_KIND == 1)
        static_cast<InvertState*>(fa->filter_data)->ended++;
    return 0;
}

int Run(const FilterActivation* fa, const FilterFunctions* ff)
{
    if (PLUGIN_KIND == 8)
        ff->Except("frame %ld refused", fa->pfsi->lCurrentFrame);
    if (PLUGIN_KIND == 2) {
        const VFBitmap* src = fa->src;
        fa->dst->StretchBltNearestFast(0, 0, fa->dst->w, fa->dst->h, src, 0, 0, src->w, src->h);
        return 0;
    }
    if (PLUGIN_KIND == 1) {
        InvertState* s = static_cast<InvertState*>(fa->filter_data);
        if (s->framesSeen++ == 0)
            s->firstFrame = fa->pfsi->lCurrentFrame;
        s->lastFrame = fa->pfsi->lCurrentFrame;
        s->microsecsPerFrame = fa->pfsi->lMicrosecsPerFrame;
        s->lastFrameMs = fa->pfsi->lDestFrameMS;
    }
    // In place: dst shares the source's pixels.
    VFBitmap* dst = fa->dst;
    for (long y = 0; y < dst->h; ++y) {
        Pixel32* row = reinterpret_cast<Pixel32*>(reinterpret_cast<char*>(dst->data) + y * dst->pitch);
        for (long x = 0; x < dst->w; ++x)
            row[x] ^= 0x00ffffff;
    }
    return 0;
}

char g_longName[301];

FilterDefinition MakeDefinition()
{
    FilterDefinition d;
    memset(&d, 0, sizeof d);
    memset(g_longName, 'n', 300);
    d.name = PLUGIN_KIND == 2 ? "test double" : PLUGIN_KIND == 1 ? "test invert" : "test plug-in";
    if (PLUGIN_KIND == 10)
        d.name = g_longName;
    d.desc = "a plug-in of the host's tests";
    d.maker = "tests";
    d.inst_data_size = PLUGIN_KIND == 1 ? sizeof(InvertState) : PLUGIN_KIND == 3 ? 16 : 0;
    d.initProc = Init;
    d.runProc = Run;
    d.paramProc = PLUGIN_KIND == 2 ? Param : nullptr;
    d.configProc = PLUGIN_KIND == 3 ? nullptr : Config;
    d.startProc = Start;
    d.endProc = End;
    return d;
}

FilterDefinition g_definition = MakeDefinition();
FilterDefinition* g_registered = nullptr;

int ModuleInit(FilterModule* fm, const FilterFunctions* ff, int& version, int& compatible)
{
    (void)compatible;
    g_registered = ff->addFilter(fm, &g_definition, sizeof g_definition);
    if (!g_registered)
        return 1;
    version = PLUGIN_KIND == 4 ? 3 : 9;
    return 0;
}

}  // namespace

#if PLUGIN_KIND == 9
extern "C" __declspec(dllexport) int __cdecl VirtualdubFilterModuleInit(FilterModule* fm, const FilterFunctions* ff,
                                                                        int& version, int& compatible)
#else
extern "C" __declspec(dllexport) int __cdecl VirtualdubFilterModuleInit2(FilterModule* fm, const FilterFunctions* ff,
                                                                         int& version, int& compatible)
#endif
{
    return ModuleInit(fm, ff, version, compatible);
}

#if PLUGIN_KIND != 5
extern "C" __declspec(dllexport) void __cdecl VirtualdubFilterModuleDeinit(FilterModule*, const FilterFunctions* ff)
{
    ff->removeFilter(g_registered);
}
#endif
