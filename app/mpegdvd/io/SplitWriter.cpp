/*
 * Appends to the current part and moves on to the next one when a write would pass the limit,
 * cutting that write in two. Writers of earlier parts stay open until close(), so that writeAt()
 * can go back and patch them. failed_ is set but never cleared, so good() speaks for the writer's
 * whole life.
 */
#include "SplitWriter.h"

#include "FileWriter.h"

namespace qorv {

SplitWriter::SplitWriter(std::vector<std::string> names, s64 limit, bool create)
    : total_(0), partBytes_(0), limit_(limit), create_(create), current_(0), failed_(false)
{
    parts_.reserve(names.size());
    for (std::string& n : names)
        parts_.push_back(Part{std::move(n), nullptr});
    if (parts_.empty())
        failed_ = true;
    else
        openPart(0);
}

SplitWriter::~SplitWriter()
{
    close();
}

FileWriter* SplitWriter::openPart(size_t index)
{
    Part& part = parts_[index];
    part.writer = new FileWriter(part.name.c_str(), create_);
    if (!part.writer->isOpen())
        failed_ = true;
    return part.writer;
}

int SplitWriter::write(const void* data, int count)
{
    if (parts_.empty() || !parts_[current_].writer || count < 0)
        return 0;
    const u8* p = static_cast<const u8*>(data);
    int written = 0;
    // A part filled exactly stays current until the next non-empty write. With a limit of 10, 8
    // bytes in the part and count 5, 2 bytes finish this part, 3 open the next one and partBytes_
    // ends at 3.
    if (limit_ > 0 && partBytes_ + count > limit_ && current_ + 1 < parts_.size()) {
        const int first = int(limit_ - partBytes_);
        FileWriter* w = parts_[current_].writer;
        const int n = first > 0 ? w->write(p, first) : 0;
        if (n != (first > 0 ? first : 0))
            failed_ = true;
        written += n;
        w->flush();
        ++current_;
        openPart(current_);
        total_ += u64(first > 0 ? first : 0);
        partBytes_ = 0;
        if (first > 0) {
            p += first;
            count -= first;
        }
    }
    const int n = parts_[current_].writer->write(p, count);
    if (n != count)
        failed_ = true;
    written += n;
    partBytes_ += count;
    total_ += u64(count);
    return written;
}

bool SplitWriter::writeAt(s64 at, const void* data, int count)
{
    if (parts_.empty() || at < 0 || count < 0)
        return false;
    size_t index = limit_ > 0 ? size_t(at / limit_) : 0;
    // The last part may run past the limit, so an offset beyond it still belongs to the current
    // part: with limit 10 and the second of two parts current, at 25 gives index 2, cut to 1, and
    // offset 15.
    if (index > current_)
        index = current_;
    const s64 offset = at - s64(index) * (limit_ > 0 ? limit_ : 0);
    FileWriter* w = parts_[index].writer;
    if (!w || (index < current_ && offset + count > limit_)) {
        failed_ = true;
        return false;
    }
    const s64 end = w->tell();
    w->seek(offset);
    const bool ok = w->write(data, count) == count;
    w->seek(end);
    if (!ok)
        failed_ = true;
    return ok;
}

int SplitWriter::close()
{
    for (Part& part : parts_) {
        if (!part.writer)
            continue;
        part.writer->flush();
        part.writer->close();
        delete part.writer;
        // The null writer is what write() and writeAt() test, and it lets the destructor call
        // close() again without effect.
        part.writer = nullptr;
    }
    return 0;
}

size_t SplitWriter::partsOpened() const
{
    return parts_.empty() ? 0 : current_ + 1;
}

}  // namespace qorv
