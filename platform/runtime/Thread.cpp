/*
 * Runs the body of a Thread on a std::thread and lets other threads wait for its end or interrupt
 * its sleep. start() takes a reference for the new thread and launches trampoline(), which
 * publishes the object in t_current, calls run(), marks the end and gives the reference back. The
 * flags are guarded by m_mutex; join() and sleep() wait on the same m_changed and are told apart
 * by their predicates.
 */
#include "Thread.h"

#include "CodeModule.h"
#include "Throwable.h"

#include <chrono>

namespace olv {

namespace {

thread_local Thread* t_current = nullptr;

} // namespace

Thread::~Thread()
{
    if (!m_thread.joinable())
        return;
    // The last reference goes either on the thread itself, as run() ends, or elsewhere after
    // the body has let go of its own; in both cases nothing of the body is left to wait for.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void Thread::start()
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        throw IllegalStateException("thread " + toString() + " was already started");
    m_started = true;
    AddRef(); // the running body holds the thread
    try {
        m_thread = std::thread(&Thread::trampoline, this);
    } catch (const std::system_error& e) {
        // No body will run, so the reference taken above is given back here, and m_finished lets
        // join() return at once although m_started stays set.
        m_finished = true;
        Release();
        throw ESystem(String("cannot start a thread: ") + e.what(), e.code().value());
    }
}

void Thread::trampoline(Thread* self)
{
    t_current = self;
    try {
        self->run();
    } catch (const Throwable& e) {
        globalCodeModule().trace("thread ended by " + e.toString() + "\n");
    } catch (const std::exception& e) {
        globalCodeModule().trace(String("thread ended by ") + e.what() + "\n");
    } catch (...) {
        globalCodeModule().trace("thread ended by an unknown exception\n");
    }
    t_current = nullptr;
    {
        // start() holds this mutex until m_thread is assigned, so a very short body waits here and
        // the Release() below cannot run the destructor before that.
        std::lock_guard lock(self->m_mutex);
        self->m_finished = true;
    }
    self->m_changed.notify_all();
    // Must stay the last step, as it may destroy the object.
    self->Release();
}

void Thread::join()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_started || m_finished; });
}

bool Thread::join(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                              [this] { return !m_started || m_finished; });
}

bool Thread::isAlive() const
{
    std::lock_guard lock(m_mutex);
    return m_started && !m_finished;
}

void Thread::interrupt()
{
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = true;
    }
    m_changed.notify_all();
}

bool Thread::isInterrupted() const
{
    std::lock_guard lock(m_mutex);
    return m_interrupted;
}

bool Thread::interrupted()
{
    Thread* self = t_current;
    if (!self)
        return false;
    std::lock_guard lock(self->m_mutex);
    return std::exchange(self->m_interrupted, false);
}

void Thread::sleep(int millis)
{
    const auto duration = std::chrono::milliseconds(millis > 0 ? millis : 0);
    Thread* self = t_current;
    if (!self) {
        std::this_thread::sleep_for(duration);
        return;
    }
    std::unique_lock lock(self->m_mutex);
    // The predicate is tested before the first wait, so a pending interrupt is noticed even with a
    // duration of 0. It also keeps a wake-up meant for join() from ending the sleep.
    self->m_changed.wait_for(lock, duration, [self] { return self->m_interrupted; });
    if (std::exchange(self->m_interrupted, false))
        throw InterruptedException("sleep interrupted");
}

Thread* Thread::currentThread()
{
    return t_current;
}

void Condition::wait(SyncObject& sync)
{
    m_cond.wait(sync.m_mutex);
}

bool Condition::wait(SyncObject& sync, int timeoutMs)
{
    return m_cond.wait_for(sync.m_mutex, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0)) ==
           std::cv_status::no_timeout;
}

} // namespace olv

template class olv::ClassRecord<olv::Thread>;
