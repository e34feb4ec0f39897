// Writes pictures with nDib::SaveBmp into the folder named on the command
// line (a Windows path), each beside the RGB24 rows (top-down) it must
// decode to, for the host-side check with ffmpeg. Exit code 0 when all were
// written.
#include "nDib.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

unsigned char Red(int x, int y)
{
    return static_cast<unsigned char>(x * 40 + y * 7);
}
unsigned char Green(int x, int)
{
    return static_cast<unsigned char>(x * 13 + 100);
}
unsigned char Blue(int x, int y)
{
    return static_cast<unsigned char>(y * 50 + x);
}

bool Write(const std::string& folder, int width, int height, int bits)
{
    int bytes = bits / 8;
    int stride = ((width * bits + 31) / 32) * 4;
    std::vector<unsigned char> rows(static_cast<size_t>(stride) * height, 0xEE);  // padding stays visible
    std::vector<unsigned char> expected;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = &rows[static_cast<size_t>(stride) * (height - 1 - y)];  // bottom-up
        for (int x = 0; x < width; ++x) {
            unsigned char* p = row + x * bytes;
            p[0] = Blue(x, y);
            p[1] = Green(x, y);
            p[2] = Red(x, y);
            if (bytes == 4)
                p[3] = 0;
            expected.insert(expected.end(), {Red(x, y), Green(x, y), Blue(x, y)});
        }
    }
    nDib dib;
    dib.Create(width, height, bits, rows.data());
    std::string name =
        folder + "\\dib_" + std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(bits);
    if (!dib.SaveBmp((name + ".bmp").c_str()))
        return false;
    FILE* raw = std::fopen((name + ".rgb").c_str(), "wb");
    if (!raw)
        return false;
    bool written = std::fwrite(expected.data(), 1, expected.size(), raw) == expected.size();
    return std::fclose(raw) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    bool all = true;
    for (int bits : {24, 32})
        for (int width : {5, 7, 1})
            all = Write(argv[1], width, 3, bits) && all;
    return all ? 0 : 1;
}
