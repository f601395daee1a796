// The code-tree handlers on models no parser would make: member chains as long as a damaged
// archive can make them, chains that run into themselves, and a saved model cut short.
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"

#include "codemodel/Calls.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/ui/tests/BrowserModel.h"
#include "codemodel/ui/tests/CodeTreeActions.h"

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

// A saved code file cut short or with a byte changed either fails to load or loads into a model
// whose every node answers caption, icon and children as a tree asks them.
TEST_F(CodeModelUIHostile, DamagedSavedModelsAnswerEveryQuestion)
{
    testing::BrowserModel model;
    Archive out("Demo.prs");
    out.writeObject(model.file.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    std::vector<std::vector<std::uint8_t>> damaged{bytes};
    const std::size_t step = std::max<std::size_t>(1, bytes.size() / 97);
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        damaged.push_back(bytes);
        damaged.back()[at] ^= 0xFF;
    }
    int loadedModels = 0;
    for (const std::vector<std::uint8_t>& file : damaged) {
        Ref<Object> loaded;
        try {
            Archive in("damaged.prs", file);
            loaded = in.readObject();
        } catch (const std::exception&) {
            continue;
        }
        ++loadedModels;
        std::vector<std::pair<Ref<Object>, Object*>> pending{{loaded, nullptr}};
        for (int visited = 0; !pending.empty() && visited < 10'000; ++visited) {
            auto [next, parent] = pending.back();
            pending.pop_back();
            if (!next)
                continue;
            app::ActionContext context(next.get(), actions.get());
            context.parent = parent;
            actions->getCaption(context);
            actions->getIconIndex(context, 0);
            if (actions->hasChildren(context))
                if (const Ref<VectorObject> children = actions->getChildren(context))
                    for (const Ref<Object>& child : children->items())
                        pending.emplace_back(child, next.get());
        }
    }
    EXPECT_GT(loadedModels, 1);
}

} // namespace
} // namespace olv::codemodel
