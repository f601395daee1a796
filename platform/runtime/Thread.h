// Threads and locks of the runtime. A Thread is a counted object whose run() a subclass
// overrides; once started it holds itself until run() returns, so its creator may drop its
// reference at once. SyncObject and Condition are the lock and the wait/notify pair of the
// code that shares state between threads.
#pragma once

#include "Object.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace olv {

class Thread : public Extends<Thread, Object> {
public:
    static constexpr const char* s_className = "Thread";

    Thread() = default;
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread's body. A Throwable or other exception that leaves it ends the thread and
    // is written to the trace output; it never reaches the rest of the program.
    virtual void run() {}

    // Starts run() on a new thread. Throws IllegalStateException when already started.
    void start();
    // Waits until run() has returned (at once when never started).
    void join();
    // The same, for at most `timeoutMs` milliseconds; false when it is still running.
    bool join(int timeoutMs);
    bool isAlive() const;

    // A scheduling hint; kept and answered, the system scheduler decides.
    void setPriority(int priority) { m_priority.store(priority); }
    int getPriority() const { return m_priority.load(); }

    // Sets the interrupted flag and wakes the thread from sleep().
    void interrupt();
    bool isInterrupted() const;
    // Answers whether the calling thread was interrupted, and clears the flag.
    static bool interrupted();

    // Sleeps the calling thread. A runtime thread that is interrupted before or during the
    // sleep wakes at once, has its flag cleared and gets InterruptedException.
    static void sleep(int millis);
    // The runtime thread running the caller, or none on a thread not started by Thread.
    static Thread* currentThread();

private:
    static void trampoline(Thread* self);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_started = false;
    bool m_finished = false;
    bool m_interrupted = false;
    std::atomic<int> m_priority{0};
};

// A lock that the thread holding it may take again (each lock() needs its unlock()).
class SyncObject {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }

private:
    friend class Condition;
    std::recursive_mutex m_mutex;
};

// Holds a SyncObject for the lifetime of a scope.
class SyncLock {
public:
    explicit SyncLock(SyncObject& sync) : m_sync(sync) { m_sync.lock(); }
    ~SyncLock() { m_sync.unlock(); }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

private:
    SyncObject& m_sync;
};

// Waits for a change that another thread announces. Called with the SyncObject held once;
// the wait releases it and takes it back before returning.
class Condition {
public:
    void wait(SyncObject& sync);
    // False when the time ran out without a notification.
    bool wait(SyncObject& sync, int timeoutMs);
    void notify() { m_cond.notify_one(); }
    void notifyAll() { m_cond.notify_all(); }

private:
    std::condition_variable_any m_cond;
};

} // namespace olv

extern template class olv::ClassRecord<olv::Thread>;
