/*
 * Replaces the global operator new and delete forms so every allocation goes through malloc and
 * adds its requested size to one atomic total, which bytesSoFar reads. The delete forms only free,
 * so the total never goes down.
 */
#include "tests/platform/swiftui/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> bytes{0};

void* counted(std::size_t size) {
    // Relaxed order is enough because only the running total is read, never other data through it.
    bytes.fetch_add(size, std::memory_order_relaxed);
    // A zero-byte request still takes one byte, so a successful new returns a non-null pointer,
    // while the count adds zero.
    return std::malloc(size ? size : 1);
}

} // namespace

namespace quillora::test {

std::size_t AllocationCount::bytesSoFar() {
    return bytes.load();
}

} // namespace quillora::test

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
