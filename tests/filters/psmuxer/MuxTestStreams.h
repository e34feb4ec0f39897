// Test doubles and readers for the multiplexer tests: an IDataSource over a
// byte vector (odd-sized pieces, an optional stall), a sink that collects
// what the engine writes, and a program-stream reader that splits a
// multiplexed stream back into its packs and elementary streams.
#pragma once

#include <MuxInterfaces.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

std::string PsFixturePath(const std::string& name);
std::vector<BYTE> LoadPsFixture(const std::string& name);
int PsFixtureCount(const std::string& name);  // the count ffprobe wrote, or -1

class VectorSource : public IDataSource {
public:
    // Pieces cycle through the given sizes; stallAfter >= 0 stops delivering
    // after that many bytes until Release().
    explicit VectorSource(std::vector<BYTE> data, std::vector<int> pieces = {1001, 4093, 517}, long stallAfter = -1);
    ~VectorSource();
    int GetData(const BYTE** data, long* length, int64_t* time) override;
    void Release();

private:
    std::vector<BYTE> data_;
    std::vector<int> pieces_;
    size_t pos_ = 0;
    size_t piece_ = 0;
    long stallAfter_;
    HANDLE release_;
};

class MemorySink : public IEventSink {
public:
    void Notify(int type, const void* data, long length) override;
    std::vector<BYTE> Bytes();
    std::vector<int> Events();

private:
    std::mutex lock_;
    std::vector<BYTE> bytes_;
    std::vector<int> events_;
};

struct PsPacket {
    int streamId;
    int64_t pts = -1;
    int64_t dts = -1;
    size_t packOffset;
};

struct PsPack {
    size_t offset;
    size_t size;
    int64_t scr;
    int muxRate;  // bit/s
    bool navigation;
};

struct PsContents {
    bool valid = true;
    std::string error;
    std::vector<PsPack> packs;
    std::vector<PsPacket> packets;
    std::map<int, std::vector<BYTE>> payloads;  // AC-3: without the 4-byte sub-header
    int paddingPackets = 0;
    bool endsWithEndCode = false;
};

PsContents ReadProgramStream(const std::vector<BYTE>& stream);
