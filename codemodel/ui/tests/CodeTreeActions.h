// An ObjectActions with the code tree's handlers, for the tests that ask them as a tree does,
// and the rows such a tree shows under a node.
#pragma once

#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"

#include "app/actions/ui/ObjectActions.h"

#include <string>
#include <vector>

namespace olv::codemodel::testing {

// The model classes registered, the handlers entered.
inline Ref<app::ObjectActions> codeTreeActions()
{
    registerAll();
    auto actions = make<app::ObjectActions>();
    registerTokenObjectActions(actions.get());
    registerCodeModelActions(actions.get());
    return actions;
}

// One row the tree shows: its object, caption and icon.
struct TreeRow {
    Ref<Object> object; // the tree's rows may be made when asked for
    std::string caption;
    int icon = 0;
};

// The rows the tree shows under `object`, whose node sits under `parent`.
inline std::vector<TreeRow> shownRows(app::ObjectActions& actions, Object* object, Object* parent)
{
    app::ActionContext context(object, &actions);
    context.parent = parent;
    std::vector<TreeRow> rows;
    if (!actions.hasChildren(context))
        return rows;
    const Ref<VectorObject> children = actions.getChildren(context);
    for (const Ref<Object>& child : children->items()) {
        app::ActionContext row(child.get(), &actions);
        row.parent = object;
        rows.push_back({child, actions.getCaption(row).str(), actions.getIconIndex(row, 0)});
    }
    return rows;
}

} // namespace olv::codemodel::testing
