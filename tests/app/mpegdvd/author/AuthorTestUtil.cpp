#include "AuthorTestUtil.h"

#include "MpegDvdTestUtil.h"

#include "mpegdvd/IFileStream.h"

#include <sstream>

namespace authortest {

std::string input(const std::string& name) { return mpegdvdtest::fixture("author\\" + name); }

bool scanFile(qorv::VobScanner& scanner, const std::string& path, const std::vector<qorv::u32>& chapters,
              bool lastFile)
{
    qorv::IFileStream in(path.c_str());
    if (!in.isOpen())
        return false;
    scanner.addChapters(chapters);
    const int r = scanner.scan(in, lastFile);
    in.close();
    return r > 0;
}

std::string scanReport(const qorv::VobScanner& scanner)
{
    std::ostringstream os;
    for (const qorv::NavPack* n : scanner.npacklist)
        os << "nav " << n->lbn << " " << n->scrbase << " " << n->vobuEnd << "\n";
    for (const qorv::TitleScan& t : scanner.titles)
        os << "frames " << t.frames << "\n";
    os << "packs " << scanner.packCount << "\n";
    return os.str();
}

namespace {

DvdMenuButton button(int x0, int y0, int x1, int y1, int title)
{
    DvdMenuButton b;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    b.paint = 1;
    b.title = title;
    return b;
}

DvdStream stream(int type, const std::string& file)
{
    DvdStream s;
    s.type = type;
    s.file = file;
    return s;
}

} // namespace

DvdAuthorParams twoTitleDisc(const std::string& workFolder, const std::string& dvdFolder)
{
    DvdAuthorParams p;
    p.workFolder = workFolder;
    p.dvdFolder = dvdFolder;
    p.menuWidth = 720;
    p.menuHeight = 576;
    DvdTrack menu;
    menu.type = 2;
    menu.file = input("menu.m2v");
    DvdMenuButton first = button(100, 100, 300, 160, 1);
    DvdMenuButton second = button(400, 300, 620, 380, 2);
    first.down = first.right = 2;
    first.up = first.left = 2;
    second.up = second.left = 1;
    second.down = second.right = 1;
    menu.buttons = {first, second};
    p.menuTracks.push_back(menu);

    DvdTrack t1;
    t1.type = 2;
    t1.file = input("t1.m2v");
    t1.streams = {stream(1, input("t1.mp2"))};
    t1.chapters = {0, 75};
    DvdTrack t2;
    t2.type = 2;
    t2.file = input("t2.m2v");
    t2.streams = {stream(1, input("t2.mp2")), stream(3, input("t2.ac3"))};
    p.titleTracks = {t1, t2};
    return p;
}

Log::Log() { lines().clear(); }

int Log::fn(int type, const char* text)
{
    lines().emplace_back(type, text ? text : "");
    return 0;
}

std::vector<std::pair<int, std::string>>& Log::lines()
{
    static std::vector<std::pair<int, std::string>> l;
    return l;
}

int Log::find(const std::string& text)
{
    for (const auto& l : lines())
        if (l.second.find(text) != std::string::npos)
            return l.first;
    return -1;
}

std::string Log::all()
{
    std::string s;
    for (const auto& l : lines())
        s += std::to_string(l.first) + " " + l.second + "\n";
    return s;
}

} // namespace authortest
