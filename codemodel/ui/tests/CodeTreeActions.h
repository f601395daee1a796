// An ObjectActions with the code tree's handlers, for the tests that ask them as a tree does.
#pragma once

#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"

#include "app/actions/ui/ObjectActions.h"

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

} // namespace olv::codemodel::testing
