/*
 * Carries bytes between this program and a child process. pumpPipes, on its own thread, polls the
 * child's two output pipes and appends what it reads to two PipeBuffers; a ProcessInputStream
 * drains one such buffer and sleeps on its condition variable while it is empty. Each buffer is
 * guarded by its mutex and held through a shared_ptr by pump and stream, so either may finish
 * first. The other direction has no buffer: ProcessOutputStream writes straight to the descriptor
 * it owns.
 */
#include "ProcessStreams.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace olv::detail {

namespace {

// The unread bytes are those from head to the end of data. Every method takes the buffer's mutex
// before looking at them, since the pump thread appends at the same time.
class ProcessInputStream : public Extends<ProcessInputStream, InputStreamBase, IWaitableInput> {
public:
    static constexpr const char* s_className = "ProcessInputStream";
    explicit ProcessInputStream(std::shared_ptr<PipeBuffer> pipe) : m_pipe(std::move(pipe)) {}
    ~ProcessInputStream() override { close(); }

    int available() override
    {
        // Bytes still buffered are reported even after the pipe has ended; -1 comes only once they
        // are used up.
        std::lock_guard lock(m_pipe->mutex);
        const std::size_t ready = m_pipe->data.size() - m_pipe->head;
        if (ready > 0)
            return static_cast<int>(std::min<std::size_t>(ready, INT32_MAX));
        return m_pipe->ended ? -1 : 0;
    }

    bool waitForInput(int timeoutMs) override
    {
        std::unique_lock lock(m_pipe->mutex);
        // True also when the pipe has ended or the stream was closed, because read() would not
        // block then either. False means the time ran out; a negative timeout counts as zero.
        return m_pipe->changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [this] {
            return m_pipe->head < m_pipe->data.size() || m_pipe->ended || m_pipe->abandoned;
        });
    }

    void close() override
    {
        // The pump keeps reading an abandoned pipe and drops the bytes, so the child never blocks
        // on a full pipe. With the buffer emptied, a later read() answers -1.
        std::lock_guard lock(m_pipe->mutex);
        m_pipe->abandoned = true;
        m_pipe->data.clear();
        m_pipe->head = 0;
    }

    int read(void* buffer, int len) override
    {
        if (len < 0)
            throw IndexOutOfBoundsException(String::format("read: length %d", len));
        // Asking for nothing returns at once, without waiting for the child.
        if (len == 0)
            return 0;
        std::unique_lock lock(m_pipe->mutex);
        m_pipe->changed.wait(lock, [this] {
            return m_pipe->head < m_pipe->data.size() || m_pipe->ended || m_pipe->abandoned;
        });
        // The wait is over, so an empty buffer here means the end or a close. Data that arrived
        // before the end is still delivered first.
        const std::size_t ready = m_pipe->data.size() - m_pipe->head;
        if (ready == 0)
            return -1;
        const std::size_t n = std::min<std::size_t>(ready, static_cast<std::size_t>(len));
        std::memcpy(buffer, m_pipe->data.data() + m_pipe->head, n);
        m_pipe->head += n;
        // Reading only moves head; the space is reclaimed here. A drained buffer is reset at no
        // cost. Otherwise the read part is cut off once it exceeds both 64 KiB and half the data:
        // of 200000 bytes, after more than 100000 are read. Fewer bytes are then moved than were
        // read, so small reads stay cheap.
        if (m_pipe->head == m_pipe->data.size()) {
            m_pipe->data.clear();
            m_pipe->head = 0;
        } else if (m_pipe->head > 65536 && m_pipe->head > m_pipe->data.size() / 2) {
            m_pipe->data.erase(m_pipe->data.begin(),
                               m_pipe->data.begin() + static_cast<std::ptrdiff_t>(m_pipe->head));
            m_pipe->head = 0;
        }
        return static_cast<int>(n);
    }
    using InputStreamBase::read;

private:
    std::shared_ptr<PipeBuffer> m_pipe;
};

class ProcessOutputStream : public Extends<ProcessOutputStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "ProcessOutputStream";
    explicit ProcessOutputStream(int fd) : m_fd(fd) {}
    ~ProcessOutputStream() override { close(); }

    void close() override
    {
        std::lock_guard lock(m_mutex);
        // The exchange leaves -1 behind, so the destructor's call after an explicit close() does
        // not close a descriptor number that may be in use again elsewhere.
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

    void write(const void* buffer, int len) override
    {
        if (len < 0)
            throw IndexOutOfBoundsException(String::format("write: length %d", len));
        // Held for the whole block: blocks from two threads do not mix, and close() cannot take
        // the descriptor away in the middle of one.
        std::lock_guard lock(m_mutex);
        if (m_fd < 0)
            throw IOException("write to the closed input of a child process");
        // A child that stopped reading must give an error here, not a SIGPIPE that ends this
        // program: the signal is blocked on this thread and a pending one taken back.
        sigset_t pipeSet, old, pending;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigemptyset(&pending);
        ::sigpending(&pending);
        // Noted before the write, so that a SIGPIPE already waiting for another reason is left in
        // place afterwards.
        const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        std::size_t left = static_cast<std::size_t>(len);
        int error = 0;
        // A pipe may take only part of the block, so the loop goes on with the rest.
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // Kept aside because the signal calls below may change errno.
                error = errno;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // The zero timeout takes the signal without waiting. It has to happen before the old mask
        // returns, or the signal would be delivered at that moment.
        if (error == EPIPE && !wasPending) {
            const timespec zero{};
            ::sigtimedwait(&pipeSet, nullptr, &zero);
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // Thrown only after the mask is restored, so a failed write does not leave SIGPIPE blocked
        // on the caller's thread.
        if (error != 0)
            throw ESystem::fromErrno("cannot write to a child process", error);
    }
    using OutputStreamBase::write;

private:
    std::mutex m_mutex;
    int m_fd;
};

} // namespace

void pumpPipes(int outFd, int errFd, std::shared_ptr<PipeBuffer> out, std::shared_ptr<PipeBuffer> err)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    PipeBuffer* buffers[2] = {out.get(), err.get()};
    int open = 2;
    std::vector<std::uint8_t> chunk(65536);
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // Any event leads to a read, a hang-up too: the read then returns the remaining bytes
            // or 0 for the end.
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            const ssize_t n = ::read(fds[k].fd, chunk.data(), chunk.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            PipeBuffer& pipe = *buffers[k];
            {
                // The lock covers only the append, not the read, so a slow child does not hold up
                // the stream's methods.
                std::lock_guard lock(pipe.mutex);
                if (n > 0) {
                    if (!pipe.abandoned)
                        pipe.data.insert(pipe.data.end(), chunk.data(), chunk.data() + n);
                } else {
                    // A read error ends the stream just as a regular end does.
                    pipe.ended = true;
                }
            }
            pipe.changed.notify_all();
            if (n <= 0) {
                ::close(fds[k].fd);
                fds[k].fd = -1; // poll skips negative descriptors
                --open;
            }
        }
    }
    // Descriptors are still open here only when poll itself failed. Their buffers are marked
    // ended, or a reader would wait forever.
    for (int k = 0; k < 2; ++k) {
        if (fds[k].fd >= 0) {
            ::close(fds[k].fd);
            std::lock_guard lock(buffers[k]->mutex);
            buffers[k]->ended = true;
        }
        buffers[k]->changed.notify_all();
    }
}

Ref<InputStream> newProcessInputStream(std::shared_ptr<PipeBuffer> pipe)
{
    return make<ProcessInputStream>(std::move(pipe));
}

Ref<OutputStream> newProcessOutputStream(int fd)
{
    return make<ProcessOutputStream>(fd);
}

} // namespace olv::detail
