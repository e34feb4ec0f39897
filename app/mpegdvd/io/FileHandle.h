// Position and size of an open platform file handle, shared by the file
// stream and the file writer (the handle is passed as void* so that users
// of those classes need not see the platform headers).
#pragma once

#include "DvdTypes.h"

namespace qorv {
namespace filehandle {

// The file size, or -1 when the platform cannot report it.
s64 size(void* handle);
// The current position.
s64 tell(void* handle);
// Moves to an absolute position.
void seek(void* handle, s64 position);

}  // namespace filehandle
}  // namespace qorv
