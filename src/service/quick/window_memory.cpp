#include "service/quick/window_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvato {

void returnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    // A fixed threshold: blocks of 1 MB and more are mapped each on its own.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace orvato
