// Counts read from a settings or profile file bound the number of entries
// made for them: the file may have been edited by hand or damaged, and a
// count beyond this is damage, not a list.
#pragma once

#include <cstdint>

const int kMaxStoredEntries = 4096;

inline int BoundedStoredCount(int64_t count)
{
    if (count < 0)
        return 0;
    return count > kMaxStoredEntries ? kMaxStoredEntries : static_cast<int>(count);
}
