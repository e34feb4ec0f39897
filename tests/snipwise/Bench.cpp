// Throughput of the cut library's readers on a large program stream:
//   snipwise_bench.exe [program stream] [copies]
// Without a file it repeats the DVD fixture into a temporary stream of
// about 400 MB (copies: 1,000 by default).
#include "snipwise/HugeFile.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemStream.h"

#include "Fixtures.h"

#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

namespace {

// Elapsed ticks divided by ticks per second: 25,000,000 ticks at a rate of 10,000,000 make 2.5 s.
double seconds(LARGE_INTEGER from)
{
    LARGE_INTEGER now, rate;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&rate);
    return (double)(now.QuadPart - from.QuadPart) / (double)rate.QuadPart;
}

LARGE_INTEGER start()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    swtest::ScratchFile scratch("bench.mpg");
    if (argc > 1) {
        path = argv[1];
    } else {
        std::vector<unsigned char> dvd = swtest::readAll(swtest::fixture("dvd_mp2.mpg"));
        if (dvd.empty()) {
            fprintf(stderr, "no fixture: run the snipwise tests once, or name a program stream\n");
            return 1;
        }
        int copies = argc > 2 ? atoi(argv[2]) : 1000;
        hugefile out;
        if (!out.open(scratch.c_str(), hugefile::ModeCreate))
            return 1;
        for (int i = 0; i < copies; ++i)
            out.write(dvd.data(), (int)dvd.size());
        // The stream is closed before it is opened again for reading below, so that the reader
        // sees the complete file.
        out.close();
        path = scratch.path();
    }
    hugefile f;
    if (!f.open(path.c_str(), hugefile::ModeRead)) {
        fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    const double mb = (double)f.size() / 1048576.0;
    // Held until main returns, so it spans each use of the stream below.
    qorv::StreamState::Lock lock;
    qorv::SystemStream stream(&f);

    LARGE_INTEGER t = start();
    int result = stream.analyse();
    printf("analyse          %8.1f ms result %d (%.0f MB file)\n", seconds(t) * 1000.0, result, mb);

    t = start();
    // Counts start codes until the end marker comes back. This leaves the file position at the end
    // of the scan, which is why the next pass seeks to 0 first.
    long long codes = 0;
    while (stream.nextStartCode() != qorv::MPEG_NO_START_CODE)
        ++codes;
    double s = seconds(t);
    printf("start-code scan  %8.3f s  %8.1f MB/s  %lld codes\n", s, mb / s, codes);

    f.seek(0);
    t = start();
    int packets = 0;
    qorv::PacketHeader header;
    for (unsigned code; (code = stream.nextStartCode()) != qorv::MPEG_NO_START_CODE;) {
        if (code == qorv::MPEG2_VIDEO_STREAM || code == qorv::MPEG2_AUDIO_STREAM) {
            header.read(&f, code);
            // Jumps over the packet body, so the search resumes at the next header and the payload
            // is not scanned. Other start codes are merely passed.
            f.seek(header.bodyEnd());
            ++packets;
        }
    }
    s = seconds(t);
    printf("packet walk      %8.3f s  %8.1f MB/s  %d packets\n", s, mb / s, packets);

    swtest::ScratchFile copy("bench_copy.mpg");
    hugefile out;
    out.open(copy.c_str(), hugefile::ModeCreate);
    f.seek(0);
    t = start();
    // The count is an int, so a file of 2 GB or more is copied only up to 0x7FFFFFFF bytes. The
    // rate below is therefore worked out from the bytes copied, not from the file size.
    int copied = stream.copyBuffered(&out, (int)(f.size() < 0x7FFFFFFF ? f.size() : 0x7FFFFFFF));
    s = seconds(t);
    printf("buffered copy    %8.3f s  %8.1f MB/s  %d bytes\n", s, (double)copied / 1048576.0 / s, copied);
    return 0;
}
