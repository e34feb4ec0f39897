/*
 * Steps through a timing file one record at a time; the constructor tries to load the first, so
 * the accessors can be used before next() is called.
 */
#include "TimingReader.h"

#include <fstream>

namespace qorv {
namespace pes {

TimingReader::TimingReader(const char* fileName) : position_(-1), pts_(-1), dts_(-1), file_(nullptr)
{
    if (!fileName || !*fileName)
        return;
    file_ = new std::ifstream(fileName);
    if (!file_->is_open()) {
        // isOpen() and next() test for null, so a failed open behaves like a missing file name.
        delete file_;
        file_ = nullptr;
        return;
    }
    if (file_->good())
        next();
}

TimingReader::~TimingReader()
{
    delete file_;
}

bool TimingReader::next()
{
    if (!file_ || !file_->good() || file_->eof())
        return false;
    s64 position;
    s32 pts, dts;
    if (!(*file_ >> position))
        return false;
    position_ = position;
    if (!(*file_ >> pts))
        return false;
    pts_ = pts;
    if (!(*file_ >> dts))
        return false;
    dts_ = dts;
    return true;
}

}  // namespace pes
}  // namespace qorv
