/*
 * Has glibc return free heap memory; elsewhere it does nothing.
 */
#include "commands/memory_release.h"

#include <malloc.h>

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}
