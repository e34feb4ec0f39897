// The IFO writers: serialise the editable models (IfoModel.h) into the
// image of VIDEO_TS.IFO or VTS_nn_0.IFO. Every table after the header
// starts on a sector boundary and every table is written, also an empty
// one, except the menu PGCI unit table of a domain without language units
// (its pointer stays 0). The writers rely on a zero-filled buffer and never
// write past its capacity.
#pragma once

#include "IfoModel.h"
#include "IfoReader.h"

namespace qorv {
namespace ifo {

// Write the image from the cursor on into a zero-filled buffer of capacity
// bytes and leave the cursor at the sector boundary after the image, so
// that (cursor - start) / 2048 is the image size in sectors. Return the
// parsed views of the written image.
//
// An image that does not fit is not written beyond the capacity: the
// returned model is then empty (its header view unbound) and the cursor
// stands where the image would have ended, beyond the buffer, so that a
// caller's size check reports it; it must not be dereferenced.
Vmgi writeVmgi(ByteCursor& cursor, const VmgInfo& info, u32 capacity);
Vtsi writeVtsi(ByteCursor& cursor, const VtsInfo& info, u32 capacity);

}  // namespace ifo
}  // namespace qorv
