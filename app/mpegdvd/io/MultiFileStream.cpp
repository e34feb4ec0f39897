/*
 * Lays the files end to end by giving each a start offset equal to the sum of the sizes before it.
 * Reading walks forward through the members from current_, and only seek goes back to an earlier
 * one. Sizes are fixed at opening, and the members stay listed after close, with null files that
 * end a read.
 */
#include "MultiFileStream.h"

namespace qorv {

MultiFileStream::MultiFileStream(std::vector<std::string> names, int blockSize)
{
    (void)blockSize;
    members_.reserve(names.size());
    for (std::string& name : names) {
        Member m;
        m.name = std::move(name);
        m.file = new IFileStream(m.name.c_str());
        m.start = total_;
        const s64 size = m.file->size();
        // Sizes of 4096, 0 and 2048 give starts of 0, 4096 and 4096 and a total of 6144.
        m.size = size > 0 ? size : 0;
        total_ += m.size;
        members_.push_back(m);
    }
}

MultiFileStream::~MultiFileStream()
{
    close();
}

int MultiFileStream::read(u8* buffer, int count)
{
    int done = 0;
    while (done < count) {
        // Steps over finished and empty members alike, since both end at or before the position.
        while (current_ < members_.size() && members_[current_].start + members_[current_].size <= position_)
            ++current_;
        if (current_ >= members_.size())
            break;
        Member& m = members_[current_];
        if (!m.file)
            break;
        // A member entered from its predecessor is read from where the
        // stream's position lies in it.
        if (done > 0 || position_ == m.start)
            m.file->seek(position_ - m.start);
        const s64 left = m.start + m.size - position_;
        // Capped at the member's end: at position 4000 in a member ending at 4096, a read of 300
        // takes 96 here and 204 from the next.
        const int want = int(left < s64(count - done) ? left : s64(count - done));
        const int got = m.file->read(buffer + done, want);
        if (got < 0)
            return done > 0 ? done : got;
        done += got;
        position_ += got;
        if (got < want)
            break;
    }
    return done;
}

int MultiFileStream::seek(s64 target)
{
    current_ = 0;
    while (current_ < members_.size()) {
        const Member& m = members_[current_];
        // An empty member never matches, as its start and end are equal.
        if (m.start <= target && target < m.start + m.size) {
            if (m.file)
                m.file->seek(target - m.start);
            position_ = target;
            return 1;
        }
        ++current_;
    }
    return 1;
}

int MultiFileStream::close()
{
    for (Member& m : members_) {
        if (m.file) {
            m.file->close();
            delete m.file;
            m.file = nullptr;
        }
    }
    return 0;
}

}  // namespace qorv
