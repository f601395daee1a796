// Turns of a message loop, for answers that are costly to confirm and may be trusted for the
// rest of the turn in which they were confirmed (a cached result checked against the file's
// time on disk). The thread that runs a message loop begins a turn each time its loop is about
// to wait for events (and each pass that does not wait); a change made outside the program is
// then seen in the next turn, which is as soon as the user can act on it. The program's own writes (file output streams, whole-file writes,
// renames and deletions of the runtime) end the trust at once, whatever the thread. A thread
// that runs no loop has no turn and trusts nothing: it confirms every time.
#pragma once

#include <cstdint>

namespace olv {

class LoopTurn {
public:
    // What a confirmation was made under; equal stamps of a thread in a turn mean that no turn
    // began and no file was written since.
    struct Stamp {
        std::uint64_t turn = 0; // 0: no turn, nothing to trust
        std::uint64_t writes = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // Starts a new turn on the calling thread; end leaves the thread without one, as a thread
    // that runs no loop is.
    static void begin();
    static void end();
    // The calling thread's stamp now.
    static Stamp current();
    // Whether something confirmed under `confirmed` still holds on the calling thread.
    static bool trusts(const Stamp& confirmed)
    {
        const Stamp now = current();
        return now.turn != 0 && now == confirmed;
    }
    // Called where the runtime writes, renames or deletes a file, once it has.
    static void fileWritten();
    // Calls fileWritten when the write it guards ends, whichever way.
    struct WriteScope {
        WriteScope() = default;
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        ~WriteScope() { fileWritten(); }
    };
};

} // namespace olv
