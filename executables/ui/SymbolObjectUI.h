// The module browser: an image's tree ends in a module node whose children are the source
// files, types, exports, functions and data symbols the symbol engine finds.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::executables {

class SymbolPEObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    bool hasProperties(app::ActionContext& context) override;
    Ref<VectorObject> getProperties(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int) override;
};

class FileLinePEObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    bool hasProperties(app::ActionContext& context) override;
    Ref<VectorObject> getProperties(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return 40; }
};

class SourceFilePEObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return 51; }
};

class ModulePEObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return 73; }
};

// Registers the symbol classes and enters the handlers with `actions`.
void registerSymbolObjectUI(app::ObjectActions* actions);

} // namespace olv::executables
