// The mplex library under Wine: ffmpeg-made elementary streams multiplexed
// into a DVD and a VCD stream, which the host check hands to dvdauthor,
// lsdvd and vcdimager and compares with ffmpeg's stream copies; and a log
// handler whose exception for a bad input unwinds through the library's C
// logging to the caller, which goes on multiplexing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SmokeFiles.h"

#include <format_codes.h>
#include <mjpeg_logging.h>

#include <bits.hpp>
#include <interact.hpp>
#include <multiplexor.hpp>
#include <outputstrm.hpp>

namespace {

struct MuxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The level of errors: the library defines its levels in its C file only.
constexpr log_level_t kLogError = 4;

// Fatal and error messages end the multiplexing by an exception, as the
// program's front end will; the rest is kept for the failure messages.
std::string g_log;
void throwingHandler(log_level_t level, const char message[])
{
    if (level >= kLogError)
        throw MuxError(message);
    g_log += message;
    g_log += '\n';
}

class FileInput : public IBitStream {
public:
    explicit FileInput(const std::string& path) : name_(path)
    {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_)
            mjpeg_error_exit1("cannot open %s", path.c_str());
        streamname = name_.c_str();
        SetBufSize(BUFFER_SIZE);
        eobs = false;
        byteidx = 0;
        if (!ReadIntoBuffer() && buffered == 0)
            mjpeg_error_exit1("cannot read %s", path.c_str());
    }
    ~FileInput() override
    {
        if (file_)
            std::fclose(file_);
    }

private:
    size_t ReadStreamBytes(uint8_t* buf, size_t n) override { return std::fread(buf, 1, n, file_); }
    bool EndOfStream() override { return std::feof(file_) != 0; }

    std::string name_;
    FILE* file_ = nullptr;
};

class FileOutput : public OutputStream {
public:
    explicit FileOutput(const std::string& path) : path_(path) {}
    ~FileOutput() override
    {
        if (file_)
            std::fclose(file_);
    }
    int Open() override
    {
        file_ = std::fopen(path_.c_str(), "wb");
        if (!file_)
            mjpeg_error_exit1("cannot write %s", path_.c_str());
        segment_len = 0;
        return 0;
    }
    void Close() override
    {
        if (file_ && std::fclose(file_) != 0)
            mjpeg_error_exit1("cannot close %s", path_.c_str());
        file_ = nullptr;
    }
    uint64_t SegmentSize() override { return segment_len; }
    void NextSegment() override { mjpeg_error_exit1("no segments in a smoke test"); }
    void Write(uint8_t* data, unsigned len) override
    {
        if (std::fwrite(data, 1, len, file_) != len)
            mjpeg_error_exit1("cannot write %s", path_.c_str());
        segment_len += len;
    }

private:
    std::string path_;
    FILE* file_ = nullptr;
};

void multiplex(int format, const std::vector<std::string>& inputs, const std::string& output)
{
    std::vector<std::unique_ptr<FileInput>> owned;
    std::vector<IBitStream*> streams;
    for (const std::string& in : inputs) {
        owned.emplace_back(new FileInput(in));
        streams.push_back(owned.back().get());
    }
    MultiplexJob job;
    job.mux_format = format;
    job.outfile_pattern = output.c_str();
    job.SetupInputStreams(streams);
    FileOutput out(output);
    Multiplexor mux(job, out, nullptr);
    mux.Multiplex();
}

class MplexSmoke : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = mjpeg_log_set_handler(throwingHandler);
        g_log.clear();
    }
    void TearDown() override { mjpeg_log_set_handler(previous_); }
    mjpeg_log_handler_t previous_ = nullptr;
};

// A missing input fails in the stream's own check, an unrecognisable one in
// the library's input detection: both reach the caller as the exception.
TEST_F(MplexSmoke, ErrorOfABadInputReachesTheCallerAsTheHandlersException)
{
    const std::string bad = smoke::inputPath("not_mpeg.txt");
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {smoke::inputPath("missing.m2v"), "cannot open"},
        {bad, "unrecogniseable"},
    };
    for (const auto& c : cases) {
        std::string caught;
        try {
            multiplex(MPEG_FORMAT_DVD_NAV, {c.input}, smoke::outputPath("bad.mpg"));
        } catch (const MuxError& e) {
            caught = e.what();
        }
        EXPECT_NE(std::string::npos, caught.find(c.message)) << c.input << ": '" << caught << "'";
    }
    std::remove(smoke::outputPath("bad.mpg").c_str());
}

TEST_F(MplexSmoke, MultiplexesDvdAndVcdStreams)
{
    const struct {
        int format;
        const char* video;
        const char* audio;
        const char* output;
    } cases[] = {
        {MPEG_FORMAT_DVD_NAV, "mplex_dvd.m2v", "mplex_dvd.mp2", "mplex_dvd.mpg"},
        {MPEG_FORMAT_VCD, "mplex_vcd.m1v", "mplex_vcd.mp2", "mplex_vcd.mpg"},
    };
    for (const auto& c : cases) {
        std::string out = smoke::outputPath(c.output);
        std::remove(out.c_str());
        try {
            multiplex(c.format, {smoke::inputPath(c.video), smoke::inputPath(c.audio)}, out);
        } catch (const MuxError& e) {
            ADD_FAILURE() << c.output << ": " << e.what() << "\n" << g_log;
            continue;
        }
        std::vector<unsigned char> data;
        ASSERT_TRUE(smoke::readFile(out, data)) << c.output;
        // Whole 2048 or 2324 byte sectors, each starting with a pack header.
        ASSERT_GT(data.size(), 100000u) << c.output;
        EXPECT_EQ(0x00, data[0]);
        EXPECT_EQ(0x01, data[2]);
        EXPECT_EQ(0xBA, data[3]) << c.output;
    }
}

}  // namespace
