// Damage target: a skin's pictures loaded the way the skin engine loads an
// element's image set (the picture, its alpha picture and its zone map are
// the damaged bytes, each state falling back as in a skin), then the zones
// looked up and every state drawn as a skinned window draws it. Seeds are
// small BMP files of every depth the loader reads, written here.
#include "support/fuzz/FuzzTarget.h"

#include "CSkinImageSet.h"

#include <string>

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, unsigned value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A BMP of that depth whose pixels count up (palette: a gray ramp, so that
// the 8-bit picture is also a valid alpha picture and zone map).
std::vector<std::uint8_t> MakeBmp(int width, int height, int bits)
{
    const int colors = bits <= 8 ? 1 << bits : 0;
    const unsigned stride = ((width * bits + 31) / 32) * 4;
    const unsigned offset = 14 + 40 + colors * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + stride * height);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, stride * height);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
    for (int i = 0; i < colors; ++i) {
        const std::uint8_t level = static_cast<std::uint8_t>(i * 255 / (colors - 1));
        out.insert(out.end(), {level, level, level, 0});
    }
    for (unsigned i = 0; i < stride * height; ++i)
        out.push_back(static_cast<std::uint8_t>(i * 7 / 3));
    return out;
}

void MakePictureSeeds(mvxfuzz::SeedList& seeds)
{
    for (int bits : {1, 4, 8, 16, 24, 32})
        seeds.push_back(MakeBmp(13, 7, bits));
    seeds.push_back(MakeBmp(1, 1, 8));
}

// The set's folder, made once; every input is written into it as the element's
// picture, alpha picture and zone map.
const std::string& Folder()
{
    static const std::string folder = [] {
        const mvxfuzz::ScratchFile base("skin");
        CreateDirectoryA(base.path(), nullptr);
        return std::string(base.path());
    }();
    return folder;
}

bool WriteScratch(const char* name, const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen((Folder() + name).c_str(), "wb");
    if (!f)
        return false;
    const bool whole = !size || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

// Loads the set with that picture and that alpha picture and zone map, and
// draws what a skinned window draws from it.
void LoadAndDraw(const std::vector<std::uint8_t>& picture, const std::uint8_t* data, std::size_t size)
{
    if (!WriteScratch("\\element.bmp", picture.data(), picture.size()) ||
        !WriteScratch("\\element_alpha.bmp", data, size) || !WriteScratch("\\element_ZONES.bmp", data, size))
        return;
    CSkinImageSet set;
    set.Load(Folder().c_str(), "element");

    static HDC dc = [] {
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, CreateBitmap(64, 48, 1, 32, nullptr));
        return memory;
    }();
    nArray<int> ids;
    set.GetZoneIds(ids);
    for (int i = 0; i < ids.GetSize(); ++i) {
        const SkinZone& zone = set.GetZone(ids[i]);
        set.ZoneAt(POINT{zone.left, zone.top});
        const RECT rect = {zone.left, zone.top, zone.right, zone.bottom};
        const KitImage* background = &set.GetStateImage(SKIN_NORMAL);
        set.DrawZone(SkinZoneDrawRequest{dc, SKIN_OVER, ids[i], rect, i % 2 == 1, background, POINT{-3, 2}, 0x102030});
    }
    for (int state = 0; state < SKIN_STATE_COUNT; ++state) {
        RECT cell = {-2, 3, 40, 30};
        set.DrawCell(dc, state, cell, state == SKIN_DISABLED);
        set.DrawPart(dc, state, 5, 5, RECT{1, 1, 9, 6}, false);
        set.TileImage(dc, state, RECT{0, 0, 64, 48}, -5, 7, false);
    }
}

}  // namespace

MVX_FUZZ_SEEDS(MakePictureSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The damaged bytes as the whole set, then as the alpha picture and zone
    // map of a sound picture of another size.
    static const std::vector<std::uint8_t> sound = MakeBmp(21, 9, 24);
    LoadAndDraw(std::vector<std::uint8_t>(data, data + size), data, size);
    LoadAndDraw(sound, data, size);
    return 0;
}
