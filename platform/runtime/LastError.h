// The reason the last operation failed, for operations whose interface answers only success
// or failure (a viewer's load and save, a compound file that cannot be made): the caught
// exception's text is kept for the caller to show and written to the trace, instead of being
// dropped on the way to `false` or none.
#pragma once

#include "String.h"

namespace olv {

class Throwable;

class LastError {
public:
    // Keeps the exception's message, after `context` and ": " when a context is given, and
    // traces it. Answers false, for `return m_lastError.keep(e, path);` in a catch block.
    bool keep(const Throwable& failure, const String& context = String());
    // Keeps a failure that came without an exception.
    bool keep(const String& text);
    // Keeps why an operation did not do what was asked when that is no fault (a picture of a
    // kind the viewer does not decode): the caller shows it, nothing is traced.
    bool note(const String& text);
    void clear() { m_text = String(); }
    // Empty after success.
    const String& getText() const { return m_text; }

private:
    String m_text;
};

} // namespace olv
