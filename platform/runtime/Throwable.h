// The exception family of the runtime. Every failure the system reports is a Throwable;
// subsystems derive their own (ERcs, SocketException, OdbcException, ...) from Exception.
#pragma once

#include "Object.h"

#include <exception>
#include <functional>
#include <optional>

namespace olv {

class Throwable : public Extends<Throwable, Object>, public std::exception {
public:
    static constexpr const char* s_className = "Throwable";

    Throwable() = default;
    explicit Throwable(String message) : m_message(std::move(message)) {}

    // The text shown to the user. Subclasses that build it from a code and arguments
    // (the ERcs family) override it; what() and toString() follow it.
    virtual String getMessage() const { return m_message; }
    // The class name, then ": " and the message when there is one.
    String toString() const override;
    // getMessage, built on the first call and kept for the life of the exception.
    const char* what() const noexcept override;
    // Shows the message to the user through the hook the window library installs;
    // without one it goes to standard error.
    void showErrorMessage() const;

    using MessageHook = std::function<void(const String& text)>;
    // Installs the function that shows error messages; returns the previous one.
    static MessageHook setMessageHook(MessageHook hook);

protected:
    // Drops the text what() kept, for a subclass whose fields change after it was built
    // (reading from an archive).
    void forgetText() { m_what.reset(); }

    String m_message;

private:
    mutable std::optional<String> m_what;
};

class Exception : public Extends<Exception, Throwable> {
public:
    static constexpr const char* s_className = "Exception";
    using Extends::Extends;
};

class Error : public Extends<Error, Throwable> {
public:
    static constexpr const char* s_className = "Error";
    using Extends::Extends;
};

// A failure of the operating system: storage, processes, the file system. Carries errno.
class ESystem : public Extends<ESystem, Exception> {
public:
    static constexpr const char* s_className = "ESystem";
    ESystem() = default;
    explicit ESystem(String message, int error = 0) : Extends(std::move(message)), m_error(error) {}
    // A message naming what failed, followed by the system's text of errno.
    static ESystem fromErrno(const String& what, int error);
    int getError() const { return m_error; }

private:
    int m_error = 0;
};

class IOException : public Extends<IOException, Exception> {
public:
    static constexpr const char* s_className = "IOException";
    using Extends::Extends;
};

// Bytes that do not form what was expected: a damaged, truncated or foreign file.
class EFormat : public Extends<EFormat, IOException> {
public:
    static constexpr const char* s_className = "EFormat";
    using Extends::Extends;
};

class NullPointerException : public Extends<NullPointerException, Exception> {
public:
    static constexpr const char* s_className = "NullPointerException";
    using Extends::Extends;
};

class IllegalArgumentException : public Extends<IllegalArgumentException, Exception> {
public:
    static constexpr const char* s_className = "IllegalArgumentException";
    using Extends::Extends;
};

class NumberFormatException : public Extends<NumberFormatException, IllegalArgumentException> {
public:
    static constexpr const char* s_className = "NumberFormatException";
    using Extends::Extends;
};

class IllegalStateException : public Extends<IllegalStateException, Exception> {
public:
    static constexpr const char* s_className = "IllegalStateException";
    using Extends::Extends;
};

class IndexOutOfBoundsException : public Extends<IndexOutOfBoundsException, Exception> {
public:
    static constexpr const char* s_className = "IndexOutOfBoundsException";
    using Extends::Extends;
};

class UnsupportedOperationException : public Extends<UnsupportedOperationException, Exception> {
public:
    static constexpr const char* s_className = "UnsupportedOperationException";
    using Extends::Extends;
};

class NotActiveException : public Extends<NotActiveException, Exception> {
public:
    static constexpr const char* s_className = "NotActiveException";
    using Extends::Extends;
};

class InterruptedException : public Extends<InterruptedException, Exception> {
public:
    static constexpr const char* s_className = "InterruptedException";
    using Extends::Extends;
};

class OutOfMemoryError : public Extends<OutOfMemoryError, Error> {
public:
    static constexpr const char* s_className = "OutOfMemoryError";
    using Extends::Extends;
};

void registerThrowableClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::Throwable>;
extern template class olv::ClassRecord<olv::Exception>;
extern template class olv::ClassRecord<olv::Error>;
extern template class olv::ClassRecord<olv::ESystem>;
extern template class olv::ClassRecord<olv::IOException>;
extern template class olv::ClassRecord<olv::EFormat>;
extern template class olv::ClassRecord<olv::NullPointerException>;
extern template class olv::ClassRecord<olv::IllegalArgumentException>;
extern template class olv::ClassRecord<olv::NumberFormatException>;
extern template class olv::ClassRecord<olv::IllegalStateException>;
extern template class olv::ClassRecord<olv::IndexOutOfBoundsException>;
extern template class olv::ClassRecord<olv::UnsupportedOperationException>;
extern template class olv::ClassRecord<olv::NotActiveException>;
extern template class olv::ClassRecord<olv::InterruptedException>;
extern template class olv::ClassRecord<olv::OutOfMemoryError>;
