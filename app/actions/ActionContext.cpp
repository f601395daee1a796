/*
 * Copies a run's settings from one context to the next, while the result flags start again at
 * zero.
 */
#include "app/actions/ActionContext.h"

namespace olv::app {

ActionContext::ActionContext(Object* object, const ActionContext& other)
{
    copy(other);
    // Set after the copy, which has just written the other context's object here.
    this->object = object;
}

void ActionContext::copy(const ActionContext& other)
{
    object = other.object;
    parent = other.parent;
    extra = other.extra;
    objectActions = other.objectActions;
    options = other.options;
    flags = 0;
    component = other.component;
    logWriter = other.logWriter;
    filter = other.filter;
    recurse = other.recurse;
}

void ActionContext::reset()
{
    Object* const keptObject = object;
    // Both are saved first because the assignment overwrites them.
    ObjectActions* const keptActions = objectActions;
    *this = ActionContext(keptObject, keptActions);
}

} // namespace olv::app
