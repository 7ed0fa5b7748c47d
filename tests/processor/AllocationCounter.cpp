/*
 * Replaces the global allocation operators with versions that add to a per-thread tally while an
 * AllocationCounter is alive, so a test can check that a block of code allocates nothing. The
 * constructor records the running tally and switches counting on, getCount reports the growth
 * since then, and the destructor switches counting off. In a thread-sanitizer build the
 * replacements are left out, so the tally never moves and isAvailable reports false.
 */
#include "AllocationCounter.h"
#include "SanitizerSupport.h"

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so allocations made on other threads never reach a counter opened on this one.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
} // namespace

#if ! TOLLOVANE_THREAD_SANITIZER
namespace
{
void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    // A zero-byte request is turned into one byte so that a distinct non-null pointer comes back.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    const auto align = static_cast<std::size_t> (alignment);
    // The size is rounded up to a whole multiple of the alignment: 10 bytes at alignment 16 gives
    // (10 + 15) / 16 * 16 = 16.
    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
#if ! defined(__cpp_sized_deallocation)
// Clang leaves the sized forms out of <new> unless asked for them; GCC uses them.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

// Starts from the current tally rather than resetting it: a tally of 40 here and 43 at getCount
// gives 3.
AllocationCounter::AllocationCounter() : countAtStart (allocations)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

bool AllocationCounter::isAvailable()
{
    return ! TOLLOVANE_THREAD_SANITIZER;
}

std::size_t AllocationCounter::getCount() const
{
    return allocations - countAtStart;
}
