/*
 * Loads a DVD folder's information files into models and serves the sectors of a chosen program
 * chain or cell as one continuous byte stream. The calls build on each other: load fills vmg_ and
 * vts_, openVobs sets titleSet_ and opens the stream, and setPgc or setCell then look up sectors
 * in vts_ and position that stream. The choice is kept as a list of sector runs in ranges_, with
 * range_ as the current run; read, tell, seek, size and eof translate between positions in that
 * list and positions in the VOB stream. With the audio filter on, reads go through pack_ one
 * 2048-byte pack at a time, and packCarry_ remembers what the caller has not received yet.
 */
#include "DvdTitleReader.h"

#include "IFileStream.h"
#include "IfoPrint.h"
#include "LogCallback.h"
#include "PackFirstPacket.h"
#include "PesViews.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace qorv {

namespace {

std::string Lower(std::string s)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char can have
    // for non-ASCII bytes.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string TwoDigits(int n)
{
    // Sixteen bytes hold any int with sign and terminator; numbers above 99 simply get more
    // digits.
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace

DvdTitleReader::DvdTitleReader(DvdLogFn log) : log_(log) {}

DvdTitleReader::~DvdTitleReader()
{
    closeVobs();
}

// A reader set through setFileReader replaces the disk access entirely. On the file path, a
// missing file, a failed read and an empty file all give 0, so callers need only one test.
int DvdTitleReader::readFile(const std::string& path, u8* buffer, int maximum) const
{
    if (fileReader_)
        return fileReader_(path, buffer, maximum);
    IFileStream f(path.c_str());
    if (!f.isOpen())
        return 0;
    const int n = f.read(buffer, maximum);
    f.close();
    return n > 0 ? n : 0;
}

std::string DvdTitleReader::name(const std::string& upper) const
{
    // Only the file name changes case; the folder is used exactly as it was given.
    return folder_ + "/" + (upperCase_ ? upper : Lower(upper));
}

int DvdTitleReader::load(std::string folder)
{
    LogCallback log(log_);
    folder_ = std::move(folder);
    // One more byte than the buffer takes tells a file that is too large.
    std::vector<u8> image(size_t(kImageBufferSize) + 1);
    int n = readFile(name("VIDEO_TS.IFO"), image.data(), kImageBufferSize + 1);
    if (n <= 0) {
        // The case that finds VIDEO_TS.IFO is settled here once; name() then applies it to each
        // later IFO and VOB name.
        upperCase_ = false;
        n = readFile(name("VIDEO_TS.IFO"), image.data(), kImageBufferSize + 1);
        if (n <= 0) {
            log << "no vmgi found" << logerror;
            return 1;
        }
    }
    if (n > kImageBufferSize) {
        log << "vmgi too large" << logerror;
        return 1;
    }
    auto vmg = std::make_unique<ifo::VmgInfo>();
    ifo::loadVmgInfo(image.data(), n, vmg.get());
    ifo::printVmgInfo(log, vmg.get());
    log << logdebug;
    vmg_ = std::move(vmg);
    vts_.clear();
    const int titles = int(vmg_->titles.size());
    // The title count serves as the upper limit for title set numbers, since several titles may
    // share one set. With 5 titles in 2 sets, files 3 to 5 are not found, their empty slots are
    // trimmed below and vts_ ends with 2 entries.
    for (int t = 1; t <= titles; ++t) {
        const int got = readFile(name("VTS_" + TwoDigits(t) + "_0.IFO"), image.data(), kImageBufferSize);
        if (got <= 0) {
            // The slot stays, empty: set t + 1 must not move down into it.
            vts_.emplace_back();
            continue;
        }
        auto vts = std::make_unique<ifo::VtsInfo>();
        ifo::loadVtsInfo(image.data(), got, vts.get());
        log << "\nVideoTitleSet " << t << logdebug;
        ifo::printVtsInfo(log, vts.get());
        log << logdebug;
        vts_.push_back(std::move(vts));
        log << "vts num " << vts_.size() << logdebug;
    }
    // Slots past the last file that exists are not kept.
    while (!vts_.empty() && !vts_.back())
        vts_.pop_back();
    return 0;
}

void DvdTitleReader::closeVobs()
{
    if (vobs_)
        vobs_->close();
    vobs_.reset();
}

// Sets titleSet_, which setPgc, setCell and setPgcCell use to find their models, so it must run
// before them. For set 3 with titles the names run from VTS_03_1.VOB to VTS_03_9.VOB; which of
// them exist is not checked here. A number outside 0 to 99 gives an empty name list.
int DvdTitleReader::openVobs(int titleSet, int titles)
{
    titleSet_ = titleSet;
    closeVobs();
    std::vector<std::string> names;
    if (titleSet == 0) {
        names.push_back(name("VIDEO_TS.VOB"));
    } else if (titleSet >= 1 && titleSet <= 99) {
        const std::string prefix = "VTS_" + TwoDigits(titleSet) + "_";
        if (titles == 0)
            names.push_back(name(prefix + "0.VOB"));
        else
            for (int k = 1; k <= 9; ++k)
                names.push_back(name(prefix + char('0' + k) + ".VOB"));
    }
    vobs_ = std::make_unique<MultiFileStream>(names, 32768);
    return 0;
}

void DvdTitleReader::selectRange(int start, int end)
{
    selectRanges({{start, end}});
}

// Runs are half-open, in sectors of 2048 bytes. An empty list sets start_ and end_ to -1, which
// makes hasRange() false, so reading covers the whole VOB set again.
void DvdTitleReader::selectRanges(std::vector<std::pair<int, int>> ranges)
{
    // Bytes left in pack_ belong to the old selection and must not lead the new one.
    packCarry_ = 0;
    ranges_ = std::move(ranges);
    range_ = 0;
    start_ = ranges_.empty() ? -1 : ranges_.front().first;
    end_ = ranges_.empty() ? -1 : ranges_.back().second;
    if (vobs_ && !ranges_.empty())
        vobs_->seek(s64(start_) * 2048);
}

void DvdTitleReader::selectPgcRange(const ifo::PgcInfo& p)
{
    // The cells in play order; cells that follow each other on the disc
    // are read as one run.
    std::vector<std::pair<int, int>> ranges;
    for (const ifo::CellPlaybackInfo& c : p.cells) {
        // endclvobu is the last sector that still belongs to the cell, hence the + 1 for a
        // half-open run. Cells 0-99, 100-149 and 300-399 become the runs {0, 150} and {300, 400}.
        const int start = int(c.startcfvobu), end = int(c.endclvobu) + 1;
        if (end <= start)
            continue;
        if (!ranges.empty() && ranges.back().second == start)
            ranges.back().second = end;
        else
            ranges.emplace_back(start, end);
    }
    LogCallback log(log_);
    for (const std::pair<int, int>& r : ranges)
        log << "startblock " << r.first << ", endblock " << r.second - 1 << loginfo;
    selectRanges(std::move(ranges));
}

// Passing ranges_.size() gives the length of the whole selection. The widening to s64 comes before
// the multiplication because 1048576 sectors already make 2^31 bytes, too many for an int.
s64 DvdTitleReader::rangeBytesBefore(size_t range) const
{
    s64 bytes = 0;
    for (size_t i = 0; i < range && i < ranges_.size(); ++i)
        bytes += (s64(ranges_[i].second) - ranges_[i].first) * 2048;
    return bytes;
}

// When null comes back, result tells why: -1 if no title sets are loaded, 1 for a number without a
// model. It is 1 on success too, so callers must look at the pointer first.
const ifo::VtsInfo* DvdTitleReader::currentTitleSet(bool warn, int* result) const
{
    LogCallback log(warn ? log_ : nullptr);
    if (vts_.empty()) {
        if (warn)
            log << "vts not set." << logwarning;
        *result = -1;
        return nullptr;
    }
    *result = 1;
    if (titleSet_ == 0) {
        if (warn)
            log << "title 0 unknown." << logwarning;
        return nullptr;
    }
    if (titleSet_ < 0 || titleSet_ > int(vts_.size()) || !vts_[size_t(titleSet_ - 1)]) {
        if (warn)
            log << "title " << titleSet_ << " does not exist." << logwarning;
        return nullptr;
    }
    return vts_[size_t(titleSet_ - 1)].get();
}

int DvdTitleReader::setPgc(int pgc)
{
    // Stored before any check because setCell looks up its cell in this chain.
    pgc_ = pgc;
    int result = 0;
    const ifo::VtsInfo* vts = currentTitleSet(true, &result);
    if (!vts)
        return result;
    LogCallback log(log_);
    // A chain without cells has no sectors to read.
    if (pgc < 0 || pgc >= int(vts->pgcs.size()) || vts->pgcs[size_t(pgc)].cells.empty()) {
        log << "pgc " << pgc << " does not exist." << logwarning;
        return 1;
    }
    selectPgcRange(vts->pgcs[size_t(pgc)]);
    return 0;
}

// Works on the chain last given to setPgc or setPgcCell and replaces that selection with the
// sectors of the one cell.
int DvdTitleReader::setCell(int cell)
{
    cell_ = cell;
    int result = 0;
    const ifo::VtsInfo* vts = currentTitleSet(true, &result);
    if (!vts)
        return result;
    LogCallback log(log_);
    if (pgc_ < 0 || pgc_ >= int(vts->pgcs.size())) {
        log << "pgcnum " << pgc_ << " does not exist." << logwarning;
        return 1;
    }
    const ifo::PgcInfo& p = vts->pgcs[size_t(pgc_)];
    if (cell < 0 || cell >= int(p.cells.size())) {
        log << "cellnum " << cell << " does not exist." << logwarning;
        return 1;
    }
    const ifo::CellPlaybackInfo& c = p.cells[size_t(cell)];
    log << "startblock " << c.startcfvobu << ", endblock " << c.endclvobu << loginfo;
    selectRange(int(c.startcfvobu), int(c.endclvobu) + 1);
    return 0;
}

// Returns 1 for each failure, also when no title sets are loaded, where setPgc returns -1.
int DvdTitleReader::setPgcCell(int pgc, int)
{
    pgc_ = pgc;
    if (titleSet_ <= 0 || titleSet_ > int(vts_.size()) || !vts_[size_t(titleSet_ - 1)])
        return 1;
    const ifo::VtsInfo* vts = vts_[size_t(titleSet_ - 1)].get();
    if (pgc < 0 || pgc >= int(vts->pgcs.size()) || vts->pgcs[size_t(pgc)].cells.empty())
        return 1;
    selectPgcRange(vts->pgcs[size_t(pgc)]);
    return 0;
}

s64 DvdTitleReader::size() const
{
    if (!vobs_)
        return -1;
    // A range that starts at sector 0 is a range like any other.
    if (hasRange())
        return rangeBytesBefore(ranges_.size());
    return vobs_->size();
}

bool DvdTitleReader::eof() const
{
    if (!vobs_)
        return true;
    if (hasRange()) {
        if (range_ >= ranges_.size())
            return true;
        // readRange moves past a run only on its next pass, so after the last byte range_ still
        // points at the last run. Without this test the end would not show until another read.
        if (range_ + 1 == ranges_.size() && vobs_->tell() >= s64(ranges_[range_].second) * 2048)
            return true;
    }
    return vobs_->eof();
}

// Fills the buffer across run borders, so a read may join the end of one run to the start of the
// next. The result is short only when the runs are used up or the stream delivers nothing more.
int DvdTitleReader::readRange(u8* buffer, int n)
{
    if (!hasRange())
        return eof() || n <= 0 ? 0 : vobs_->read(buffer, n);
    int out = 0;
    while (out < n && range_ < ranges_.size()) {
        const s64 end = s64(ranges_[range_].second) * 2048;
        if (vobs_->tell() >= end) {
            // On to the next cell run in play order.
            if (++range_ < ranges_.size())
                vobs_->seek(s64(ranges_[range_].first) * 2048);
            continue;
        }
        const int want = int(std::min<s64>(n - out, end - vobs_->tell()));
        const int got = vobs_->read(buffer + out, want);
        // Leaving here keeps the loop from spinning when the stream ends before the run does.
        if (got <= 0)
            break;
        out += got;
    }
    return out;
}

int DvdTitleReader::read(void* buffer, int n)
{
    if (n <= 0)
        return 0;
    if (audioFilter_)
        return readFiltered(static_cast<u8*>(buffer), n);
    return readRange(static_cast<u8*>(buffer), n);
}

void DvdTitleReader::setAudioFilter(int type, int number)
{
    audioFilter_ = true;
    filterType_ = type;
    filterNumber_ = number;
    // One pack of working space; passPack and padPack change it in place before it is copied out.
    pack_.assign(2048, 0);
    packCarry_ = 0;
}

void DvdTitleReader::clearAudioFilter()
{
    audioFilter_ = false;
    packCarry_ = 0;
}

// Judges a pack by its first packet only; a pack in which none is found passes unchanged.
bool DvdTitleReader::passPack(u8* pack) const
{
    pes::PackFirstPacket first;
    if (!pes::findFirstPacket(pack, 2048, &first))
        return true;
    const unsigned id = first.streamId;
    // Maps, padding, navigation and the other header-less streams pass.
    if (!pes::hasStreamHeader(id))
        return true;
    if (id >= 0xC0 && id <= 0xDF) {
        if (filterType_ == 0)
            return false;
        // With type 2 and number 1, a pack with id 0xC1 is kept and its id byte, the fourth of the
        // packet after the 00 00 01 start code, becomes 0xC0. A pack with id 0xC0 is dropped, so
        // two streams cannot end up with the same number.
        if (filterType_ == 2) {
            if (int(id & 0x1F) != filterNumber_)
                return false;
            pack[first.offset + 3] = 0xC0;
        }
        return true;
    }
    // AC-3 travels in private stream 1 with substream ids 0x80 to 0x87, so type 0 with number 2
    // keeps only 0x82. Other private substreams, such as subpictures, pass, and so does a packet
    // with no payload to hold an id.
    if (id == 0xBD && first.payload < first.end && first.substream >= 0x80 && first.substream <= 0x87)
        return filterType_ == 0 && int(first.substream & 7) == filterNumber_;
    return true;
}

void DvdTitleReader::padPack(u8* pack)
{
    // The pack header stays; the rest becomes one padding packet. The pack
    // keeps its place, so that positions, sizes and seeks of the filtered
    // title stay those of the unfiltered one.
    const int header = 14 + (pack[13] & 7);
    // The low three bits of byte 13 count the stuffing bytes after the 14-byte pack header.
    // Without stuffing, length is 2048 - 14 - 6 = 2028, or 0x07EC, stored high byte first.
    const int length = 2048 - header - 6;
    u8* packet = pack + header;
    packet[0] = 0x00;
    packet[1] = 0x00;
    packet[2] = 0x01;
    packet[3] = 0xBE;
    packet[4] = u8(length >> 8);
    packet[5] = u8(length & 0xFF);
    std::memset(packet + 6, 0xFF, size_t(length));
}

int DvdTitleReader::readFiltered(u8* buffer, int n)
{
    int out = 0;
    // First delivers the tail of the pack a previous read cut short. The loop below overwrites
    // pack_, and it is reached with out < n only once this tail is used up.
    if (packCarry_ > 0) {
        const int m = std::min(n, packCarry_);
        std::memcpy(buffer, pack_.data() + (2048 - packCarry_), size_t(m));
        packCarry_ -= m;
        out += m;
    }
    while (out < n) {
        // A partial pack at the range's end is not a pack: it ends the read.
        if (readRange(pack_.data(), 2048) < 2048)
            break;
        if (!passPack(pack_.data()))
            padPack(pack_.data());
        const int m = std::min(2048, n - out);
        std::memcpy(buffer + out, pack_.data(), size_t(m));
        // For n = 3000 the second pack gives 952 bytes and leaves 1096, so the next read resumes
        // at offset 2048 - 1096 = 952 of pack_.
        packCarry_ = 2048 - m;
        out += m;
    }
    return out;
}

s64 DvdTitleReader::tell() const
{
    if (!vobs_)
        return -1;
    if (!hasRange())
        return vobs_->tell();
    // After the last run there is no current run to measure from, so the position is the full
    // length.
    if (range_ >= ranges_.size())
        return rangeBytesBefore(ranges_.size());
    return rangeBytesBefore(range_) + vobs_->tell() - s64(ranges_[range_].first) * 2048;
}

// With the runs {10, 12} and {20, 21}, position 5000 lies past the first run's 4096 bytes, so it
// lands 904 bytes into the second, at stream offset 41864. The filter treats the 2048 bytes at the
// current position as one pack, so with it on, positions need to be multiples of 2048.
void DvdTitleReader::seek(s64 position)
{
    packCarry_ = 0;
    if (!vobs_)
        return;
    if (!hasRange()) {
        vobs_->seek(position);
        return;
    }
    // The run that holds the position; past the end, the end of the last.
    for (range_ = 0; range_ + 1 < ranges_.size(); ++range_) {
        const s64 length = (s64(ranges_[range_].second) - ranges_[range_].first) * 2048;
        if (position < length)
            break;
        position -= length;
    }
    vobs_->seek(s64(ranges_[range_].first) * 2048 + position);
}

}  // namespace qorv
