// How the process keeps the memory it frees. By default the C library hands freed memory at
// the top of its heap back to the system as soon as 128 KiB of it lie there, and serves
// larger blocks from fresh mappings; a program that reads file after file (tokenizing,
// parsing, unpacking) then gets the same memory back from the system for every file, and on a
// virtual machine each page touched again can cost tens of microseconds.
#pragma once

namespace olv {

// Keeps up to 64 MiB of freed memory in the process for its next allocations, and serves
// blocks of up to 32 MiB from it. The program calls it once at start.
void keepFreedMemory();

} // namespace olv
