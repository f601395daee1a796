// The AddressSanitizer hooks for memory that the runtime hands out itself: free pool elements
// are poisoned, and the leak checker is told where the runtime's heap lies. They do nothing in
// other builds.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OLV_ADDRESS_SANITIZER 1
#endif
#endif
#if !defined(OLV_ADDRESS_SANITIZER) && defined(__SANITIZE_ADDRESS__)
#define OLV_ADDRESS_SANITIZER 1
#endif
#ifdef OLV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace olv {

inline void poisonMemory(const void* p, std::size_t size)
{
#ifdef OLV_ADDRESS_SANITIZER
    __asan_poison_memory_region(p, size);
#else
    (void)p, (void)size;
#endif
}

inline void unpoisonMemory(const void* p, std::size_t size)
{
#ifdef OLV_ADDRESS_SANITIZER
    __asan_unpoison_memory_region(p, size);
#else
    (void)p, (void)size;
#endif
}

// Memory mapped by the runtime that holds pointers into the C library's heap, for the leak
// checker to scan.
inline void registerLeakRoot(const void* p, std::size_t size)
{
#ifdef OLV_ADDRESS_SANITIZER
    __lsan_register_root_region(p, size);
#else
    (void)p, (void)size;
#endif
}

inline void unregisterLeakRoot(const void* p, std::size_t size)
{
#ifdef OLV_ADDRESS_SANITIZER
    __lsan_unregister_root_region(p, size);
#else
    (void)p, (void)size;
#endif
}

} // namespace olv
