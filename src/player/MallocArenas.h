// libmpv makes its reading and decoding threads anew for every stream; glibc
// gives each new thread a malloc arena of its own and keeps what was freed in
// it, so resident memory climbed with every channel change. Two arenas keep it
// level. Call first in main(), before any thread starts.
//
// Every stream opened also allocates and zeroes blocks of megabytes (libmpv's
// 10 MiB probe buffer, the decoders' contexts). Served by mmap, each comes as
// fresh pages that fault in one by one as they are zeroed, and goes back to
// the system when freed; kept in the heap, the next stream reuses pages that
// are there already.
#pragma once

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

inline void limitMallocArenas()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}
