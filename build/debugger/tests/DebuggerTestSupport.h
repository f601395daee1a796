// Shared by the debugger's tests: a debugger's output as a script of byte chunks that come at
// given times on a clock of the test's own (no test sleeps), and the engine's command text
// caught in memory.
#pragma once

#include "build/debugger/DebuggerImpl.h"

#include "platform/runtime/Streams.h"

#include <deque>
#include <string>

namespace olv::build::testing {

// The output side of a scripted debugger and the clock it runs on: a chunk becomes readable
// when the clock reaches its time; after the last chunk (and `endAt`, when set) the stream ends.
// Waiting moves the clock on to the next chunk or by the time waited, whichever is first.
class ScriptedOutput : public Extends<ScriptedOutput, InputStreamBase>, public DebuggerClock {
public:
    static constexpr const char* s_className = "ScriptedOutput";
    static constexpr std::int64_t kNever = INT64_MAX;

    // Adds bytes that come `atMs` after the start.
    ScriptedOutput& at(std::int64_t atMs, std::string bytes)
    {
        m_chunks.push_back({atMs, std::move(bytes)});
        return *this;
    }
    // The stream ends at that time, after its chunks; kNever keeps it open.
    ScriptedOutput& endAt(std::int64_t ms)
    {
        m_endAt = ms;
        return *this;
    }

    int available() override
    {
        int ready = 0;
        for (const Chunk& c : m_chunks)
            if (c.at <= m_now)
                ready += static_cast<int>(c.bytes.size());
        if (ready == 0 && m_chunks.empty() && m_now >= m_endAt)
            return -1;
        return ready;
    }
    int read(void* buffer, int len) override
    {
        while (!m_chunks.empty() && m_chunks.front().at > m_now)
            m_now = m_chunks.front().at; // a read waits for the next bytes
        if (m_chunks.empty()) {
            if (m_endAt == kNever)
                throw IllegalStateException("a read on a script that never ends would wait for ever");
            m_now = std::max(m_now, m_endAt);
            return -1;
        }
        Chunk& c = m_chunks.front();
        const int n = std::min<int>(len, static_cast<int>(c.bytes.size()));
        std::copy_n(c.bytes.data(), n, static_cast<char*>(buffer));
        c.bytes.erase(0, static_cast<std::size_t>(n));
        if (c.bytes.empty())
            m_chunks.pop_front();
        return n;
    }
    using InputStreamBase::read;

    std::int64_t nowMs() override { return m_now; }
    void waitForInput(PromptLineReader&, int ms) override
    {
        std::int64_t next = m_now + ms;
        if (!m_chunks.empty())
            next = std::min(next, std::max(m_now, m_chunks.front().at));
        else if (m_endAt != kNever)
            next = std::min(next, std::max(m_now, m_endAt));
        m_now = next;
    }

private:
    struct Chunk {
        std::int64_t at;
        std::string bytes;
    };
    std::deque<Chunk> m_chunks;
    std::int64_t m_now = 0;
    std::int64_t m_endAt = 0;
};

// The text an engine wrote, as one string.
inline std::string written(const ByteArrayStream& out)
{
    return std::string(out.bytes().begin(), out.bytes().end());
}

} // namespace olv::build::testing
