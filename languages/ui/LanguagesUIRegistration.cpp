/*
 * Hands the caller's ObjectActions to the XML registration first, then to the web-log one.
 */
#include "languages/ui/LanguagesUIRegistration.h"

#include "languages/ui/WebLogObjectUI.h"
#include "languages/ui/XmlObjectUI.h"

namespace olv::languages {

void registerLanguagesUI(app::ObjectActions* actions)
{
    registerXmlObjectUI(actions);
    registerWebLogObjectUI(actions);
}

} // namespace olv::languages
