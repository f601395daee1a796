// A second process for the address-space limit tests, started under a limit: allocates
// BYTES through the object and general pools and the C library's large sizes, checks what it
// wrote, frees it all, and prints "reserve R outside N ok" (R the runtime's reserve, N the
// sections that came from the C library at the peak).
//
//   memory_limit_child BYTES
#include "platform/runtime/GlobalMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Piece {
    unsigned char* p;
    std::size_t size;
    bool object;
};

std::size_t sizeOf(std::size_t i)
{
    // Object sizes, general sizes up to the largest class, and now and then a large one.
    if (i % 97 == 0)
        return 20000 + i % 5000;
    return i % 2 ? 1 + i % olv::GlobalMemory::kLargestClass : 1 + (i * 37) % 8000;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace olv;
    if (argc != 2)
        return 2;
    const std::size_t want = std::strtoull(argv[1], nullptr, 10);
    std::vector<Piece> pieces;
    std::size_t total = 0;
    for (std::size_t i = 0; total < want; ++i) {
        const std::size_t size = sizeOf(i);
        const bool object = i % 2 == 1;
        auto* p = static_cast<unsigned char*>(object ? globalAllocObject(size) : globalAlloc(size));
        std::memset(p, int(i & 0xFF), size);
        pieces.push_back({p, size, object});
        total += size;
    }
    const int outside = globalMemory().getOutsideCount();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.p[0] != (i & 0xFF) || piece.p[piece.size - 1] != (i & 0xFF)) {
            std::printf("piece %zu changed\n", i);
            return 1;
        }
        if (piece.object)
            globalFreeObject(piece.p, piece.size);
        else
            globalFree(piece.p);
    }
    std::printf("reserve %zu outside %d ok\n", globalMemory().getReserveSize(), outside);
    return 0;
}
