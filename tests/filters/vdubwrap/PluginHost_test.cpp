// The plug-in life cycle on test modules: which modules are refused (and
// leave nothing loaded), frames through in-place and resizing plug-ins, and
// a plug-in's Except ending only the call it was made in.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "PluginFiles.h"
#include "PluginHost.h"

namespace {

BITMAPINFOHEADER Header(long w, long h)
{
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof bih;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    return bih;
}

std::vector<uint8_t> Frame(long w, long h, int seed)
{
    std::vector<uint8_t> f((size_t)(w * h * 4));
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = (uint8_t)(i * 13 + seed + i / 97);
    return f;
}

TEST(PluginHost, RefusedModulesLeaveNothingLoaded)
{
    PluginHost host;
    ASSERT_TRUE(host.Load(TestPluginPath("invert").c_str()));
    for (const char* kind : {"missing", "nodeinit", "initonly", "oldapi", "failinit"}) {
        EXPECT_FALSE(host.Load(TestPluginPath(kind).c_str())) << kind;
        EXPECT_FALSE(host.Loaded()) << kind;
        EXPECT_EQ(host.Name(), nullptr) << kind;
        EXPECT_STRNE(host.LastError(), "") << kind;
    }
    EXPECT_FALSE(host.Load(""));
    EXPECT_FALSE(host.Load(nullptr));
    // A module that was refused is released: loading it again works the same.
    EXPECT_FALSE(host.Load(TestPluginPath("oldapi").c_str()));
    EXPECT_TRUE(host.Load(TestPluginPath("noconfig").c_str()));
    EXPECT_STREQ(host.Name(), "test plug-in");
    EXPECT_FALSE(host.HasConfigDialog());
    EXPECT_EQ(host.InstanceDataSize(), 16);
    EXPECT_EQ(host.Configure(nullptr), 1);
}

TEST(PluginHost, InPlacePluginInvertsAndSeesItsFrameState)
{
    PluginHost host;
    ASSERT_TRUE(host.Load(TestPluginPath("invert").c_str()));
    EXPECT_EQ(host.Configure(nullptr), 0);
    ASSERT_TRUE(host.Start(Header(6, 4)));
    EXPECT_EQ(host.OutputWidth(), 6);
    EXPECT_EQ(host.Source().data, host.Destination().data);  // works in the source
    for (long n = 0; n < 3; ++n) {
        const std::vector<uint8_t> in = Frame(6, 4, (int)n);
        std::vector<uint8_t> out(in.size() + 8, 0xee);
        ASSERT_EQ(host.RunFrame(in.data(), in.size(), out.data(), out.size(), n, 40000), (long)in.size());
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], i % 4 == 3 ? in[i] : (uint8_t)~in[i]) << i;
        EXPECT_EQ(out[in.size()], 0xee);
    }
    const long* state = static_cast<const long*>(host.InstanceData());
    EXPECT_EQ(state[0], 0);       // first frame
    EXPECT_EQ(state[1], 3);       // frames seen
    EXPECT_EQ(state[3], 1);       // configured with the preview stub
    EXPECT_EQ(state[4], 40000);   // microseconds per frame
    EXPECT_EQ(state[5], 40 * 2);  // ms of the last frame
}

TEST(PluginHost, ResizingPluginGetsItsOwnDestination)
{
    PluginHost host;
    ASSERT_TRUE(host.Load(TestPluginPath("double").c_str()));
    ASSERT_TRUE(host.Start(Header(5, 3)));
    ASSERT_EQ(host.OutputWidth(), 10);
    ASSERT_EQ(host.OutputHeight(), 6);
    EXPECT_NE(host.Source().data, host.Destination().data);
    const std::vector<uint8_t> in = Frame(5, 3, 1);
    std::vector<uint8_t> out(10 * 6 * 4);
    ASSERT_EQ(host.RunFrame(in.data(), in.size(), out.data(), out.size(), 0, 0), (long)out.size());
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 10; ++x)
            ASSERT_EQ(0, memcmp(&out[(y * 10 + x) * 4], &in[((y / 2) * 5 + x / 2) * 4], 4)) << x << "," << y;
    // A short output buffer takes only what fits.
    std::vector<uint8_t> shortOut(17);
    EXPECT_EQ(host.RunFrame(in.data(), in.size(), shortOut.data(), shortOut.size(), 1, 0), 17);
}

TEST(PluginHost, ExceptEndsOnlyTheCallItIsIn)
{
    PluginHost host;
    ASSERT_TRUE(host.Load(TestPluginPath("exceptstart").c_str()));
    EXPECT_FALSE(host.Start(Header(4, 2)));
    EXPECT_STREQ(host.LastError(), "cannot start: 42");
    EXPECT_FALSE(host.Loaded());  // a start that fails unloads

    ASSERT_TRUE(host.Load(TestPluginPath("exceptrun").c_str()));
    ASSERT_TRUE(host.Start(Header(4, 2)));
    const std::vector<uint8_t> in = Frame(4, 2, 0);
    std::vector<uint8_t> out(in.size());
    EXPECT_EQ(host.RunFrame(in.data(), in.size(), out.data(), out.size(), 5, 0), -1);
    EXPECT_STREQ(host.LastError(), "frame 5 refused");
    // The host goes on: the plug-in is still there and a clean one works.
    EXPECT_TRUE(host.Loaded());
    ASSERT_TRUE(host.Load(TestPluginPath("invert").c_str()));
    ASSERT_TRUE(host.Start(Header(4, 2)));
    EXPECT_EQ(host.RunFrame(in.data(), in.size(), out.data(), out.size(), 0, 0), (long)in.size());
}

}  // namespace
