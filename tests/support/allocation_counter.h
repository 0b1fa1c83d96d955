#pragma once

// Measures the heap memory a test program takes at its peak, through malloc itself, so that what C
// libraries allocate (libjpeg) counts as well as C++ containers. Include it in exactly one source file of
// a test program. Under a sanitizer, which owns malloc, nothing is measured and kCounting says so.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FW_SANITIZED_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define FW_SANITIZED_MALLOC 1
#endif
#endif

namespace allocation_counter {

#ifdef FW_SANITIZED_MALLOC
constexpr bool kCounting = false;
#else
constexpr bool kCounting = true;
#endif

inline std::atomic<long long> held{0};
inline std::atomic<long long> peak{0};

inline void Took(void* block)
{
    if (block != nullptr) {
        const long long now = held += static_cast<long long>(malloc_usable_size(block));
        long long known = peak.load();
        while (now > known && !peak.compare_exchange_weak(known, now)) {
        }
    }
}

inline void Gave(void* block)
{
    if (block != nullptr) {
        held -= static_cast<long long>(malloc_usable_size(block));
    }
}

// The most memory held at once, above what was held when the watch started.
class PeakWatch
{
public:
    PeakWatch() : start_(held.load()) { peak = start_; }
    long long PeakBytes() const { return peak.load() - start_; }

private:
    long long start_;
};

} // namespace allocation_counter

#ifndef FW_SANITIZED_MALLOC
// glibc's own allocator under its exported names; every other allocation call ends in these.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept
{
    void* block = __libc_malloc(size);
    allocation_counter::Took(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    allocation_counter::Took(block);
    return block;
}

void* realloc(void* block, std::size_t size) noexcept
{
    const long long before = block != nullptr ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr || size == 0) {
        allocation_counter::held -= before;
        allocation_counter::Took(moved);
    }
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    allocation_counter::Took(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

void free(void* block) noexcept
{
    allocation_counter::Gave(block);
    __libc_free(block);
}
}
#endif
