// One title PGC through the title reader, as the DVD copy job reads it:
//   mpegdvd_titleread_tool.exe SRC VTS PGC OUTFILE
// (PGC counts from 1). Exit 0 when the whole range was written.
#include <DvdTitleReader.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

static int PrintLog(int type, const char* text)
{
    if (type <= 1)
        std::fprintf(stderr, "%s\n", text);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: mpegdvd_titleread_tool SRC VTS PGC OUTFILE\n");
        return 2;
    }
    qorv::DvdTitleReader reader(PrintLog);
    if (reader.load(argv[1]) != 0)
        return 1;
    reader.openVobs(std::atoi(argv[2]), 1);
    if (reader.setPgc(std::atoi(argv[3]) - 1) != 0)
        return 1;
    FILE* out = std::fopen(argv[4], "wb");
    if (!out)
        return 1;
    const qorv::s64 size = reader.size();
    qorv::s64 total = 0;
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        const int n = reader.read(buffer.data(), int(buffer.size()));
        if (n <= 0)
            break;
        if (std::fwrite(buffer.data(), 1, size_t(n), out) != size_t(n)) {
            std::fclose(out);
            return 1;
        }
        total += n;
    }
    std::fclose(out);
    std::printf("read %lld of %lld bytes\n", static_cast<long long>(total), static_cast<long long>(size));
    return total == size ? 0 : 1;
}
