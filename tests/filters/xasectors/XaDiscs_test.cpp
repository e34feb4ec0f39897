// The CD-XA reader on the ".dat" files of vcdimager's Video CD and Super
// Video CD images: the probed subtype and start sector, the payload against
// what vcdxrip extracts, one read per sector (vcdimager writes valid EDCs),
// DirectShow choosing the reader by its check bytes, and the video that the
// registered splitter pulls out of it against ffmpeg's copy.
#include <CdxaSectorStream.h>
#include <SplitterGraph.h>
#include <TestFiles.h>
#include <VcdReaderFilter.h>

#include <gtest/gtest.h>

namespace {

std::string Path(const std::string& name)
{
    return mvxtest::fixturePath("xasectors", name);
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

struct Disc {
    const char* name;
    GUID subtype;
    int startSector;
};

void PrintTo(const Disc& d, std::ostream* os)
{
    *os << d.name;
}

class XaDisc : public ::testing::TestWithParam<Disc> {};

}  // namespace

TEST_P(XaDisc, PayloadIsWhatVcdxripExtracts)
{
    const Disc& d = GetParam();
    const std::vector<std::uint8_t> rip = mvxtest::readWholeFile(Path(std::string(d.name) + ".rip"));
    ASSERT_FALSE(rip.empty());
    const LONGLONG sectors = (LONGLONG(mvxtest::readWholeFile(Path(std::string(d.name) + ".dat")).size()) - 44) / 2352;
    CdxaSectorStream s;
    ASSERT_TRUE(s.Open(Wide(Path(std::string(d.name) + ".dat")).c_str()));
    EXPECT_EQ(s.Subtype(), d.subtype);
    EXPECT_EQ(s.StartSector(), d.startSector);
    EXPECT_EQ(s.Size(nullptr), (sectors - d.startSector) * 2324);
    const int before = s.FileReads();
    std::vector<std::uint8_t> all(size_t(s.Size(nullptr)));
    DWORD n = 0;
    ASSERT_EQ(s.Read(all.data(), DWORD(all.size()), FALSE, &n), S_OK);
    EXPECT_EQ(s.FileReads() - before, int(sectors - d.startSector)) << "a sector was read again";
    ASSERT_GE(all.size(), rip.size());
    EXPECT_TRUE(std::equal(rip.begin(), rip.end(), all.begin()));
}

TEST_P(XaDisc, GraphPicksTheReaderAndTheSplitterReadsIt)
{
    const Disc& d = GetParam();
    ComScope com;
    IGraphBuilder* builder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&builder)),
              S_OK);
    IBaseFilter* source = nullptr;
    ASSERT_EQ(builder->AddSourceFilter(Wide(Path(std::string(d.name) + ".dat")).c_str(), L"Source", &source), S_OK);
    CLSID clsid = GUID_NULL;
    source->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_VcdReader);
    builder->RemoveFilter(source);
    builder->Release();

    SplitterGraph graph;
    ASSERT_EQ(graph.OpenSource(source, true), S_OK);
    source->Release();
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const std::vector<BYTE> expected = mvxtest::readWholeFile(Path(std::string(d.name) + ".rip.video"));
    ASSERT_FALSE(expected.empty());
    const std::vector<BYTE> got = SplitterGraph::Payload(graph.Sink(L"Video"));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

INSTANTIATE_TEST_SUITE_P(Discs, XaDisc,
                         ::testing::Values(Disc{"vcd", MEDIASUBTYPE_MPEG1System, 30},
                                           Disc{"svcd", MEDIASUBTYPE_MPEG2_PROGRAM, 0}),
                         [](const ::testing::TestParamInfo<Disc>& i) { return std::string(i.param.name); });
