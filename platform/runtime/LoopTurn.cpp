/*
 * Builds stamps from a turn number kept per thread and a write count shared by all threads, so a
 * new turn or a file write makes earlier stamps unequal.
 */
#include "LoopTurn.h"

#include <atomic>

namespace olv {

namespace {

std::atomic<std::uint64_t> g_turns{0};
std::atomic<std::uint64_t> g_writes{0};
thread_local std::uint64_t t_turn = 0;

} // namespace

void LoopTurn::begin()
{
    t_turn = g_turns.fetch_add(1, std::memory_order_relaxed) + 1;
}

void LoopTurn::end()
{
    t_turn = 0;
}

LoopTurn::Stamp LoopTurn::current()
{
    return {t_turn, t_turn ? g_writes.load(std::memory_order_acquire) : 0};
}

void LoopTurn::fileWritten()
{
    g_writes.fetch_add(1, std::memory_order_release);
}

} // namespace olv
