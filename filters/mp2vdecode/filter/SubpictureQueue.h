// The sub-picture units a pin has received, oldest first, with the lock
// that guards them and nothing else. It is always the last lock taken: the
// picture delivery may hold the filter's locks when it asks for a blend.
#pragma once

#include <DShowBase.h>

#include <memory>
#include <vector>

#include "SubpictureDecoder.h"

class SubpictureQueue {
public:
    // One sample's bytes; start is null for a sample without a time. A
    // timed sample closes the newest open unit and begins a unit of the
    // subtype's kind; an untimed one continues the newest unit (or is
    // dropped when there is none). E_FAIL for a subtype of no unit kind.
    HRESULT Receive(const GUID& subtype, const uint8_t* data, size_t size, const REFERENCE_TIME* start);

    // Whether any unit is due at t (start <= t < stop).
    bool HasDue(REFERENCE_TIME t);
    // Destroys the units that ended at or before t and draws the due ones,
    // oldest first, so that later units lie on top.
    void BlendDue(REFERENCE_TIME t, uint8_t* const planes[3], int pitch, int height, const SubpictureColour colours[4]);
    void Clear();
    size_t Count();

private:
    CCritSec lock_;
    std::vector<std::unique_ptr<SubpictureDecoder>> units_;
};
