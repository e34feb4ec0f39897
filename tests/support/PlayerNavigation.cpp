/*
 * Reads the navigation packs of a program stream into one record per VOBU, works out from the
 * coded pictures when each VOBU is really shown, and compares the two. ReadNavigation builds the
 * records in stream order and hands each VOBU's video packets to PresentVobu; the two checks then
 * work on that list, one of them together with the bytes of a title set IFO. Both checks gather
 * their texts in a Findings and return them, so an empty list means that no disagreement was
 * found. Times are in 90 kHz ticks, and in whole frames where a BCD time is compared.
 */
#include "PlayerNavigation.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace testsupport {

namespace {

// The first byte is widened before the shift, so 80 00 00 00 gives 2147483648 and not a negative
// number. The caller must have checked that four bytes are there.
long long Be32(const uint8_t* p)
{
    return ((long long)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
int Be16(const uint8_t* p)
{
    return (p[0] << 8) | p[1];
}
// 0x59 gives 5 * 10 + 9 = 59.
int Bcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 15);
}

// A BCD time of the IFO or a navigation pack (hours, minutes, seconds,
// frames with the frame-rate code in bits 7-6 of the last byte) in frames
// of its rate, and that rate's picture length in 90 kHz ticks.
struct BcdTime {
    double frames = 0;
    double ticksPerPicture = 0;
};
// Rate code 3 means 30000/1001 frames a second, every other code 25. 00 00 02 45 is 2 * 25 + 5 =
// 55 frames of 3600 ticks; with C5 as its last byte it is about 64.94 frames of 3003 ticks, so the
// count can be fractional and callers round it.
BcdTime ReadBcdTime(const uint8_t* p)
{
    BcdTime t;
    const double fps = (p[3] >> 6) == 3 ? 30000.0 / 1001 : 25.0;
    t.frames = (Bcd(p[0]) * 3600 + Bcd(p[1]) * 60 + Bcd(p[2])) * fps + Bcd(p[3] & 0x3F);
    t.ticksPerPicture = 90000.0 / fps;
    return t;
}
long long BcdTicks(const uint8_t* p)
{
    const BcdTime t = ReadBcdTime(p);
    return std::llround(t.frames * t.ticksPerPicture);
}

// Frame rates as numerator and denominator, indexed by the rate code of a sequence header. Row 0
// only fills the place of a code that PresentVobu does not accept.
const double kRates[9][2] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                             {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

// The pictures of one VOBU's video, in stream order, with the time each is
// shown from its group's stamped picture.
void PresentVobu(const std::vector<uint8_t>& bytes, const std::vector<const ClockPacket*>& video, double& tpp,
                 NavVobu& v)
{
    // The payloads are joined first because a start code may straddle two packets; starts keeps
    // the offset at which each packet begins, to find a picture's packet again.
    std::vector<uint8_t> es;
    std::vector<std::pair<size_t, const ClockPacket*>> starts;
    for (const ClockPacket* p : video) {
        starts.emplace_back(es.size(), p);
        es.insert(es.end(), bytes.begin() + p->payload, bytes.begin() + p->payload + p->payloadLength);
    }
    struct Picture {
        int group, reference;
        bool stamped;
        long long pts;
    };
    std::vector<Picture> pictures;
    int group = 0;
    size_t k = 0, stampedPacket = (size_t)-1;
    for (size_t i = 0; i + 3 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1)
            continue;
        const int code = es[i + 3];
        // tpp belongs to the caller, so a VOBU without a sequence header goes on with the rate of
        // an earlier one. Code 3 gives 90000 * 1 / 25 = 3600 ticks.
        if (code == 0xB3 && i + 8 <= es.size()) {
            const int rate = es[i + 7] & 15;
            if (rate >= 1 && rate <= 8)
                tpp = 90000.0 * kRates[rate][1] / kRates[rate][0];
        } else if (code == 0xB8) {
            // Temporal references start again at 0 in each group, so pictures are told apart by
            // group as well.
            ++group;
        } else if (code == 0x00 && i + 6 <= es.size()) {
            // Moves k to the last packet that begins at or before this start code. It only goes
            // forward, as i does.
            while (k + 1 < starts.size() && starts[k + 1].first <= i)
                ++k;
            // The temporal reference has ten bits, eight in one byte and two at the top of the
            // next: 01 40 gives 4 + 1 = 5.
            Picture p{group, (es[i + 4] << 2) | (es[i + 5] >> 6), false, 0};
            // A stamp belongs to the first picture that starts in its packet.
            if (starts[k].second->hasPts && stampedPacket != k) {
                stampedPacket = k;
                p.stamped = true;
                p.pts = starts[k].second->pts;
            }
            pictures.push_back(p);
        }
        // Together with the loop's own step this passes all four bytes of the start code.
        i += 3;
    }
    v.pictures = (int)pictures.size();
    v.ticksPerPicture = tpp;
    if (pictures.empty() || tpp <= 0)
        return;
    // A stamped picture with reference 2, PTS 10000 and 3600 ticks a picture puts its group's base
    // at 10000 - 7200 = 2800; the picture with reference 5 is then shown at 20800. Only the first
    // stamp of a group counts.
    std::map<int, double> base;  // per group: when its temporal reference 0 is shown
    for (const Picture& p : pictures)
        if (p.stamped && !base.count(p.group))
            base[p.group] = double(p.pts) - p.reference * tpp;
    double from = 0, to = 0;
    bool first = true;
    // Stream order is not display order, so the earliest start and the latest end are searched
    // among all pictures. v gets its times only after the loop, so one group without a stamp
    // leaves both unset.
    for (const Picture& p : pictures) {
        auto b = base.find(p.group);
        if (b == base.end())
            return;  // a group without a stamp: unknown
        const double shown = b->second + p.reference * tpp;
        if (first || shown < from)
            from = shown;
        if (first || shown + tpp > to)
            to = shown + tpp;
        first = false;
    }
    v.shownFrom = std::llround(from);
    v.shownTo = std::llround(to);
}

}  // namespace

std::vector<NavVobu> ReadNavigation(const std::vector<uint8_t>& bytes, const ClockReading& r)
{
    std::vector<NavVobu> vobus;
    std::vector<int> firstPack;  // pack index of each VOBU's navigation pack
    for (size_t i = 0; i + 1 < r.navigation.size(); ++i) {
        const ClockNavPacket& a = r.navigation[i];
        const ClockNavPacket& b = r.navigation[i + 1];
        // A navigation pack holds two packets in a row, told apart by their first payload byte, 0
        // and then 1. The second needs 0x35 = 53 bytes: that byte, and the 52 up to the end of the
        // last field read below.
        if (a.pack < 0 || a.pack != b.pack || a.payloadLength < 0x3C || b.payloadLength < 0x35 ||
            bytes[(size_t)a.payload] != 0x00 || bytes[(size_t)b.payload] != 0x01)
            continue;
        const uint8_t* pci = &bytes[(size_t)a.payload + 1];
        const uint8_t* dsi = &bytes[(size_t)b.payload + 1];
        NavVobu v;
        v.sector = r.packs[(size_t)a.pack].pos / 2048;
        v.pciLbn = Be32(pci);
        v.start = Be32(pci + 12);
        v.end = Be32(pci + 16);
        v.elapsed = BcdTicks(pci + 24);
        v.dsiLbn = Be32(dsi + 4);
        v.vob = Be16(dsi + 24);
        v.cell = dsi[27];
        v.vobStart = Be32(dsi + 32 + 12);
        v.vobEnd = Be32(dsi + 32 + 16);
        vobus.push_back(v);
        firstPack.push_back(a.pack);
        // The second packet of the pair is used up too.
        ++i;
    }
    // Both outlive the loop: tpp carries the picture length from one VOBU to the next, and p walks
    // the packets once, which relies on their being in pack order.
    double tpp = 0;
    size_t p = 0;
    for (size_t k = 0; k < vobus.size(); ++k) {
        // A VOBU reaches up to the pack of the next navigation pack, the last one to the end of
        // the stream.
        const int end = k + 1 < vobus.size() ? firstPack[k + 1] : (int)r.packs.size();
        std::vector<const ClockPacket*> video;
        while (p < r.packets.size() && r.packets[p].pack < firstPack[k])
            ++p;
        for (; p < r.packets.size() && r.packets[p].pack < end; ++p)
            if (r.packets[p].kind == StreamKind::Video)
                video.push_back(&r.packets[p]);
        PresentVobu(bytes, video, tpp, vobus[k]);
    }
    return vobus;
}

namespace {

// Keeps the first limit texts and only counts the rest: with a limit of 20, 23 findings become 20
// texts and "3 findings more". done() adds that line to the list itself, so it is to be called
// once, at the end.
struct Findings {
    std::vector<std::string> list;
    size_t limit, more = 0;
    explicit Findings(size_t l) : limit(l) {}
    void add(const std::string& text)
    {
        if (list.size() < limit)
            list.push_back(text);
        else
            ++more;
    }
    std::vector<std::string> done()
    {
        if (more)
            list.push_back(std::to_string(more) + " findings more");
        return list;
    }
};

// Rounds to the nearest frame: 10800 ticks at 3600 are 3. An unknown picture length gives 0.
long long Frames(long long ticks, double tpp)
{
    return tpp > 0 ? std::llround(double(ticks) / tpp) : 0;
}

}  // namespace

std::vector<std::string> CheckNavigation(const std::vector<NavVobu>& vobus, size_t limit)
{
    Findings f(limit);
    std::map<std::pair<int, int>, long long> cellStart;
    std::map<int, std::pair<long long, long long>> vobTimes;  // first start, last end
    for (size_t k = 0; k < vobus.size(); ++k) {
        const NavVobu& v = vobus[k];
        if (v.pciLbn != v.sector || v.dsiLbn != v.sector)
            f.add(Format("VOBU at sector %lld names sector %lld (PCI) and %lld (DSI)", v.sector, v.pciLbn, v.dsiLbn));
        // Skipped where the pictures gave no time; one tick of difference is let pass.
        if (v.shownFrom >= 0 && (std::llabs(v.start - v.shownFrom) > 1 || std::llabs(v.end - v.shownTo) > 1))
            f.add(Format("VOBU at sector %lld runs %lld..%lld, its %d pictures are shown %lld..%lld", v.sector, v.start,
                         v.end, v.pictures, v.shownFrom, v.shownTo));
        if (k > 0 && vobus[k - 1].vob == v.vob && vobus[k - 1].end != v.start)
            f.add(Format("VOBU at sector %lld starts at %lld, the one before it ends at %lld", v.sector, v.start,
                         vobus[k - 1].end));
        // Cells are keyed with their VOB, so equal cell numbers in two VOBs stay apart.
        const auto cell = std::make_pair(v.vob, v.cell);
        if (!cellStart.count(cell))
            cellStart[cell] = v.start;
        // Compared in frames because a BCD time is not exact in ticks: one second at 30000/1001
        // reads as 90000 ticks while 30 pictures last 90090, and both round to 30 frames.
        if (Frames(v.elapsed, v.ticksPerPicture) != Frames(v.start - cellStart[cell], v.ticksPerPicture))
            f.add(Format("VOBU at sector %lld: cell elapsed time %lld ticks, %lld since the cell's first VOBU",
                         v.sector, v.elapsed, v.start - cellStart[cell]));
        if (!vobTimes.count(v.vob))
            vobTimes[v.vob].first = v.start;
        vobTimes[v.vob].second = v.end;
    }
    // Needs a pass of its own, since a VOB's last end is known only after all its VOBUs were seen.
    for (const NavVobu& v : vobus) {
        const auto& t = vobTimes[v.vob];
        if (v.vobStart != t.first || v.vobEnd != t.second)
            f.add(Format("VOBU at sector %lld gives VOB %d the times %lld..%lld, its VOBUs run %lld..%lld", v.sector,
                         v.vob, v.vobStart, v.vobEnd, t.first, t.second));
    }
    return f.done();
}

std::vector<std::string> CheckTitleSetTimes(const std::vector<uint8_t>& ifo, const std::vector<NavVobu>& vobus,
                                            size_t limit)
{
    Findings f(limit);
    const auto inside = [&ifo](long long at, long long n) { return at >= 0 && at + n <= (long long)ifo.size(); };
    // The length is tested first, as the name and the two table pointers further down are read
    // from these 0xE8 bytes.
    if (!inside(0, 0xE8) || std::string(ifo.begin(), ifo.begin() + 12) != "DVDVIDEO-VTS") {
        f.add("not a title set IFO");
        return f.done();
    }
    std::map<long long, size_t> atSector;
    for (size_t k = 0; k < vobus.size(); ++k)
        atSector[vobus[k].sector] = k;
    const double tpp = vobus.empty() ? 0 : vobus.front().ticksPerPicture;

    // Per program chain, its VOBUs in play order with their chain times.
    struct Span {
        long long from, to, sector;
    };
    std::vector<std::vector<Span>> chains;
    std::vector<long long> chainLength;
    const long long pgcit = Be32(&ifo[0xCC]) * 2048;
    if (!inside(pgcit, 8)) {
        f.add("no program chain table");
        return f.done();
    }
    const int pgcs = Be16(&ifo[(size_t)pgcit]);
    for (int p = 0; p < pgcs && inside(pgcit + 8 + 8 * p, 8); ++p) {
        // Eight bytes of table header, then eight per chain, whose last four are the chain's
        // offset from the table: the second chain's is read at 8 + 8 + 4 = 20.
        const long long pgc = pgcit + Be32(&ifo[(size_t)(pgcit + 8 + 8 * p + 4)]);
        if (!inside(pgc, 0xEC))
            break;
        const int cells = ifo[(size_t)pgc + 3];
        const long long table = pgc + Be16(&ifo[(size_t)pgc + 0xE8]);
        std::vector<Span> chain;
        long long length = 0;
        double cellFrames = 0;
        for (int c = 0; c < cells && inside(table + 24 * c, 24); ++c) {
            const uint8_t* cp = &ifo[(size_t)(table + 24 * c)];
            const long long first = Be32(cp + 8), lastStart = Be32(cp + 16), lastEnd = Be32(cp + 20);
            // Added up unrounded and before the sectors are looked up, so that a cell with unknown
            // sectors still counts in the chain's total below.
            cellFrames += ReadBcdTime(cp + 4).frames;
            auto a = atSector.find(first), b = atSector.find(lastStart);
            if (a == atSector.end() || b == atSector.end() || b->second < a->second) {
                f.add(Format("PGC %d cell %d: sectors %lld and %lld are no VOBUs of the title VOBs", p + 1, c + 1,
                             first, lastStart));
                continue;
            }
            const long long from = vobus[a->second].start, to = vobus[b->second].end;
            const long long want = Frames(to - from, tpp), got = std::llround(ReadBcdTime(cp + 4).frames);
            if (got != want)
                f.add(Format("PGC %d cell %d lasts %lld frames, its VOBUs %lld", p + 1, c + 1, got, want));
            // Moves each VOBU from stream time to chain time, where length is the sum of the cells
            // before: with length 90000, a cell from 40000 and a VOBU at 50000, it starts at
            // 100000.
            for (size_t k = a->second; k <= b->second && vobus[k].sector <= lastEnd; ++k)
                chain.push_back({length + vobus[k].start - from, length + vobus[k].end - from, vobus[k].sector});
            length += to - from;
        }
        const long long pgcFrames = std::llround(ReadBcdTime(&ifo[(size_t)pgc + 4]).frames);
        if (pgcFrames != std::llround(cellFrames))
            f.add(Format("PGC %d lasts %lld frames, its cells %lld", p + 1, pgcFrames,
                         (long long)std::llround(cellFrames)));
        // Added even when no cell was usable, so that time map m still meets chain m.
        chains.push_back(chain);
        chainLength.push_back(length);
    }

    const long long tmapt = Be32(&ifo[0xD4]) * 2048;
    if (!inside(tmapt, 8)) {
        f.add("no time map table");
        return f.done();
    }
    const int maps = Be16(&ifo[(size_t)tmapt]);
    if (maps != (int)chains.size())
        f.add(Format("%d time maps for %d program chains", maps, (int)chains.size()));
    for (int m = 0; m < maps && m < (int)chains.size() && inside(tmapt + 8 + 4 * m, 4); ++m) {
        const long long map = tmapt + Be32(&ifo[(size_t)(tmapt + 8 + 4 * m)]);
        if (!inside(map, 4))
            break;
        const int unit = ifo[(size_t)map], entries = Be16(&ifo[(size_t)map + 2]);
        if (unit <= 0) {
            f.add(Format("time map %d has time unit 0", m + 1));
            continue;
        }
        std::vector<long long> want;
        size_t k = 0;
        // One entry for each multiple of the unit strictly inside the chain: a unit of 4 s in a
        // chain of 10 s wants entries at 4 and 8 s, in a chain of exactly 8 s only the one at 4 s.
        for (long long t = 90000LL * unit; t < chainLength[m]; t += 90000LL * unit) {
            // A VOBU that ends exactly at t is passed over, since the next one presents t. k need
            // not go back, as t only grows.
            while (k + 1 < chains[m].size() && chains[m][k].to <= t)
                ++k;
            want.push_back(chains[m][k].sector);
        }
        if (entries != (int)want.size())
            f.add(Format("time map %d has %d entries, its chain of %.2f s needs %d", m + 1, entries,
                         chainLength[m] / 90000.0, (int)want.size()));
        for (int e = 0; e < entries && e < (int)want.size() && inside(map + 4 + 4 * e, 4); ++e) {
            // The top bit is not part of the sector number: 0x80000010 names sector 16.
            const long long sector = Be32(&ifo[(size_t)(map + 4 + 4 * e)]) & 0x7FFFFFFF;
            if (sector != want[(size_t)e])
                f.add(Format("time map %d entry %d (%d s) names sector %lld, the VOBU presenting it is at %lld", m + 1,
                             e + 1, (e + 1) * unit, sector, want[(size_t)e]));
        }
    }
    return f.done();
}

}  // namespace testsupport
