// ActionOptions: the base of the actions that run one operation over a file, a folder tree or
// a collection, with an options dialog, a stop rule and a timed log item. The contexts of such
// a run name it; the walk itself joins with the options actions.
#pragma once

#include "platform/runtime/CodeObject.h"

namespace olv::app {

class ActionOptions : public Extends<ActionOptions, CodeObject> {
public:
    static constexpr const char* s_className = "ActionOptions";
};

} // namespace olv::app
