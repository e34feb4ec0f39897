// The Wine-side damage loop: the main of every target exe.
//
//   fuzz_X.exe [--runs N] [--seconds S] [--seed N] [--max-len BYTES]
//              [--timeout S] [--findings DIR] SEED_FILE_OR_FOLDER...
//   fuzz_X.exe --replay FILE...
//
// Every input goes to the target in a guard-page buffer of exactly its
// length, so a read of one byte past it faults at once. A fault, an abort,
// an exception leaving the target or an input that runs longer than the
// timeout stops the loop and leaves the input as crash-, abort-,
// exception- or timeout-<hash> in the findings folder; the exit code is
// then 1. The same seed number gives the same inputs in the same order.
#include "FuzzTarget.h"
#include "GuardedBuffer.h"
#include "Mutator.h"

#include <windows.h>
#include <io.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace mvxfuzz {

SeedMaker& extraSeeds()
{
    static SeedMaker maker = nullptr;
    return maker;
}

}  // namespace mvxfuzz

namespace {

using mvxfuzz::Bytes;

std::string g_findings = ".";
FILE* g_log = stderr;  // the loop's own messages; the target's output goes to NUL
const Bytes* g_current = nullptr;
volatile LONG g_reported = 0;
volatile DWORD g_inputStart = 0;  // tick count when the running input started; 0 between inputs
DWORD g_timeoutMs = 20000;
volatile long long g_done = 0;  // inputs run to their end so far
DWORD g_started = 0;            // tick count at the first input

std::uint64_t fnv1a(const Bytes& data)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : data)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

// Leaves the running input behind under a name that says what happened.
// Runs inside an exception filter or signal handler: plain Win32 calls only.
void reportFinding(const char* kind, const char* detail)
{
    if (InterlockedExchange(&g_reported, 1))
        return;
    char name[64];
    const Bytes empty;
    const Bytes& input = g_current ? *g_current : empty;
    std::snprintf(name, sizeof name, "%s-%016llx", kind, static_cast<unsigned long long>(fnv1a(input)));
    const std::string path = g_findings + "\\" + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!input.empty())
            WriteFile(h, input.data(), DWORD(input.size()), &written, nullptr);
        CloseHandle(h);
    }
    std::fprintf(g_log, "==fuzz== %s (%s) on input #%lld of %u bytes, %.1f s into the run\n==fuzz== reproducer: %s\n",
                 kind, detail, g_done + 1, unsigned(input.size()), (GetTickCount() - g_started) / 1000.0, path.c_str());
    std::fflush(g_log);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info)
{
    char detail[96];
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2)
        std::snprintf(detail, sizeof detail, "access violation, %s of %p at %p",
                      r->ExceptionInformation[0] ? "write" : "read",
                      reinterpret_cast<void*>(r->ExceptionInformation[1]), r->ExceptionAddress);
    else
        std::snprintf(detail, sizeof detail, "exception %08lx at %p", static_cast<unsigned long>(r->ExceptionCode),
                      r->ExceptionAddress);
    reportFinding("crash", detail);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int)
{
    reportFinding("abort", "abort or assertion");
    TerminateProcess(GetCurrentProcess(), 1);
}

DWORD WINAPI watchdog(void*)
{
    for (;;) {
        Sleep(200);
        const DWORD start = g_inputStart;
        // Signed: the two threads may see the tick count a step apart.
        if (start && LONG(GetTickCount() - start) > LONG(g_timeoutMs)) {
            reportFinding("timeout", "one input ran longer than the timeout");
            TerminateProcess(GetCurrentProcess(), 1);
        }
    }
}

bool runOne(const Bytes& input)
{
    g_current = &input;
    mvxtest::GuardedBuffer buffer(input);
    g_inputStart = GetTickCount() | 1;
    try {
        LLVMFuzzerTestOneInput(buffer.data(), buffer.size());
    } catch (const std::exception& e) {
        reportFinding("exception", e.what());
        return false;
    } catch (...) {
        reportFinding("exception", "not a std::exception");
        return false;
    }
    g_inputStart = 0;
    return true;
}

void addSeedFile(const std::string& path, std::size_t maxLength, std::vector<Bytes>& seeds)
{
    Bytes data = mvxtest::readWholeFile(path);
    if (data.size() > maxLength)
        data.resize(maxLength);
    seeds.push_back(std::move(data));
}

void addSeeds(const std::string& path, std::size_t maxLength, std::vector<Bytes>& seeds)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(g_log, "==fuzz== no seed %s\n", path.c_str());
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        addSeedFile(path, maxLength, seeds);
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    // Folder order differs between file systems; sorted, a run repeats.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        addSeedFile(path + "\\" + n, maxLength, seeds);
}

int usage()
{
    std::fprintf(stderr, "usage: fuzz_TARGET.exe [--runs N] [--seconds S] [--seed N] [--max-len BYTES] [--timeout S]\n"
                         "                       [--findings DIR] SEED_FILE_OR_FOLDER...\n"
                         "       fuzz_TARGET.exe --replay FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    long long runs = -1;
    double seconds = -1;
    std::uint64_t seed = 1;
    std::size_t maxLength = 256 * 1024;
    bool replay = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--runs" && hasValue)
            runs = std::atoll(argv[++i]);
        else if (a == "--seconds" && hasValue)
            seconds = std::atof(argv[++i]);
        else if (a == "--seed" && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--max-len" && hasValue)
            maxLength = std::size_t(std::atoll(argv[++i]));
        else if (a == "--timeout" && hasValue)
            g_timeoutMs = DWORD(std::atof(argv[++i]) * 1000);
        else if (a == "--findings" && hasValue)
            g_findings = argv[++i];
        else if (a == "--replay")
            replay = true;
        else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
            return usage();
        else
            paths.push_back(a);
    }
    g_started = GetTickCount();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
    CreateDirectoryA(g_findings.c_str(), nullptr);
    CloseHandle(CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr));

    if (replay) {
        for (const std::string& p : paths) {
            const Bytes input = mvxtest::readWholeFile(p);
            std::fprintf(stderr, "==fuzz== replaying %s (%u bytes)\n", p.c_str(), unsigned(input.size()));
            if (!runOne(input))
                return 1;
        }
        std::fprintf(stderr, "==fuzz== every input returned normally\n");
        return 0;
    }

    // Readers write their complaints about damaged input; millions of them
    // would only bury the loop's own report.
    const int logFd = _dup(2);
    if (logFd >= 0 && (g_log = _fdopen(logFd, "w")) != nullptr) {
        std::freopen("NUL", "w", stdout);
        std::freopen("NUL", "w", stderr);
    } else {
        g_log = stderr;
    }

    std::vector<Bytes> seeds;
    for (const std::string& p : paths)
        addSeeds(p, maxLength, seeds);
    if (mvxfuzz::extraSeeds()) {
        mvxfuzz::SeedList made;
        mvxfuzz::extraSeeds()(made);
        // A maker that finds nothing to make from (its fixtures not made, or
        // MVX_FIXTURE_DIR not set) leaves the run damaging empty inputs.
        if (made.empty())
            std::fprintf(g_log, "==fuzz== the target made no seeds of its own (MVX_FIXTURE_DIR: %s)\n",
                         std::getenv("MVX_FIXTURE_DIR") ? std::getenv("MVX_FIXTURE_DIR") : "not set");
        for (Bytes& b : made) {
            if (b.size() > maxLength)
                b.resize(maxLength);
            seeds.push_back(std::move(b));
        }
    }
    if (seeds.empty())
        seeds.push_back(Bytes());
    if (runs < 0 && seconds < 0)
        runs = 10000;

    // Every seed as it is first, then damaged copies. Damaged inputs are
    // kept in a small pool and damaged further, to get past more than one
    // check at a time.
    mvxfuzz::Mutator mutator(seed);
    mvxfuzz::Random& random = mutator.random();
    std::vector<Bytes> pool;
    const DWORD started = g_started = GetTickCount();
    DWORD lastReport = started;
    long long done = 0;
    for (const Bytes& s : seeds) {
        if (!runOne(s))
            return 1;
        g_done = ++done;
    }
    Bytes input;
    for (; runs < 0 || done < runs; ++done) {
        const DWORD now = GetTickCount();
        if (seconds >= 0 && now - started >= DWORD(seconds * 1000))
            break;
        if (now - lastReport >= 10000) {
            std::fprintf(g_log, "==fuzz== %lld inputs, %.0f/s\n", done, done * 1000.0 / (now - started + 1));
            std::fflush(g_log);
            lastReport = now;
        }
        if (!pool.empty() && random.chance(35))
            input = pool[random.below(pool.size())];
        else
            input = seeds[random.below(seeds.size())];
        if (seeds.size() > 1 && random.chance(5))
            mutator.splice(input, seeds[random.below(seeds.size())], maxLength);
        mutator.mutate(input, maxLength);
        if (!runOne(input))
            return 1;
        g_done = done + 1;
        if (pool.size() < 64)
            pool.push_back(input);
        else
            pool[random.below(pool.size())] = input;
    }
    const DWORD elapsed = GetTickCount() - started;
    std::fprintf(g_log, "==fuzz== done: %u seeds, %lld inputs in %.1f s, no finding\n", unsigned(seeds.size()), done,
                 elapsed / 1000.0);
    return 0;
}
