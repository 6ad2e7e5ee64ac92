// libmpv makes its reading and decoding threads anew for every stream; glibc
// gives each new thread a malloc arena of its own and keeps what was freed in
// it, so resident memory climbed with every channel change. Two arenas keep it
// level. Call first in main(), before any thread starts.
#pragma once

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

inline void limitMallocArenas()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    mallopt(M_ARENA_MAX, 2);
#endif
}
