// Helpers of the shrink tests: requantiser doubles that keep what they
// wrote, a source folder copied from the fixtures, the joined title VOBs
// cut into VOBUs, and a log that records what the shrink reports.
#pragma once

#include "../copy/CopyTestUtil.h"

#include <DvdTypes.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace shrinktest {

using Bytes = std::vector<qorv::u8>;

// A VIDEO_TS folder of the fixtures: "dvd" (one title set), "dvd2" (two)
// or "real" (two of detailed 8 Mbit/s video, AC-3, MP2 and sub-pictures).
std::string sourceFolder(const std::string& name);
std::string reference(const std::string& name);  // a file of mpegdvd_shrink

// What every double wrote, by output name, and the factors it was given.
struct Requant {
    static std::map<std::string, Bytes> written;
    static std::vector<double> factors;
    static void reset();
    // The stream passes unchanged.
    static int identity(const char* in, const char* out, double factor);
    // Each picture loses its last eighth (layout only: the pictures no
    // longer decode, the start codes stay where a requantiser keeps them).
    static int dropBytes(const char* in, const char* out, double factor);
    // Each picture gains 4096 zero bytes.
    static int enlarge(const char* in, const char* out, double factor);
    // Writes an empty stream: every VOBU loses all its video.
    static int empty(const char* in, const char* out, double factor);
    // identity, but 1 for the second title set's streams.
    static int failSecondSet(const char* in, const char* out, double factor);
    static int stop(const char* in, const char* out, double factor);
    // The real requantiser engine at the program's share for the factor.
    static int engine(const char* in, const char* out, double factor);
    // The requantised streams of a title set ("01"), joined in order.
    static Bytes joined(const std::string& set);
};

// The copy tests' log; errors() counts its type 0 lines.
using Log = copytest::Log;
int errors();

struct Steps {
    static std::vector<int> seen;
    static int record(int step);
};

// The title VOBs of a title set as packs grouped into VOBUs (each from its
// navigation pack to the next); packs before the first one are dropped.
struct Vobu {
    int start = 0;  // sector of the navigation pack
    std::vector<const qorv::u8*> packs;
};
std::vector<Vobu> vobusOf(const Bytes& titleVobs);

// The payload of a video pack (offset and length of its pack info word).
Bytes payloadOf(const qorv::u8* pack);
bool isVideo(const qorv::u8* pack);

Bytes readAll(const std::string& path);
std::vector<std::string> filesIn(const std::string& dir);

}  // namespace shrinktest
