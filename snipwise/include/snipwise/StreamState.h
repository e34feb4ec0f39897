// The process-wide state that every qorv::SystemStream shares: the
// 1,024-byte copy buffer, the pack alignment (0, or 2,048 for a DVD
// stream), the system header written last and the progress percentage
// reported last. It sits behind one lock; a caller that runs a whole cut
// or analysis holds a StreamState::Lock around it, so that one runs at a
// time in a process.
#ifndef SNIPWISE_STREAMSTATE_H
#define SNIPWISE_STREAMSTATE_H

#include "snipwise/SnipwiseApi.h"

namespace qorv {

class SystemHeader;

class SNIPWISE_API StreamState {
public:
    enum { CopyBufferSize = 1024 };

    // Holds the process-wide lock (recursive) for its lifetime.
    class SNIPWISE_API Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    static int packAlignment();
    static void setPackAlignment(int alignment);
    static int lastProgress();
    static void setLastProgress(int percent);
    static void getSystemHeader(SystemHeader* out);
    static void setSystemHeader(const SystemHeader* header);
    // The shared copy buffer; only while a Lock is held.
    static unsigned char* copyBuffer();
};

}  // namespace qorv

#endif
