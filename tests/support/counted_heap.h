#pragma once
// Counts the bytes a test program allocates through operator new (the
// host's own allocations: instances, strings, containers), so that a test
// can see a copy being made. Linking this in replaces the program's
// operator new and delete; Luau's memory, which it takes through its own
// allocator, is not counted here.
#include <cstddef>

namespace zantest {

// Bytes allocated and not yet freed, on all threads.
std::size_t heapLiveBytes();
// The most heapLiveBytes has been since the last resetHeapPeak.
std::size_t heapPeakBytes();
// Starts a new peak at the bytes live now.
void resetHeapPeak();

}  // namespace zantest
