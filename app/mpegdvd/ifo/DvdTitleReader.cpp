#include "DvdTitleReader.h"

#include "IFileStream.h"
#include "IfoPrint.h"
#include "LogCallback.h"

#include <cctype>
#include <cstdio>

namespace qorv {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string TwoDigits(int n)
{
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
    if (vobs_)
        vobs_->seek(s64(start) * 2048);
    start_ = start;
    end_ = end;
}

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
    const ifo::PgcInfo& p = vts->pgcs[size_t(pgc)];
    const int start = int(p.cells.front().startcfvobu), end = int(p.cells.back().endclvobu);
    log << "startblock " << start << ", endblock " << end << loginfo;
    selectRange(start, end + 1);
    return 0;
}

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

int DvdTitleReader::setPgcCell(int pgc, int)
{
    pgc_ = pgc;
    if (titleSet_ <= 0 || titleSet_ > int(vts_.size()) || !vts_[size_t(titleSet_ - 1)])
        return 1;
    const ifo::VtsInfo* vts = vts_[size_t(titleSet_ - 1)].get();
    if (pgc < 0 || pgc >= int(vts->pgcs.size()) || vts->pgcs[size_t(pgc)].cells.empty())
        return 1;
    const ifo::PgcInfo& p = vts->pgcs[size_t(pgc)];
    const int start = int(p.cells.front().startcfvobu), end = int(p.cells.back().endclvobu);
    LogCallback log(log_);
    log << "startblock " << start << ", endblock " << end << loginfo;
    selectRange(start, end + 1);
    return 0;
}

s64 DvdTitleReader::size() const
{
    if (!vobs_)
        return -1;
    // A range that starts at sector 0 is a range like any other.
    if (hasRange())
        return (s64(end_) - start_) * 2048;
    return vobs_->size();
}

bool DvdTitleReader::eof() const
{
    if (!vobs_)
        return true;
    if (end_ >= 1 && vobs_->tell() >= s64(end_) * 2048)
        return true;
    return vobs_->eof();
}

int DvdTitleReader::read(void* buffer, int n)
{
    if (eof() || n <= 0)
        return 0;
    s64 want = n;
    if (end_ >= 1 && vobs_->tell() + want > s64(end_) * 2048)
        want = s64(end_) * 2048 - vobs_->tell();
    return vobs_->read(static_cast<u8*>(buffer), int(want));
}

s64 DvdTitleReader::tell() const
{
    if (!vobs_)
        return -1;
    return hasRange() ? vobs_->tell() - s64(start_) * 2048 : vobs_->tell();
}

void DvdTitleReader::seek(s64 position)
{
    if (!vobs_)
        return;
    vobs_->seek(hasRange() ? s64(start_) * 2048 + position : position);
}

}  // namespace qorv
