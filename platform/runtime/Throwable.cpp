/*
 * Builds the text of an exception and shows it to the user. what() and toString() take the message
 * from getMessage(), and showErrorMessage() hands the text to the installed hook or, without one,
 * to standard error. The hook is process-wide state behind one mutex. The rest registers the
 * exception classes and instantiates their class records.
 */
#include "Throwable.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace olv {

namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

Throwable::MessageHook& hook()
{
    static Throwable::MessageHook h;
    return h;
}

} // namespace

const char* Throwable::what() const noexcept
{
    // The kept String owns the characters, so the returned pointer stays good until forgetText()
    // or the end of the object.
    if (!m_what)
        m_what = getMessage();
    return m_what->c_str();
}

String Throwable::toString() const
{
    String text = getClass()->getClassName();
    const String message = getMessage();
    if (!message.isEmpty())
        text += ": " + message;
    return text;
}

void Throwable::showErrorMessage() const
{
    MessageHook h;
    {
        std::lock_guard lock(hookMutex());
        // The hook is copied under the lock and called after it, so a hook that itself calls
        // setMessageHook() does not deadlock on this non-recursive mutex.
        h = hook();
    }
    if (h)
        h(getMessage().isEmpty() ? toString() : getMessage());
    else
        std::fprintf(stderr, "%s\n", toString().c_str());
}

Throwable::MessageHook Throwable::setMessageHook(MessageHook h)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(hook(), std::move(h));
}

ESystem ESystem::fromErrno(const String& what, int error)
{
    // On Linux, "open a" with ENOENT gives "open a: No such file or directory", and getError()
    // answers 2.
    return ESystem(what + ": " + std::strerror(error), error);
}

void registerThrowableClasses()
{
    registerClass<Throwable>();
    registerClass<Exception>();
    registerClass<Error>();
    registerClass<ESystem>();
    registerClass<IOException>();
    registerClass<EFormat>();
    registerClass<NullPointerException>();
    registerClass<IllegalArgumentException>();
    registerClass<NumberFormatException>();
    registerClass<IllegalStateException>();
    registerClass<IndexOutOfBoundsException>();
    registerClass<UnsupportedOperationException>();
    registerClass<NotActiveException>();
    registerClass<InterruptedException>();
    registerClass<OutOfMemoryError>();
}

} // namespace olv

// The header declares these instantiations extern, so the linker needs the matching line here.
template class olv::ClassRecord<olv::Throwable>;
template class olv::ClassRecord<olv::Exception>;
template class olv::ClassRecord<olv::Error>;
template class olv::ClassRecord<olv::ESystem>;
template class olv::ClassRecord<olv::IOException>;
template class olv::ClassRecord<olv::EFormat>;
template class olv::ClassRecord<olv::NullPointerException>;
template class olv::ClassRecord<olv::IllegalArgumentException>;
template class olv::ClassRecord<olv::NumberFormatException>;
template class olv::ClassRecord<olv::IllegalStateException>;
template class olv::ClassRecord<olv::IndexOutOfBoundsException>;
template class olv::ClassRecord<olv::UnsupportedOperationException>;
template class olv::ClassRecord<olv::NotActiveException>;
template class olv::ClassRecord<olv::InterruptedException>;
template class olv::ClassRecord<olv::OutOfMemoryError>;
