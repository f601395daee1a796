/*
 * Supplies the default caption, which is empty when the context has no object.
 */
#include "app/actions/ui/ObjectUI.h"

namespace olv::app {

String ObjectUI::getCaption(ActionContext& context)
{
    return context.object ? context.object->toString() : String();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ObjectWithUI>;
