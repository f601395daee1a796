/*
 * Saves an edited text through writeFileAtomically; the modified mark is cleared only after the
 * write has succeeded, so a failed save leaves the text marked modified.
 */
#include "workspace/ui/EditedText.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

namespace olv::workspace {

bool EditedText::save(const String& fileName)
{
    try {
        writeFileAtomically(fileName, m_text->getBytes());
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
    m_lastError.clear();
    m_text->document()->setModified(false);
    return true;
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::EditedText>;
