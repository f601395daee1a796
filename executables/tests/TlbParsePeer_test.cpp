// "parse" of widl-made type libraries: the record tree's documentation, attribute views, kind
// nodes, functions, variables and implemented interfaces; damaged copies give an "Error" node
// or a partial tree.
#include "executables/ParserTlb.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::executables {
namespace {

// The members are initialized in the order they are declared, so the directory must stand before
// the path made from it.
struct Seed {
    olv::testing::TempDir dir;
    String tlb = dir.path("seed.tlb");
    std::vector<std::uint8_t> bytes;
};

// Runs widl once, on the first call, and keeps both the file and its bytes for the tests. The
// object is never deleted, so the temporary directory is held until the process ends.
const Seed& seed()
{
    static Seed* s = [] {
        auto* made = new Seed;
        olv::testing::runPeer({"i686-w64-mingw32-widl", "-t", "-o", made->tlb.str(), OLV_TLB_SEED_IDL});
        made->bytes = readFileBytes(made->tlb);
        return made;
    }();
    return *s;
}

// Looks at direct children only and returns the first ObjectVector of that name, or null if there
// is none.
ObjectVector* childNamed(const VectorObject& node, const std::string& name)
{
    for (const auto& c : node)
        if (auto* v = dynamic_cast<ObjectVector*>(c.get()); v && v->getName().str() == name)
            return v;
    return nullptr;
}

// Joins the texts of the node's children, one to a line, so that a test can search them all at
// once and print them when it fails.
std::string texts(const VectorObject& node)
{
    std::string all;
    for (const auto& t : testing::childTexts(node))
        all += t + "\n";
    return all;
}

class TlbParse : public ::testing::Test {
protected:
    void SetUp() override { registerRuntimeClasses(); }
    // Hands the bytes to the parser directly, for input that exists only in memory; the path is a
    // fixed name.
    static Ref<ObjectVector> parse(std::span<const std::uint8_t> bytes)
    {
        auto parser = make<ParserTlb>();
        parser->setPath("seed.tlb");
        return parser->parse(bytes);
    }
};

TEST_F(TlbParse, RecordTreeOfAWidlLibrary)
{
    auto parser = make<ParserTlb>();
    parser->setPath(seed().tlb);
    auto root = parser->parse();
    EXPECT_EQ(root->getName(), seed().tlb);
    // The top-level texts are added to every failure message below, which shows what the parser
    // did build.
    const std::string top = texts(*root);
    SCOPED_TRACE(top);
    EXPECT_NE(top.find("Seed"), std::string::npos);
    ASSERT_TRUE(childNamed(*root, "TlibAttr"));
    EXPECT_NE(texts(*childNamed(*root, "TlibAttr")).find("SYS_WIN32"), std::string::npos);
    // Type nodes are named after their kind, so one lookup for each kind shows that it occurs at
    // least once.
    for (const char* kind : {"enum", "record", "interface", "dispatch", "CoClass", "module"})
        EXPECT_TRUE(childNamed(*root, kind)) << kind;

    auto* coclass = childNamed(*root, "CoClass");
    ASSERT_TRUE(coclass);
    auto* interfaces = childNamed(*coclass, "Interfaces");
    ASSERT_TRUE(interfaces);
    const std::string impl = texts(*interfaces);
    EXPECT_NE(impl.find("ImplTypeFlags"), std::string::npos) << impl;
    // Under a coclass, an implemented interface is a full node with functions of its own, not
    // merely a name. The first one is IDual, and its first "Value" is the property's get.
    auto* first = childNamed(*interfaces, "interface");
    ASSERT_TRUE(first);
    EXPECT_NE(texts(*first).find("IDual"), std::string::npos) << texts(*first);
    auto* functions = childNamed(*first, "Functions");
    ASSERT_TRUE(functions);
    auto* value = childNamed(*functions, "Value");
    ASSERT_TRUE(value);
    EXPECT_NE(texts(*value).find("INVOKE_PROPERTYGET"), std::string::npos) << texts(*value);

    auto* enumeration = childNamed(*root, "enum");
    auto* variables = childNamed(*enumeration, "Variables");
    ASSERT_TRUE(variables);
    EXPECT_TRUE(childNamed(*variables, "Big"));
    EXPECT_NE(texts(*childNamed(*variables, "Big")).find("VAR_CONST"), std::string::npos);
}

TEST_F(TlbParse, NotATypeLibrarySaysWhy)
{
    // Eight bytes that begin like an executable. The parser still returns a root, and the reason
    // is found under its "Error" child.
    const std::uint8_t junk[] = {'M', 'Z', 0, 0, 0, 0, 0, 0};
    auto root = parse(junk);
    auto* error = childNamed(*root, "Error");
    ASSERT_TRUE(error);
    EXPECT_NE(texts(*error).find("not a type library"), std::string::npos);
}

TEST_F(TlbParse, DamagedCopiesGiveAnErrorOrAPartialTree)
{
    const auto& bytes = seed().bytes;
    // Cuts the library at every seventh length, starting with no bytes at all. Even the empty
    // input must give a root with at least one child.
    for (std::size_t n = 0; n < bytes.size(); n += 7)
        EXPECT_GT(parse(std::span(bytes.data(), n))->size(), 0);
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::mt19937 rng(114);
    for (int round = 0; round < 500; ++round) {
        // Each round starts from a fresh copy and overwrites up to four bytes, since a position
        // can be drawn twice. The tree is not examined, because damage may leave it whole or
        // partial; the round demands that the parse comes to an end without a crash.
        auto damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
        parse(damaged);
    }
}

} // namespace
} // namespace olv::executables
