// What the project menus' commands share: dialogs built from their templates, with a template
// that cannot be built told in the project log, and lines for that log.
#pragma once

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Throwable.h"

namespace olv::rcs {

// A line in the project log of the context's actions, else in the trace output.
inline void logLine(app::ActionContext& context, const String& text)
{
    if (context.objectActions && context.objectActions->getLog())
        context.objectActions->getLog()->addText(text);
    else
        globalCodeModule().trace(text + "\n");
}

// A dialog of a template; a template that cannot be built is told in the project log and
// no dialog is made.
template <class Dialog>
Ref<Dialog> buildDialog(app::ActionContext& context)
{
    try {
        return make<Dialog>();
    } catch (const Throwable& t) {
        logLine(context, String("The dialog ") + Dialog::s_className + " cannot be shown: " + t.getMessage());
        return nullptr;
    }
}

} // namespace olv::rcs
