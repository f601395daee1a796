// The handlers of the code-model classes whose tree nodes need a caption, children or an icon
// of their own: classes list their fields and interfaces, methods and variables show their
// access as an overlay on their icon, calls expand to the method they call, and a file's pool
// lists its tables by kind. What a handler leaves open (-1, no children) the next handler up
// the class chain answers, in the end CodeBrowserUI.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::codemodel {

// An icon value with an overlay drawn over it: the overlay's index in the high 16 bits.
constexpr int withOverlay(int base, int overlay)
{
    return overlay * 65536 + base;
}

// The icon of a member of the access code `scope` whose plain icon is `base`: public shows the
// base alone, every other code adds its overlay.
int accessIcon(int base, int scope);

class ObjectCommentUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// A tokenized document expands into the dictionary and token tree.
class TokenizeObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// A conditional holding a further block shows that block's statements.
class ConditionalCUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

class ClassCUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    // "Modifiers", "Qualifiers", "Other", the fields, "Interfaces", then the members.
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class MethodCUI : public app::ObjectUI {
public:
    // "A::f(int x)" outside its class's node, "f(int x)" under it.
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    // "Return Type", "Modifiers", "Throws", "Other", the initialiser text, then the body.
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class VariableCUI : public app::ObjectUI {
public:
    // The bare name under a class's fields node, else "int Demo::count".
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    // "Data Type", then "Modifiers".
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class EnumCUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    // "name = value" for a name with a value, the bare name otherwise.
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return 40; }
};

class VariableInitializerCUI : public app::ObjectUI {
public:
    // A brace list's elements.
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return 40; }
};

// A resolved call expands to its method; an unresolved one has no expander.
class CallExpressionCUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return 42; }
};

// "x = f()" shows and expands as its call.
class AssignmentExpressionCUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// "Namespaces", "Data Types", "Methods", "Fields", then the shared-object tables by kind and
// "Unresolved", each when the pool has it. The nodes are made when the pool is expanded.
class ObjectPoolCUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// A class's fields node lists its fields; a pool table lists its objects.
class ObjectFieldsUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

class ObjectHashTableUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int flags) override { return flags != 0 ? 1 : 0; }
};

// Enters the code-model handlers with `actions` and registers ObjectHashTable.
void registerCodeModelActions(app::ObjectActions* actions);

} // namespace olv::codemodel
