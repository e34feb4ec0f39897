#include "ShrinkTestUtil.h"

#include "EngineRequant.h"

#include <FileUtil.h>
#include <NavViews.h>

#include <TestFiles.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

using namespace qorv;

namespace shrinktest {

std::map<std::string, Bytes> Requant::written;
std::vector<double> Requant::factors;
std::vector<int> Steps::seen;

std::string sourceFolder(const std::string& name)
{
    if (name == "dvd")
        return mvxtest::fixturePath("mpegdvd", "dvd\\VIDEO_TS");
    if (name == "real")
        return mvxtest::fixturePath("mpegdvd_shrink_real", "src\\VIDEO_TS");
    return mvxtest::fixturePath("mpegdvd_copy", name + "\\VIDEO_TS");
}

std::string reference(const std::string& name)
{
    return mvxtest::fixturePath("mpegdvd_shrink", name);
}

Bytes readAll(const std::string& path)
{
    return mvxtest::readWholeFile(path);
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& file : qorv::filesWithWriteTimes(dir))
        names.push_back(file.first);
    return names;
}

namespace {

int store(const char* in, const char* out, double factor, Bytes (*change)(const Bytes&))
{
    Requant::factors.push_back(factor);
    const Bytes result = change(readAll(in));
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 3;
    // An empty result counts as written whole, which lets the empty requantiser succeed with a
    // file of zero bytes.
    const bool whole = result.empty() || std::fwrite(result.data(), 1, result.size(), f) == result.size();
    std::fclose(f);
    Requant::written[out] = result;
    return whole ? 0 : 3;
}

Bytes same(const Bytes& b)
{
    return b;
}

// Rewrites every picture (from its start code to the next picture, GOP,
// sequence header or sequence end) through fn.
template <class Fn> Bytes rewritePictures(const Bytes& in, Fn fn)
{
    std::vector<size_t> codes;
    for (size_t i = 0; i + 3 < in.size(); ++i)
        if (in[i] == 0 && in[i + 1] == 0 && in[i + 2] == 1) {
            const u8 c = in[i + 3];
            if (c == 0x00 || c == 0xB3 || c == 0xB7 || c == 0xB8)
                codes.push_back(i);
        }
    // The end of the input closes the last unit. It also keeps codes.front() valid when no start
    // code was found; the input is then copied unchanged.
    codes.push_back(in.size());
    Bytes out(in.begin(), in.begin() + std::ptrdiff_t(codes.front()));
    for (size_t k = 0; k + 1 < codes.size(); ++k) {
        Bytes unit(in.begin() + std::ptrdiff_t(codes[k]), in.begin() + std::ptrdiff_t(codes[k + 1]));
        // Sequence headers, GOP headers and sequence ends pass through untouched. Slices and
        // extensions are no cut points, so they stay within their unit.
        if (unit[3] == 0x00)
            fn(unit);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

Bytes dropped(const Bytes& b)
{
    // Cuts the tail, so the picture's start code survives. The division rounds down: 1000 bytes
    // become 875, and fewer than 8 stay as they are.
    return rewritePictures(b, [](Bytes& picture) { picture.resize(picture.size() - picture.size() / 8); });
}

Bytes enlarged(const Bytes& b)
{
    // Zero bytes ahead of a start code are legal stuffing in MPEG video, so the picture grows
    // without new content.
    return rewritePictures(b, [](Bytes& picture) { picture.resize(picture.size() + 4096, 0); });
}

}  // namespace

void Requant::reset()
{
    written.clear();
    factors.clear();
}

int Requant::identity(const char* in, const char* out, double factor)
{
    return store(in, out, factor, same);
}

int Requant::dropBytes(const char* in, const char* out, double factor)
{
    return store(in, out, factor, dropped);
}

int Requant::enlarge(const char* in, const char* out, double factor)
{
    return store(in, out, factor, enlarged);
}

int Requant::empty(const char* in, const char* out, double factor)
{
    return store(in, out, factor, [](const Bytes&) { return Bytes(); });
}

int Requant::failSecondSet(const char* in, const char* out, double factor)
{
    // Fails before store runs, so neither a factor nor an output is recorded for this input.
    if (std::strstr(in, "track02_"))
        return 1;
    return identity(in, out, factor);
}

int Requant::stop(const char*, const char*, double)
{
    return -1;
}

int Requant::engine(const char* in, const char* out, double factor)
{
    factors.push_back(factor);
    const int r = requantWithEngine(in, out, factor);
    // The engine writes its file itself, so the result is read back, and just after a success.
    if (r == 0)
        written[out] = readAll(out);
    return r;
}

Bytes Requant::joined(const std::string& set)
{
    Bytes all;
    // The map is sorted by path as text, so files numbered with a single digit join in playing
    // order.
    for (const auto& w : written)
        if (w.first.find("track" + set + "_") != std::string::npos)
            all.insert(all.end(), w.second.begin(), w.second.end());
    return all;
}

int errors()
{
    int n = 0;
    for (const auto& l : Log::lines)
        n += l.first == 0;
    return n;
}

int Steps::record(int step)
{
    seen.push_back(step);
    return 0;
}

std::vector<Vobu> vobusOf(const Bytes& titleVobs)
{
    std::vector<Vobu> vobus;
    // An incomplete pack at the end is left out.
    for (size_t at = 0; at + kPackSize <= titleVobs.size(); at += kPackSize) {
        const u8* pack = titleVobs.data() + at;
        u32 word = 0;
        NavInfo nav;
        if (classifyPack(pack, word, nav) == PACK_NAVIGATION) {
            vobus.emplace_back();
            vobus.back().start = int(at / kPackSize);
        }
        // The navigation pack itself is the first entry of its VOBU, and packs ahead of the first
        // one are dropped. The entries point into titleVobs, which must outlive the result.
        if (!vobus.empty())
            vobus.back().packs.push_back(pack);
    }
    return vobus;
}

bool isVideo(const u8* pack)
{
    u32 word = 0;
    NavInfo nav;
    return classifyPack(pack, word, nav) == PACK_VIDEO;
}

Bytes payloadOf(const u8* pack)
{
    u32 word = 0;
    NavInfo nav;
    classifyPack(pack, word, nav);
    // Offset and length both come from the word that classifyPack filled, so the call above has to
    // come first.
    return Bytes(pack + packInfoOffset(word), pack + packInfoOffset(word) + packInfoLength(word));
}

}  // namespace shrinktest
