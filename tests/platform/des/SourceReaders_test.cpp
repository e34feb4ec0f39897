// The source readers on a damaged clip: what the media libraries say about
// it goes to the trace, never to the standard error.
#include <gtest/gtest.h>

#include "ClipReader.h"
#include "DebugTrace.h"
#include "PacketReader.h"

#include <dshow.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An MPEG-4 AVI of 1744 bytes, a few headers and one picture chunk that
// claims to run far past the end of the file, the rest zeros (the damage
// target's finding, shrunk). Its decoder complains some three thousand
// times while the readers go through it once, and on a busy machine those
// lines written to the standard error kept one read going for many seconds.
std::vector<BYTE> DamagedClip()
{
    struct Piece {
        size_t at;
        const char* hex;
    };
    const Piece pieces[] = {
        {0, "5249464622ae5600415649204c495354bc2200006864726c617669683800000035820000a84f03"},
        {44, "10090000f0"},
        {56, "02"},
        {62, "100080020000e001"},
        {88, "4c495354e01000007374726c737472683800000076696473464d5034"},
        {128, "010000001e"},
        {140, "f000000023860000ffffffff"},
        {160, "8002e00173747266280000002800000080020000e001000001001800464d5034"},
        {217, "4c495354b86056006d6f7669303064636073"},
        {239, "01b001000001b5b3001007000001b610606d82e3d0"},
    };
    std::vector<BYTE> clip(1744, 0);
    for (const Piece& p : pieces)
        for (size_t i = 0; p.hex[2 * i]; i++)
            clip[p.at + i] = static_cast<BYTE>(std::stoi(std::string(p.hex + 2 * i, 2), nullptr, 16));
    return clip;
}

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "mvx_des_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Goes through the clip as the render engines do: pictures from the
// decoding reader, sound from it, packets from the smart engine's reader.
void ReadAsTheEnginesDo(const std::wstring& file)
{
    ClipReader video;
    if (video.Open(file, ClipReader::Video)) {
        std::vector<BYTE> picture(352 * 3 * 288);
        for (REFERENCE_TIME t : {0LL, 4000000LL, 10000000LL})
            video.DrawFrame(t, picture.data(), 352, 288, 24, 0);
    }
    ClipReader audio;
    if (audio.Open(file, ClipReader::Audio) && audio.StartAudio(0, 44100, 2)) {
        std::vector<int16_t> pcm(4410 * 2);
        audio.ReadAudio(pcm.data(), 4410);
    }
    VIDEOINFOHEADER vih = {};
    vih.bmiHeader.biSize = sizeof vih.bmiHeader;
    vih.bmiHeader.biWidth = 640;
    vih.bmiHeader.biHeight = 480;
    vih.bmiHeader.biCompression = MAKEFOURCC('F', 'M', 'P', '4');
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof vih;
    type.pbFormat = reinterpret_cast<BYTE*>(&vih);
    PacketReader packets;
    PacketReader::Packet p;
    if (packets.Open(file, type) && packets.Start(0))
        while (packets.Next(p)) {
        }
}

TEST(SourceReaders, ADamagedClipsComplaintsGoToTheTraceNotTheStandardError)
{
    const std::string clipPath = TempFile("damaged.avi");
    {
        const std::vector<BYTE> clip = DamagedClip();
        std::ofstream out(clipPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }
    const std::wstring clip(clipPath.begin(), clipPath.end());

    // The trace set up for the error lines of level 3, into a file.
    const std::string module = "mvxDesSourceReaders.exe";
    const std::string key = "SOFTWARE\\DebugVexa\\" + module;
    const std::string tracePath = TempFile("trace.log");
    DeleteFileA(tracePath.c_str());
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const DWORD level = 3;
    RegSetValueExA(k, "ERROR", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
    RegSetValueExA(k, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(tracePath.c_str()),
                   static_cast<DWORD>(tracePath.size() + 1));
    RegCloseKey(k);
    DbgSetModuleName(module.c_str());
    DbgInitialise(nullptr);

    // The standard error into a file while the readers run.
    const std::string errPath = TempFile("stderr.txt");
    std::fflush(stderr);
    const int saved = _dup(2);
    const int err = _open(errPath.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(err, 0);
    _dup2(err, 2);
    ReadAsTheEnginesDo(clip);
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    _close(err);

    DbgTerminate();
    DbgSetModuleName(nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    const std::string errors = ReadText(errPath);
    const std::string trace = ReadText(tracePath);
    DeleteFileA(errPath.c_str());
    DeleteFileA(tracePath.c_str());
    DeleteFileA(clipPath.c_str());
    EXPECT_TRUE(errors.empty()) << std::count(errors.begin(), errors.end(), '\n') << " lines, the first: "
                                << errors.substr(0, 300);
    EXPECT_NE(trace.find("[mpeg4 @"), std::string::npos) << trace.substr(0, 400);
}

}  // namespace
