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
    m_text = text;
    globalCodeModule().trace(text + "\n");
    return false;
}

} // namespace olv
