/*
 * Holds one failure text, replaced by each new one; keep stores it through note and then also
 * traces it as a line.
 */
#include "LastError.h"

#include "CodeModule.h"
#include "Throwable.h"

namespace olv {

bool LastError::keep(const Throwable& failure, const String& context)
{
    return keep(context.isEmpty() ? failure.getMessage() : context + ": " + failure.getMessage());
}

bool LastError::keep(const String& text)
{
    note(text);
    globalCodeModule().trace(text + "\n");
    return false;
}

bool LastError::note(const String& text)
{
    m_text = text;
    return false;
}

} // namespace olv
