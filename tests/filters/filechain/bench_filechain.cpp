// Reading speed of the multiple-file source: a puller takes the whole
// stream through SyncReadAligned in 64 KB samples, as the splitter pulls,
// once in list mode over the title's VOB files and once in DVD title mode
// over its first PGC.
//   bench_filechain.exe LIST
#include <BaseAllocator.h>
#include <MultiFileSourceFilter.h>
#include <SourceMessage.h>

#include <cstdio>
#include <string>

namespace {

void Print(const char* text, const char* title, UINT)
{
    std::printf("message: %s (%s)\n", text, title);
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

// Times one full read of the list: mode 0 takes the plain list, mode 2 the title. Returns 0, or 1
// after a message when the load or the title setup fails.
int Pull(const std::wstring& list, int mode)
{
    HRESULT hr = S_OK;
    auto* filter = static_cast<MultiFileSourceFilter*>(MultiFileSourceFilter::CreateInstance(nullptr, &hr));
    // Base-class objects start with a reference count of zero, so this takes the reference that
    // NonDelegatingRelease gives back at the end.
    filter->NonDelegatingAddRef();
    if (filter->Load(list.c_str(), nullptr) != S_OK) {
        std::printf("cannot load the list\n");
        return 1;
    }
    OutputPin* pin = filter->Pin();
    pin->ResetStreams();
    pin->SetReadMode(mode);
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Stream);
    mt.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
    if (pin->CheckMediaType(&mt) != S_OK) {
        std::printf("title setup failed\n");
        return 1;
    }
    IMemAllocator* allocator = nullptr;
    CreateMemoryAllocator(&allocator);
    const long chunk = 65536;
    ALLOCATOR_PROPERTIES want = {1, chunk, 1, 0}, got = {};
    allocator->SetProperties(&want, &got);
    allocator->Commit();
    IMediaSample* sample = nullptr;
    allocator->GetBuffer(&sample, nullptr, nullptr, 0);
    LONGLONG total = 0;
    pin->Length(&total, nullptr);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    LONGLONG bytes = 0;
    for (LONGLONG at = 0;; at += chunk) {
        // Sample times carry byte positions scaled by 10000000: the second chunk spans
        // 655360000000 to 1310720000000. SyncReadAligned takes its position and length from them.
        REFERENCE_TIME a = at * 10000000, b = (at + chunk) * 10000000;
        sample->SetTime(&a, &b);
        if (pin->SyncReadAligned(sample) != S_OK)
            break;
        bytes += sample->GetActualDataLength();
        // A short sample is the last one; a stream of an exact multiple of 65536 bytes ends at the
        // following read instead.
        if (sample->GetActualDataLength() < chunk)
            break;
    }
    QueryPerformanceCounter(&end);
    const double s = Seconds(start, end);
    // The size is cut to whole megabytes but the rate is not: 1572864 bytes print as 1 MB and
    // count as 1.5.
    std::printf("filechain %s: %lld MB in %.2f s = %.1f MB/s\n", mode ? "title mode" : "list mode",
                static_cast<long long>(bytes / 1048576), s, double(bytes) / 1048576.0 / s);
    sample->Release();
    allocator->Decommit();
    allocator->Release();
    filter->NonDelegatingRelease();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: bench_filechain LIST\n");
        return 2;
    }
    SetSourceMessageFn(Print);
    const std::string a = argv[1];
    const std::wstring list(a.begin(), a.end());
    // The bitwise operator does not short-circuit, so both modes run even if one fails, and either
    // failure makes the exit code 1.
    return Pull(list, 0) | Pull(list, 2);
}
