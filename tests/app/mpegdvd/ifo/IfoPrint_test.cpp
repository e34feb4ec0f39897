// The text dumps of the editable model.
#include "IfoTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "IfoPrint.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qorv::ifo;

namespace {

// Each search starts one character past the last hit, not past its end, so overlapping matches
// count too: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

// Checks the dump by position as well as content: the header must open the text, and later blocks
// are compared by where they start.
TEST(IfoPrint, VideoManagerDump)
{
    VmgInfo m(0x11, 0, 1, 1, 1, 1, 0);
    m.providerid = "DVDAuthor";
    m.titles = {TitleInfo(0x3C, 1, 3, 0, 1, 1, 32)};
    m.menuvobus = {0, 5};
    std::ostringstream os;
    EXPECT_EQ(&os, &printVmgInfo(os, &m));
    const std::string text = os.str();
    EXPECT_EQ(0u, text.find("\nVideomanager:\nversion : 17\nregion : 0\nnumvolumes : 1\nvolume : 1\ndiskside : 1\n"
                            "numtitles : 1\nproviderid : DVDAuthor\nvobsize : 0\n\nVMG Attributes : \nVideo:\n"));
    // The line is printed twice even with no attribute sets, once before the first-play PGC and
    // once after the menu address pointers. find gives the first place and rfind the last, so the
    // two order checks below look at different copies.
    EXPECT_EQ(2u, count(text, "number of Attribute Sets : 0\n"));
    EXPECT_LT(text.find("number of Attribute Sets : 0\n"), text.find("First PGCInfo :\n"));
    EXPECT_LT(text.find("number of Menu Address Pointers : 2\n0\n5\n"), text.rfind("number of Attribute Sets : 0\n"));
    EXPECT_NE(std::string::npos,
              text.find("number of Titles : 1\nplaybacktype : 60\nnumangles : 1\nnumparts : 3\nparentalid : 0\n"
                        "vtsnumber : 1\nvtstitlenumber : 1\nstartvts : 32\n\n"));
}

TEST(IfoPrint, ProgramChainWithCellsAndProgramMap)
{
    PgcInfo p;
    // The counts are plain fields beside the vectors, and the dump prints both, as numcells and as
    // number of cells, so the test sets them to agree.
    p.numprograms = 2;
    p.numcells = 3;
    p.cells.resize(3);
    // Marking the last cell with 99 fixes where the cell list ends, so the program map can be
    // expected right behind it. Cells are numbered from 0 in the dump, program map entries from 1.
    p.cells[2].endclvobu = 99;
    p.programmap = {1, 3};
    std::ostringstream os;
    printPgcInfo(os, p);
    const std::string text = os.str();
    EXPECT_EQ(0u, text.find("numprograms : 2\nnumcells : 3\nframerate : 0\nuseroperationcontrol : 0\n"
                            "number of cells : 3\n#0\nseamlessplayback : 0\n"));
    EXPECT_NE(std::string::npos, text.find("\n#1\nseamlessplayback"));
    EXPECT_NE(std::string::npos, text.find("endclvobu : 99\ncommandnumber : 0\n\n#1 1\n#2 3\nnumentrycell : 0\n"));
    EXPECT_NE(std::string::npos, text.find("hascposit : 0\nnextpgcn : 0\nprevpgcn : 0\ngouppgcn : 0\n"));
}

TEST(IfoPrint, AttributeTexts)
{
    AttrSetInfo a;
    a.videocompressionmode = 2;
    a.tvsystem = 1;
    a.displaymode = 3;
    a.aspectRation = 3;
    // The channel field holds one less than the number of channels, so 2 is printed as 3ch. The
    // language codes set on both streams do not appear in the expected text.
    AudioAttrInfo en(0, 0, 2);
    en.language[0] = 'e';
    en.language[1] = 'n';
    a.audio = {en};
    SubpictureAttrInfo de(0, 1);
    de.language[0] = 'd';
    de.language[1] = 'e';
    de.code = 1;
    a.subpictures = {de};
    std::ostringstream os;
    printAttrSetInfo(os, a);
    EXPECT_EQ("Video:\n"
              "videocompressionmode : 2/reserved(2)\n"
              "tvsystem : 1/pal(625/50)\n"
              "displaymode : 3\n"
              "aspectRation: 3/16:9\n"
              "Number of Audiostreams : 1\n"
              "Audio(0) :\n"
              "codingmode : 0/ac3\n"
              "freq : 0/48kHz\n"
              "quant : 0\n"
              "type : 0\n"
              "channels : 2 (3ch) \n"
              "specificcode : 0\n"
              "\n"
              "Number of Subpicturestreams : 1\n"
              "Subpic(0) :\n"
              "mode : 0\n"
              "type : 1\n"
              "specificcode : !0 ?\n"
              "\n",
              os.str());
    // Codes outside the named values must still print, as the number followed by reserved.
    AudioAttrInfo odd(5, 2, 1);
    EXPECT_EQ(0u, printAudioAttrInfo(odd).find("codingmode : 5/reserved\nfreq : 2/reserved\n"));
    // A default model has zero in the printed codes, giving mpeg1 and ntsc, and the title block
    // must follow the menu block.
    VtsAttrInfo both;
    const std::string sets = printVtsAttrInfo(both);
    EXPECT_EQ(0u, sets.find("Menu Attributes:\nVideo:\nvideocompressionmode : 0/mpeg1\ntvsystem : 0/ntsc(525/60)\n"));
    EXPECT_NE(std::string::npos, sets.find("\nTitle Attributes:\nVideo:\n"));
}

TEST(IfoPrint, TitleSetDumpOfTheFixture)
{
    const ifotest::Bytes image = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_0.IFO");
    VtsInfo v;
    ASSERT_EQ(0, loadVtsInfo(image.data(), int(image.size()), &v));
    std::ostringstream os;
    printVtsInfo(os, &v);
    const std::string text = os.str();
    EXPECT_EQ(0u, text.find("version : 17\napplicationtype : 0\nmenuvobsize : 0\ntitlevobsize : 943\nnumvobs : 2\n"
                            "startvstsmvobs : 0\nstartvststvobs : 6\nVTS Attributes: \nMenu Attributes:\n"));
    // Five cells spread over two PGCs; endclvobu 942 is the last of 943 title sectors counted from
    // 0.
    EXPECT_EQ(5u, count(text, "startcfvobu : "));
    EXPECT_NE(std::string::npos, text.find("startcfvobu : 159\n"));
    EXPECT_NE(std::string::npos, text.find("endclvobu : 942\n"));
    EXPECT_NE(std::string::npos, text.find("number of PGCIs : 2\n"));
    EXPECT_NE(std::string::npos, text.find("number of CellAddress : 5\n"));
    EXPECT_NE(std::string::npos, text.find("number of Address Pointers : 12\n0\n31\n66\n"));
    // One numvobs line is in the header checked above, so exactly one more must follow later in
    // the dump.
    EXPECT_EQ(2u, count(text, "numvobs : 2\n"));
}
