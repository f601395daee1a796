// The handler of every parsed-document object (ObjectTokenized and the code model on it): its
// node lists the object's children, and selecting it opens the code tree ("CppJavaTreeViewer").
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::codemodel {

class CodeBrowserUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // A "CppJavaTreeViewer" made by class name, showing the object.
    Ref<Object> createViewer(app::ActionContext& context) override;
};

// Enters the handler for ObjectTokenized with `actions`.
void registerTokenObjectActions(app::ObjectActions* actions);

} // namespace olv::codemodel
