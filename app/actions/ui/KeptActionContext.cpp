#include "app/actions/ui/KeptActionContext.h"

#include "app/actions/ActionOptions.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/Component.h"

namespace olv::app {

KeptActionContext::KeptActionContext(const ActionContext& context) : m_context(context)
{
    for (Object* object : {context.object, context.parent, context.extra})
        if (object)
            m_held.emplace_back(object);
    if (context.objectActions)
        m_held.emplace_back(context.objectActions);
    if (context.options)
        m_held.emplace_back(context.options);
    if (context.component)
        m_held.push_back(ui::holderOf(context.component));
    if (context.filter)
        m_held.emplace_back(objectOf(context.filter));
    if (context.logWriter) {
        m_writer.emplace(*context.logWriter);
        m_context.logWriter = &*m_writer;
    }
}

} // namespace olv::app
