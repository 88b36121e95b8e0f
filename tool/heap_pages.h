#pragma once
// Huge pages for the heap while a large document lives.
//
// Loading a document of megabytes grows the heap by hundreds of MiB, and
// every fresh 4 KiB page costs the process a fault (dear on virtual
// machines). Where the kernel offers transparent huge pages, the heap is
// grown once by a reserve marked for them, so that a fault brings 2 MiB.
// The reserve is virtual: only what is touched is resident. While one is
// held, memory freed at the top of the heap stays with the process for the
// next allocation; the last release puts the ordinary reserve back, and
// later frees return memory to the system as before. Under jemalloc (the
// shell's) only the large blocks arrays make while a hold lasts are marked
// (the characters, glyphs and advances of a long text), and small objects
// stay in small pages (heap_pages.cpp says why).
#include <cstddef>

namespace tool {

// Asks for a reserve of about `bytes` (capped by the machine's memory);
// holds nest, and only the first one grows the heap.
void hold_large_heap(size_t bytes);
void release_large_heap();

// Marks the untouched block [p, p + n) for huge pages, where the kernel
// offers them: filling a large buffer (a body as it arrives, its copy into
// a script value) then faults 2 MiB at a time, not 4 KiB. Blocks under
// 2 MiB are left as they are.
void advise_huge_pages(void* p, size_t n);

// A hold lasts where the kernel offers huge pages: an array's block of
// 4 MiB or more made now is marked for them before it is filled.
bool large_heap_held();

} // namespace tool
