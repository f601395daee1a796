// The code-tree handlers on models no parser would make: member chains as long as a damaged
// archive can make them, chains that run into themselves, and a saved model cut short.
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"

#include "codemodel/Calls.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/ui/tests/BrowserModel.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

class CodeModelUIHostile : public ::testing::Test {
protected:
    void SetUp() override { actions = testing::codeTreeActions(); }
    int icon(Object* object)
    {
        app::ActionContext context(object, actions.get());
        return actions->getIconIndex(context, 0);
    }
    Ref<app::ObjectActions> actions;
};

TEST_F(CodeModelUIHostile, LongMemberChainsAreWalkedWithoutRecursion)
{
    const testing::ModelBuilder m = testing::cppModel();
    // a.a.a. ... .f(): 100,000 references nested through their right operands.
    Ref<ExpressionC> chain = m.made<CallExpressionC>();
    for (int i = 0; i < 100'000; ++i) {
        auto reference = make<ReferenceExpressionC>();
        reference->setRight(chain.get());
        chain = reference;
    }
    EXPECT_EQ(icon(chain.get()), 42);
    // Releasing the chain is the model's business; let it go link by link.
    while (auto* reference = asKindOf<ReferenceExpressionC>(chain.get())) {
        Ref<ExpressionC> next(reference->getRight());
        reference->setRight(nullptr);
        chain = next;
    }
}

TEST_F(CodeModelUIHostile, ChainsThatRunIntoThemselvesEndAtTheDefaultIcon)
{
    for (int length : {1, 2, 3, 7}) {
        std::vector<Ref<ReferenceExpressionC>> links;
        for (int i = 0; i < length; ++i)
            links.push_back(make<ReferenceExpressionC>());
        for (int i = 0; i < length; ++i)
            links[i]->setRight(links[(i + 1) % length].get());
        EXPECT_EQ(icon(links[0].get()), 9) << length;
        for (auto& link : links)
            link->setRight(nullptr);
    }
}

// A saved code file cut at every few bytes either fails to load or loads into a model whose
// every node answers caption, icon and children.
TEST_F(CodeModelUIHostile, TruncatedSavedModelsAnswerEveryQuestion)
{
    testing::BrowserModel model;
    Archive out("Demo.prs");
    out.writeObject(model.file.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    for (std::size_t cut = 0; cut < bytes.size(); cut += std::max<std::size_t>(1, bytes.size() / 97)) {
        Ref<Object> loaded;
        try {
            Archive in("cut.prs", std::span<const std::uint8_t>(bytes.data(), cut));
            loaded = in.readObject();
        } catch (const std::exception&) {
            continue;
        }
        std::vector<Ref<Object>> pending{loaded};
        for (int visited = 0; !pending.empty() && visited < 10'000; ++visited) {
            Ref<Object> next = pending.back();
            pending.pop_back();
            if (!next)
                continue;
            app::ActionContext context(next.get(), actions.get());
            actions->getCaption(context);
            actions->getIconIndex(context, 0);
            if (actions->hasChildren(context))
                if (const Ref<VectorObject> children = actions->getChildren(context))
                    for (const Ref<Object>& child : children->items())
                        pending.push_back(child);
        }
    }
}

} // namespace
} // namespace olv::codemodel
