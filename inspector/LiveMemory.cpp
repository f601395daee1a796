/*
 * Copies a range of this process's memory into a new stream, giving either the whole range, cut to
 * the size limit, or an IOException, never a partly filled stream. A length of zero skips the loop
 * and gives an empty stream.
 */
#include "inspector/LiveMemory.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/uio.h>
#include <unistd.h>

namespace olv::inspector {

namespace {

[[noreturn]] void cannotRead(std::uint64_t address, std::uint64_t length, std::uint64_t at, int error)
{
    throw IOException(String::format("Cannot read %llu bytes at 0x%llx: 0x%llx is not readable (%s)",
                                     static_cast<unsigned long long>(length),
                                     static_cast<unsigned long long>(address), static_cast<unsigned long long>(at),
                                     std::strerror(error)));
}

} // namespace

Ref<ByteArrayStream> copyLiveMemory(std::uint64_t address, std::uint64_t length)
{
    length = std::min(length, kMaxLiveCopy);
    // Catches a range that wraps round the address space: 0x20 bytes at 0xfffffffffffffff0 would
    // end at 0x10.
    if (address + length < address)
        cannotRead(address, length, address, EFAULT);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::uint64_t done = 0;
    // The kernel copies page by page and stops at the first page it cannot read; the read is
    // repeated from there so that a short answer tells which address failed.
    while (done < length) {
        iovec local{bytes.data() + done, static_cast<std::size_t>(length - done)};
        iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address + done)),
                     static_cast<std::size_t>(length - done)};
        const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero also counts as a failure, because the loop would otherwise repeat
        // without advancing.
        if (n <= 0)
            cannotRead(address, length, address + done, n < 0 ? errno : EFAULT);
        done += static_cast<std::uint64_t>(n);
    }
    // The cap of 67108864 bytes keeps the length within an int.
    Ref<ByteArrayStream> out = newByteArrayStream(static_cast<int>(length));
    out->write(bytes.data(), static_cast<int>(bytes.size()));
    return out;
}

} // namespace olv::inspector
