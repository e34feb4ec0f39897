/*
 * Holds units in arrival order and takes each from its first bytes to its last drawing, with every
 * public method under the one lock. Receive creates or extends the unit at the back, while HasDue
 * and BlendDue select units by time. BlendDue also destroys finished units, so they are gone for a
 * later call with an earlier time.
 */
#include "SubpictureQueue.h"

#include <new>

namespace {

void AppendTraced(SubpictureDecoder& unit, const uint8_t* data, size_t size)
{
    const size_t dropped = unit.Append(data, size);
    if (dropped)
        DbgLog((LOG_TRACE, 1, "Sub-picture unit full at %u bytes: %u bytes dropped", (unsigned)MaxSubpictureUnitBytes,
                (unsigned)dropped));
}

}  // namespace

HRESULT SubpictureQueue::Receive(const GUID& subtype, const uint8_t* data, size_t size, const REFERENCE_TIME* start)
{
    CAutoLock lock(&lock_);
    try {
        if (!start) {
            if (units_.empty())
                return S_OK;
            SubpictureDecoder& newest = *units_.back();
            AppendTraced(newest, data, size);
            // Parsing starts again from the unit's first byte; a false result only means that the
            // control data are not usable yet, so it is no error.
            newest.ParseControl();
            return S_OK;
        }
        // The newest unit still open ends here; a newer one whose own
        // control data gave it a stop is passed over.
        for (auto it = units_.rbegin(); it != units_.rend(); ++it) {
            // With an open unit from 100 and a new sample at 300, the old unit gets stop 300 and
            // is due from 100 to 299.
            if ((*it)->stop == OpenStopTime) {
                (*it)->stop = *start;
                break;
            }
        }
        bool outOfMemory = false;
        std::unique_ptr<SubpictureDecoder> unit = CreateSubpictureDecoder(subtype, &outOfMemory);
        if (!unit)
            return outOfMemory ? E_OUTOFMEMORY : E_FAIL;
        // Both times must be set before ParseControl, which may replace the open stop with start
        // plus a coded duration.
        unit->start = *start;
        unit->stop = OpenStopTime;
        AppendTraced(*unit, data, size);
        units_.push_back(std::move(unit));
        // Incomplete control data are read again when more bytes come.
        units_.back()->ParseControl();
        return S_OK;
    } catch (const std::bad_alloc&) {
        // Growing a unit or the vector can throw, and no exception may leave through the COM call
        // that led here.
        return E_OUTOFMEMORY;
    }
}

bool SubpictureQueue::HasDue(REFERENCE_TIME t)
{
    CAutoLock lock(&lock_);
    for (const auto& unit : units_)
        if (unit->start <= t && t < unit->stop)
            return true;
    return false;
}

void SubpictureQueue::BlendDue(REFERENCE_TIME t, uint8_t* const planes[3], int pitch, int height,
                               const SubpictureColour colours[4])
{
    CAutoLock lock(&lock_);
    // Compacts in place and keeps the order, which is the drawing order. With stops 10, 50 and 20
    // at t = 20 only the second unit stays, moved to index 0; resize then destroys the tail.
    size_t kept = 0;
    for (size_t i = 0; i < units_.size(); ++i)
        if (units_[i]->stop > t)
            units_[kept++] = std::move(units_[i]);
    units_.resize(kept);
    for (const auto& unit : units_)
        if (unit->start <= t)
            unit->Blend(planes, pitch, height, colours);
}

void SubpictureQueue::Clear()
{
    CAutoLock lock(&lock_);
    units_.clear();
}

size_t SubpictureQueue::Count()
{
    CAutoLock lock(&lock_);
    return units_.size();
}
