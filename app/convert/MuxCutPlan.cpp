#include "MuxCutPlan.h"

#include <mpegcore/StartCodes.h>

#include <algorithm>
#include <cstdio>

namespace mux {

std::vector<uint64_t> FindGopStarts(const std::string& videoPath)
{
    std::vector<uint64_t> starts;
    FILE* f = std::fopen(videoPath.c_str(), "rb");
    if (!f)
        return starts;
    std::vector<uint8_t> buf(1 << 16);
    mpegcore::StartCodeWindow window;
    uint64_t pos = 0;
    // The sequence header (and its extensions) that leads the next GOP.
    uint64_t lead = UINT64_MAX;
    bool first = true;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        for (size_t i = 0; i < n; ++i, ++pos) {
            if (!window.push(buf[i]))
                continue;
            const uint8_t code = window.code();
            uint64_t at = pos - 3;
            if (code == mpegcore::kSequenceHeaderCode) {
                lead = at;
            } else if (code == mpegcore::kGroupStartCode) {
                uint64_t start = lead != UINT64_MAX ? lead : at;
                if (!first && start > 0)
                    starts.push_back(start);
                first = false;
                lead = UINT64_MAX;
            } else if (code != mpegcore::kExtensionStartCode && code != mpegcore::kUserDataCode) {
                lead = UINT64_MAX;
            }
        }
    }
    std::fclose(f);
    return starts;
}

bool OutputMayReach(uint64_t inputBytes, uint64_t limitBytes)
{
    // Packs, packet headers, navigation packs and the padding of part-filled
    // sectors add about a tenth to the streams; twice their size and a MiB
    // more is far beyond what any stream's sectors add.
    return inputBytes * 2 + (1u << 20) > limitBytes;
}

unsigned VideoPayloadOfSector(const uint8_t* s, unsigned len)
{
    unsigned i = 0, sum = 0;
    while (i + 6 <= len) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            break;
        uint8_t id = s[i + 3];
        if (id == 0xBA) {
            if ((s[i + 4] & 0xC0) == 0x40) {
                if (i + 14 > len)
                    break;
                i += 14 + (s[i + 13] & 7);
            } else {
                i += 12;
            }
            continue;
        }
        if (id == 0xB9)
            break;
        unsigned start = i + 6;
        unsigned end = start + ((s[i + 4] << 8) | s[i + 5]);
        if (end > len)
            end = len;
        if (id >= 0xE0 && id <= 0xEF && start < end) {
            unsigned h = start;
            if ((s[h] & 0xC0) == 0x80) {
                h = h + 3 <= end ? h + 3 + s[h + 2] : end;
            } else {
                while (h < end && s[h] == 0xFF)
                    ++h;
                if (h < end && (s[h] & 0xC0) == 0x40)
                    h += 2;
                if (h < end)
                    h += (s[h] & 0xF0) == 0x20 ? 5 : (s[h] & 0xF0) == 0x30 ? 10 : 1;
            }
            if (h < end)
                sum += end - h;
        }
        i = end;
    }
    return sum;
}

MuxCountingOutput::MuxCountingOutput(const std::vector<uint64_t>& gopStarts)
    : gops_(gopStarts), gopOut_(gopStarts.size(), UINT64_MAX)
{}

void MuxCountingOutput::Write(uint8_t* data, unsigned len)
{
    if (clock_)
        clock_->Tick();
    uint64_t video = video_ + VideoPayloadOfSector(data, len);
    // A GOP whose first byte this sector carries begins at the sector.
    while (next_ < gops_.size() && gops_[next_] < video)
        gopOut_[next_++] = output_;
    video_ = video;
    output_ += len;
}

std::vector<uint64_t> PlanCuts(const std::vector<uint64_t>& gopStarts, const std::vector<uint64_t>& gopOutput,
                               uint64_t total, const std::vector<int>& splitKiB, uint64_t reserve,
                               const std::vector<uint64_t>& avoid)
{
    std::vector<uint64_t> cuts;
    if (splitKiB.empty())
        return cuts;
    size_t entry = 0, beyond = 0;
    auto limitOf = [&](size_t k) -> uint64_t {
        const int kib = k < splitKiB.size() ? splitKiB[k] : splitKiB[beyond];
        return kib > 0 ? static_cast<uint64_t>(kib) * 1024 : 0;
    };
    // The places a part may end: every GOP start the pass reached, then the
    // end of the output.
    size_t reached = 0;
    while (reached < gopStarts.size() && reached < gopOutput.size() && gopOutput[reached] != UINT64_MAX)
        ++reached;
    auto positionOf = [&](size_t g) { return g < reached ? gopOutput[g] : total; };

    uint64_t partStart = 0;
    const size_t none = SIZE_MAX;
    size_t fits = none;  // the last GOP start at which the part still fits
    bool first = true;
    for (size_t g = 0; g <= reached;) {
        const uint64_t limit = limitOf(entry);
        if (limit == 0)
            break;
        // The end of the output needs no room for a cut.
        if (positionOf(g) - partStart + (g == reached ? 0 : reserve) <= limit) {
            if (g == reached)
                break;  // the rest fits
            if (std::find(avoid.begin(), avoid.end(), gopStarts[g]) == avoid.end())
                fits = g;
            ++g;
            continue;
        }
        if (fits == none && first && entry + 1 < splitKiB.size()) {
            // Too little room left for a single GOP: begin with the next size.
            beyond = ++entry;
            continue;
        }
        // A GOP larger than the part makes a part of its own.
        const size_t cut = fits != none ? fits : g;
        if (cut == reached)
            break;
        cuts.push_back(gopStarts[cut]);
        partStart = gopOutput[cut];
        fits = none;
        first = false;
        ++entry;
        g = cut + 1;
    }
    return cuts;
}

}  // namespace mux
