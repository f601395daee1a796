#include "languages/ui/LanguagesObjectUI.h"

#include "languages/mail/WebLog.h"
#include "languages/ui/WebLogObjectUI.h"
#include "languages/ui/XmlObjectUI.h"
#include "languages/xml/XmlModel.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::languages {

void registerLanguagesObjectUI(app::ObjectActions* actions)
{
    static XmlObjectUI markup;
    static LogObjectUI records;
    static ObjectLogUI logs;
    if (!actions)
        return;
    // One handler serves every class of the document model through the class chain.
    actions->registerObjectUI(&ObjectXml::staticClass(), &markup);
    actions->registerObjectUI(&BlockXml::staticClass(), &markup);
    actions->registerObjectUI(&LogObject::staticClass(), &records);
    actions->registerObjectUI(&ObjectLog::staticClass(), &logs);
}

} // namespace olv::languages
