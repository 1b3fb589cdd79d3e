#pragma once

// Gives the memory freed since the last call back to the system: the C library keeps freed
// blocks of its heaps (the search threads' among them) for the next allocations, so that a large
// result, once replaced, would otherwise stay in the program's resident memory.
void releaseFreedMemory();
