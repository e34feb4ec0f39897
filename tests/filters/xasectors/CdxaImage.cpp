/*
 * Builds CD-XA files in memory for the sector stream tests. Payloads come from SplitPayload or
 * PackPayload, and MakeCdxa wraps each in a raw sector behind a 44-byte header, so sector s starts
 * at byte 44 + s * 2352. WriteFile and Scratch serve tests that need such a file on disk.
 */
#include "CdxaImage.h"

#include <CdEdc.h>
#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>

namespace xatest {

namespace {

void PutLE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<Bytes> SplitPayload(const Bytes& stream)
{
    std::vector<Bytes> out;
    for (size_t at = 0; at < stream.size(); at += kPayload) {
        // Starts as zeros, so a short last piece is padded: 3000 bytes give two payloads, the
        // second with 676 bytes of data.
        Bytes p(kPayload, 0);
        std::memcpy(p.data(), stream.data() + at, std::min<size_t>(kPayload, stream.size() - at));
        out.push_back(p);
    }
    return out;
}

Bytes MakeCdxa(const std::vector<Bytes>& payloads, bool edc)
{
    const std::uint32_t data = std::uint32_t(payloads.size() * kRaw);
    Bytes file(44, 0);
    std::memcpy(file.data(), "RIFF", 4);
    // The file size less the 8 bytes of the RIFF header: two sectors give 4704 + 36 = 4740 for a
    // file of 4748 bytes.
    PutLE32(file.data() + 4, data + 36);
    std::memcpy(file.data() + 8, "CDXAfmt ", 8);
    PutLE32(file.data() + 16, 16);
    std::memcpy(file.data() + 36, "data", 4);
    PutLE32(file.data() + 40, data);
    for (size_t s = 0; s < payloads.size(); ++s) {
        Bytes raw(kRaw, 0);
        raw[0] = 0;
        std::memset(raw.data() + 1, 0xFF, 10);
        raw[15] = 2;               // mode 2
        raw[18] = raw[22] = 0x20;  // subheader: Form 2
        std::memcpy(raw.data() + 24, payloads[s].data(), std::min<size_t>(kPayload, payloads[s].size()));
        // Comes after the subheader and payload are in, as the code covers bytes 16 to 2347 and is
        // stored right behind them.
        if (edc)
            PutLE32(raw.data() + 2348, ComputeCdEdc(raw.data(), 2348, 16));
        file.insert(file.end(), raw.begin(), raw.end());
    }
    return file;
}

Bytes PackPayload(bool mpeg2, int seed)
{
    Bytes p(kPayload, 0);
    for (int i = 0; i < kPayload; ++i)
        p[size_t(i)] = std::uint8_t(i * 7 + seed);
    const std::uint8_t two[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    const std::uint8_t one[] = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x91};
    if (mpeg2)
        std::memcpy(p.data(), two, sizeof two);
    else
        std::memcpy(p.data(), one, sizeof one);
    return p;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Scratch()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    // CreateDirectoryA makes one level at a time, so the root comes first.
    const std::string root = mvxtest::fixtureDir() + "xasectors_scratch";
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string dir = root + "\\" + name + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

}  // namespace xatest
