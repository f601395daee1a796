/*
 * Builds small models of functions by hand, with calls and jumps set directly on them, and checks
 * the call graph, call tree and caller tree made from them. Each test fills an image's file object
 * through the fixture's helper, runs a builder on that file and reduces the result to sets of
 * labels, so the checks do not depend on the order of edges or tree entries. The builder's include
 * flags are changed between builds, and the later checks rely on the next build honouring them.
 * The last test uses shapes that would exhaust the stack or grow out of hand under naive
 * recursion.
 */
#include "native/CallGraphBuilder.h"
#include "native/tests/PeModelFixture.h"

#include "app/actions/ObjectDependencies.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace olv::native {
namespace {

using testing::ImageBuilder;

// Shares the class registration and three static helpers: one adds a function to an image's file,
// the other two turn a graph or a tree into plain labels that can be compared.
class CallGraphBuilderTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite, so the tests share one
    // registration.
    static void SetUpTestSuite()
    {
        testing::registerModel();
        app::registerObjectDependenciesClasses();
    }

    // A function of no name at the address, on its code page.
    static Ref<MethodPE> method(ImageBuilder& b, std::uint32_t at, const char* name = nullptr)
    {
        Ref<MethodPE> m = make<MethodPE>();
        m->setOwner(b.file.get());
        if (name)
            m->setName(std::string_view(name));
        m->setOffset(at);
        // A size of one byte lets functions sit at consecutive addresses without overlapping,
        // which the long chains below need.
        m->setSize(1);
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // that returns a value. A refused function fails the test, but the caller still gets the
        // object.
        EXPECT_TRUE(b.file->addMethod(m.get()));
        return m;
    }
    // The graph's edges as caption pairs.
    static std::multiset<std::pair<std::string, std::string>> edges(const app::GraphModel& g)
    {
        // A multiset keeps two edges with the same pair of captions apart; the overload test
        // depends on that.
        std::multiset<std::pair<std::string, std::string>> out;
        for (int i = 0; i < g.nedges(); ++i)
            out.emplace(g.node(g.edge(i).from).shownText().str(), g.node(g.edge(i).to).shownText().str());
        return out;
    }
    // The function each top-level node of a tree stands for, by label.
    static std::set<std::string> top(const ObjectVector& tree)
    {
        // A set drops repeated labels, so this shows which functions are at the top but not how
        // many entries there are. Tests that care about the number check the tree's size as well.
        std::set<std::string> out;
        for (const Ref<Object>& o : tree)
            if (auto* node = asKindOf<app::ObjectDependencies>(o.get()))
                out.insert(getMethodLabel(*asKindOf<MethodPE>(node->getObject())).str());
        return out;
    }
};

// Covers the default filter, then the handler flag. Of the functions added, only main, helper, the
// unnamed one and recursive take part in a call between included functions.
TEST_F(CallGraphBuilderTest, GraphAndTreesFollowCallsOfIncludedFunctions)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> main = method(b, 0x1000, "main");
    Ref<MethodPE> helper = method(b, 0x1010, "helper");
    Ref<MethodPE> unnamed = method(b, 0x1020);
    Ref<MethodPE> lonely = method(b, 0x1030, "lonely");
    Ref<MethodPE> handler = method(b, 0x1040, "handler");
    // The call type alone makes this a handler; its call to guarded should then count for nothing
    // until handlers are included.
    handler->setCallType(MethodPE::kCallHandler);
    Ref<MethodPE> guarded = method(b, 0x1050, "guarded");
    Ref<MethodPE> recursive = method(b, 0x1060, "recursive");
    auto import = make<MethodPEImport>();
    import->setName(std::string_view("ExitProcess"));
    main->addCall(helper.get());
    main->addCall(helper.get()); // the model keeps a callee once
    main->addCall(unnamed.get());
    main->addCall(import.get());
    helper->addCall(unnamed.get());
    handler->addCall(guarded.get());
    // A function that calls itself gets a self edge in the graph, but the loop must not count as a
    // further callee when the caller tree's top is chosen.
    recursive->addCall(recursive.get());
    main->addCall(recursive.get());

    const std::string longName(300, 'n');
    Ref<MethodPE> named = method(b, 0x1070, longName.c_str());

    CallGraphBuilder builder;
    // With no name, the label is the offset in hexadecimal without a prefix, so 0x1020 gives
    // "1020". The graph captions below use the same text.
    EXPECT_EQ(getMethodLabel(*unnamed), "1020");
    EXPECT_EQ(getMethodLabel(*named), longName) << "labels are kept whole";
    EXPECT_FALSE(builder.includeMethod(*handler));
    EXPECT_FALSE(builder.includeMethod(*import));

    Ref<app::GraphModel> graph = builder.buildCallGraph(*b.file);
    const std::multiset<std::pair<std::string, std::string>> expected{{"main", "helper"},
                                                                      {"main", "1020"},
                                                                      {"main", "recursive"},
                                                                      {"helper", "1020"},
                                                                      {"recursive", "recursive"}};
    EXPECT_EQ(edges(*graph), expected);
    EXPECT_EQ(graph->node(0).shownText(), "main") << "a caller's node comes before its callees'";
    EXPECT_EQ(graph->nnodes(), 4) << "lonely, the handler, guarded and the import have no node";
    EXPECT_EQ(graph->edge(0).restLength, CallGraphBuilder::kRestLength);

    Ref<ObjectVector> calls = builder.buildCallTree(*b.file);
    EXPECT_EQ(calls->getName(), "Call Tree");
    EXPECT_EQ(top(*calls), (std::set<std::string>{"main"})) << "guarded's only caller is a handler";
    auto* mainNode = asKindOf<app::ObjectDependencies>(calls->get(0));
    ASSERT_NE(mainNode, nullptr);
    // main has four distinct callees; the import is left out, which leaves three.
    EXPECT_EQ(mainNode->size(), 3) << "helper, the unnamed function and recursive, each once";

    Ref<ObjectVector> callers = builder.buildCallerTree(*b.file);
    EXPECT_EQ(callers->getName(), "Caller Tree");
    // The caller tree starts from called functions that call no other included function. helper is
    // missing because it calls 1020, and lonely and guarded because no included function calls
    // them.
    EXPECT_EQ(top(*callers), (std::set<std::string>{"1020", "recursive"}));

    // The same builder is used again, so the flag has to take effect on the next build.
    builder.includeHandlers = true;
    EXPECT_EQ(top(*builder.buildCallTree(*b.file)), (std::set<std::string>{"main", "handler"}));
}

// The two decorated names differ only in the parameter, int against double, and both shorten to
// C::f. Nodes must therefore be told apart by function and not by label.
TEST_F(CallGraphBuilderTest, OverloadsOfOneLabelStayTwoNodes)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> caller = method(b, 0x1000, "caller");
    Ref<Object> first = b.file->addExport("?f@C@@QAEXH@Z", 1, 0x1010);
    Ref<Object> second = b.file->addExport("?f@C@@QAEXN@Z", 2, 0x1020);
    auto* f1 = asKindOf<MethodPE>(first.get());
    auto* f2 = asKindOf<MethodPE>(second.get());
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(getMethodLabel(*f1), "C::f");
    EXPECT_EQ(getMethodLabel(*f2), "C::f");
    caller->addCall(f1);
    caller->addCall(f2);

    CallGraphBuilder builder;
    Ref<app::GraphModel> graph = builder.buildCallGraph(*b.file);
    // The caller and two separate C::f nodes; merging by label would give 2.
    EXPECT_EQ(graph->nnodes(), 3);
    EXPECT_EQ(edges(*graph),
              (std::multiset<std::pair<std::string, std::string>>{{"caller", "C::f"}, {"caller", "C::f"}}));
    Ref<ObjectVector> tree = builder.buildCallTree(*b.file);
    auto* node = asKindOf<app::ObjectDependencies>(tree->get(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->size(), 2);
}

// Instruction blocks (a switch's cases, code the decoder could not follow) have no nodes;
// their calls are drawn from the functions whose code jumps into them, through other blocks.
TEST_F(CallGraphBuilderTest, BlocksCallForTheFunctionsThatJumpIntoThem)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> f = method(b, 0x1000, "f");
    Ref<MethodPE> k = method(b, 0x1008, "k");
    Ref<MethodPE> first = method(b, 0x1010, "block_1");
    Ref<MethodPE> second = method(b, 0x1020, "block_2");
    Ref<MethodPE> stray = method(b, 0x1028, "block_3");
    Ref<MethodPE> g = method(b, 0x1030, "g");
    Ref<MethodPE> h = method(b, 0x1040, "h");
    for (MethodPE* block : {first.get(), second.get(), stray.get()})
        block->setCallType(MethodPE::kCallIrregular);
    // Records the jump at both ends, as an outgoing goto of the source and an incoming jump of the
    // target.
    auto jump = [](MethodPE& from, MethodPE& to) {
        from.addExternalGoto(&to);
        to.addJumpFrom(&from, 0);
    };
    jump(*f, *first);
    jump(*first, *second);
    // The walk from a block back to its functions must end despite this loop, and the block must
    // not become an owner of its own call.
    jump(*second, *second); // a loop within the block
    jump(*k, *second);
    first->addCall(g.get());
    second->addCall(h.get());
    stray->addCall(g.get()); // nothing jumps into it

    CallGraphBuilder builder;
    // f reaches block_1 and, through it, block_2, so it gets the calls to g and h. k enters only
    // block_2 and gets h. block_3 has no function leading to it, so its call to g is not drawn.
    EXPECT_EQ(edges(*builder.buildCallGraph(*b.file)),
              (std::multiset<std::pair<std::string, std::string>>{{"f", "g"}, {"f", "h"}, {"k", "h"}}));
    EXPECT_EQ(top(*builder.buildCallTree(*b.file)), (std::set<std::string>{"f", "k"}));
    EXPECT_EQ(top(*builder.buildCallerTree(*b.file)), (std::set<std::string>{"g", "h"}));
    // g's caller is f, h's are f and k, for their blocks.
    std::map<std::string, std::set<std::string>> callersOf;
    // The tree is held in a variable because a temporary Ref dereferenced in the loop's head could
    // be destroyed before the first pass, taking the tree with it.
    const Ref<ObjectVector> callerTree = builder.buildCallerTree(*b.file);
    for (const Ref<Object>& o : *callerTree) {
        auto* node = asKindOf<app::ObjectDependencies>(o.get());
        ASSERT_NE(node, nullptr);
        // In a caller tree the children of a node are its callers; only this first level is
        // collected.
        for (const Ref<Object>& child : *node)
            if (auto* below = asKindOf<app::ObjectDependencies>(child.get()))
                callersOf[getMethodLabel(*asKindOf<MethodPE>(node->getObject())).str()].insert(
                    getMethodLabel(*asKindOf<MethodPE>(below->getObject())).str());
    }
    EXPECT_EQ(callersOf, (std::map<std::string, std::set<std::string>>{{"g", {"f"}}, {"h", {"f", "k"}}}));

    // Now the blocks are nodes of their own and keep their calls, block_3 included. f and k
    // disappear from the edges, since they only jump and a jump is not a call.
    builder.includeBlocks = true;
    EXPECT_EQ(edges(*builder.buildCallGraph(*b.file)),
              (std::multiset<std::pair<std::string, std::string>>{
                  {"block_1", "g"}, {"block_2", "h"}, {"block_3", "g"}}));
}

// A cycle of three, a chain of 100,000, a chain of as many blocks that 1,000 functions jump
// into, and every one of 300 functions calling every other:
// built and dropped without deep recursion, every function reached.
TEST_F(CallGraphBuilderTest, HostileShapesBuildAndDropWithoutRecursion)
{
    {
        ImageBuilder b = ImageBuilder::standard();
        Ref<MethodPE> f = method(b, 0x1000), g = method(b, 0x1010), h = method(b, 0x1020);
        f->addCall(g.get());
        g->addCall(h.get());
        h->addCall(f.get());
        CallGraphBuilder builder;
        EXPECT_EQ(builder.buildCallGraph(*b.file)->nedges(), 3);
        Ref<ObjectVector> tree = builder.buildCallTree(*b.file);
        // Each function in the ring has a caller, so none is a natural starting point; the tree
        // must still show the ring rather than come out empty.
        EXPECT_EQ(tree->size(), 1) << "the ring is shown from its first function";
    }
    {
        constexpr std::uint32_t kCount = 100000;
        // The image is sized for this chain: its text section holds one byte for each of the
        // 100,000 functions.
        ImageBuilder b(0x1000 + kCount + 0x1000, 0x1000 + kCount + 0x2000);
        b.file->setTextSection(b.section(0x1000, kCount, 0x1000));
        std::vector<Ref<MethodPE>> chain;
        for (std::uint32_t i = 0; i < kCount; ++i)
            chain.push_back(method(b, 0x1000 + i));
        for (std::uint32_t i = 0; i + 1 < kCount; ++i)
            chain[i]->addCall(chain[i + 1].get());
        CallGraphBuilder builder;
        EXPECT_EQ(builder.buildCallGraph(*b.file)->nedges(), int(kCount - 1));
        // Both trees stay alive until the loop ends and are then released. Each is nested 100,000
        // deep, so releasing them also tests that destruction does not recurse.
        for (Ref<ObjectVector> tree : {builder.buildCallTree(*b.file), builder.buildCallerTree(*b.file)}) {
            ASSERT_EQ(tree->size(), 1);
            int depth = 0;
            // Follows the first child in a loop, since a recursive walk here could itself overflow
            // the stack. The top node counts too, so the depth is the number of functions, one
            // more than the number of edges.
            for (Object* node = tree->get(0); node; ++depth) {
                auto* members = asKindOf<ObjectVector>(node);
                node = members && members->size() > 0 ? members->get(0) : nullptr;
            }
            EXPECT_EQ(depth, int(kCount));
        }
    }
    {
        // 1,000 functions jumping into one chain of 100,000 blocks, the last of which calls.
        constexpr std::uint32_t kFunctions = 1000, kBlocks = 100000;
        ImageBuilder b(0x1000 + kFunctions + kBlocks + 0x1000, 0x1000 + kFunctions + kBlocks + 0x2000);
        b.file->setTextSection(b.section(0x1000, kFunctions + kBlocks, 0x1000));
        std::vector<Ref<MethodPE>> functions, blocks;
        for (std::uint32_t i = 0; i < kFunctions; ++i)
            functions.push_back(method(b, 0x1000 + i));
        for (std::uint32_t i = 0; i < kBlocks; ++i) {
            blocks.push_back(method(b, 0x1000 + kFunctions + i));
            blocks.back()->setCallType(MethodPE::kCallIrregular);
            if (i > 0)
                blocks[i - 1]->addExternalGoto(blocks[i].get());
        }
        // All the functions enter at the first block, so each block of the chain can be reached
        // from 1,000 functions. Full owner lists would need 1,000 × 100,000 = 100 million entries.
        for (const Ref<MethodPE>& function : functions)
            function->addExternalGoto(blocks[0].get());
        blocks.back()->addCall(functions[0].get());
        CallGraphBuilder builder;
        // Without a limit the last block's single call would give 1,000 edges, one per function;
        // the count shows that owners are capped at kMaxOwners.
        EXPECT_EQ(builder.buildCallGraph(*b.file)->nedges(), int(CallGraphBuilder::kMaxOwners));
    }
    {
        constexpr std::uint32_t kCount = 300;
        ImageBuilder b = ImageBuilder::standard();
        std::vector<Ref<MethodPE>> all;
        for (std::uint32_t i = 0; i < kCount; ++i)
            all.push_back(method(b, 0x1000 + i));
        for (auto& from : all)
            for (auto& to : all)
                if (from != to)
                    from->addCall(to.get());
        CallGraphBuilder builder;
        Ref<app::GraphModel> graph = builder.buildCallGraph(*b.file);
        EXPECT_EQ(graph->nnodes(), int(kCount));
        // Each of the 300 functions calls the 299 others, which gives 89,700 edges.
        EXPECT_EQ(graph->nedges(), int(kCount * (kCount - 1)));
        // Again no function is without a caller, so one is picked to start from, and the others
        // are reached through it. Expanding each path anew would grow factorially, so the build
        // can finish only if repeated functions are not expanded again.
        EXPECT_EQ(builder.buildCallTree(*b.file)->size(), 1);
    }
}

} // namespace
} // namespace olv::native
