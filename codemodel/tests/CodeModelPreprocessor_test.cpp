/*
 * Checks how the preprocessor statements of the code model render, store tokens, find their
 * enclosing scope and come back from an archive. The fixture builds nodes through one C++
 * ModelBuilder: line() makes a directive with its words, and branch() uses such a line as the
 * condition of a branch. Branches become children of a BlockIfPre, while the statements they guard
 * sit in a separate body block attached with setDefBlock. Assertions compare toString() with the
 * expected line and then look at parents, children and classes.
 */
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/tests/RegisteredClasses.h"
#include "codemodel/tests/SavedTree.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

class CodeModelPreprocessor : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // A condition line: the directive keyword, then the rest of the line.
    Ref<UnknownPre> line(const char* keyword, std::initializer_list<std::string_view> words) const
    {
        auto pre = make<UnknownPre>();
        TokenArray tokens;
        for (std::string_view w : words)
            tokens.add(m.word(w));
        // make() leaves the statement without a dictionary; setTokens supplies it along with the
        // words. An empty word list is allowed.
        pre->setTokens(m.d.get(), &tokens);
        pre->setPreKeyword(m.word(keyword));
        return pre;
    }
    template <class T>
    Ref<T> branch(const char* keyword, std::initializer_list<std::string_view> words) const
    {
        auto b = m.made<T>();
        b->setPreKeyword(m.word(keyword));
        // The keyword is stored twice, on the branch and on its condition line, yet the text shows
        // it once: "#elif" with X, > and 1 gives "#elif X>1".
        b->setCondition(line(keyword, words).get());
        return b;
    }

    // Initialized when the fixture is constructed, so cppModel() runs before SetUp() and cannot
    // count on the registration made there.
    ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelPreprocessor, DirectivesRenderTheirLines)
{
    auto system = m.made<IncludePre>();
    system->setFileName(m.word("stdio.h"), true);
    auto quoted = m.made<IncludePre>();
    quoted->setFileName(m.word("a.h"), false);
    auto max = m.made<DefinePre>();
    max->setNameToken(m.word("MAX"));
    // The whole list arrives as one group token with its own comma. It must render like the two
    // addParam calls for MIN, which leave the comma to the statement.
    max->addParam(m.group({"a", ",", "b"}));
    auto twoCalls = m.made<DefinePre>();
    twoCalls->setNameToken(m.word("MIN"));
    twoCalls->addParam(m.word("a"));
    twoCalls->addParam(m.word("b"));
    auto none = m.made<DefinePre>();
    none->setNameToken(m.word("DEBUG"));
    auto empty = m.made<DefinePre>();
    empty->setNameToken(m.word("F"));
    // An empty token still counts as a parameter list, so F renders with "()", while DEBUG, which
    // never had addParam called, renders without parentheses.
    empty->addParam(Token());
    auto endif = m.made<EndifPre>();
    endif->setPreKeyword(m.word("#endif"));
    auto blockIf = m.made<BlockIfPre>();

    const std::pair<Ref<ObjectTokenized>, const char*> cases[] = {
        {system, "#include <stdio.h>"},
        {quoted, "#include \"a.h\""},
        {max, "#define MAX(a, b)"},
        {twoCalls, "#define MIN(a, b)"},
        {none, "#define DEBUG"},
        {empty, "#define F()"},
        {endif, "#endif"},
        {line("#pragma", {"once"}), "#pragma once"},
        {branch<ElsePre>("#elif", {"X", ">", "1"}), "#elif X>1"},
        {m.made<IfPre>(), ""},
        {m.made<ObjectBlockPre>(), ""},
    };
    for (const auto& [statement, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(statement->toString(), text);
    }
    EXPECT_EQ(blockIf->toString(), "#if");
    EXPECT_EQ(max->getName(), "MAX");
    EXPECT_EQ(quoted->getFileName(), "a.h");
    EXPECT_TRUE(system->isSystem());
}

TEST_F(CodeModelPreprocessor, SetTokensKeepsOneTokenOrCopiesSeveral)
{
    auto one = make<UnknownPre>();
    TokenArray single({m.word("once")});
    one->setTokens(m.d.get(), &single);
    EXPECT_EQ(one->getTokens(), m.word("once"));
    EXPECT_EQ(one->getDictionary(), m.d.get());

    auto several = make<UnknownPre>();
    TokenArray tokens({m.word("error"), m.word("stop")});
    several->setTokens(m.d.get(), &tokens);
    // Both edits come after setTokens, so the text below would no longer be "error stop" if the
    // statement shared the caller's array.
    tokens.add(m.word("later"));
    tokens.set(0, m.word("changed"));
    EXPECT_TRUE(several->getTokens().isGroup());
    EXPECT_EQ(several->tokenToString(several->getTokens()), "error stop");

    auto none = make<UnknownPre>();
    TokenArray empty;
    none->setTokens(m.d.get(), &empty);
    EXPECT_TRUE(none->getTokens().isEmpty());
    none->setTokens(m.d.get(), nullptr);
    EXPECT_TRUE(none->getTokens().isEmpty());
}

// if (x) { #if A  y = 1;  #elif B  ...  #endif }: the statement's real scope is the method.
TEST_F(CodeModelPreprocessor, EnclosingScopeSkipsBranchesAndBodies)
{
    // Built without dictionaries, then handed parents and dictionary at once, as a load does.
    auto method = make<MethodC>();
    method->setNameToken(m.word("run"));
    auto group = make<BlockIfPre>();
    auto ifBranch = make<IfPre>();
    ifBranch->setCondition(line("#if", {"A"}).get());
    auto body = make<ObjectBlockPre>();
    auto statement = make<EmptyStatementC>();
    body->addChild(statement.get());
    ifBranch->setDefBlock(body.get());
    group->addChild(ifBranch.get());
    auto elif = make<ElsePre>();
    elif->setCondition(line("#elif", {"B"}).get());
    group->addChild(elif.get());
    group->addChild(make<EndifPre>().get());
    method->addChild(group.get());
    // The call must reach past the child lists into conditions and bodies, which hang from their
    // branch by setters and not by addChild.
    method->setParent(nullptr, m.d.get());

    // A body's parent is the #if group, not the branch that holds it, so the walk up from the
    // guarded statement passes body and group and ends at the method.
    EXPECT_EQ(body->getParent(), group.get());
    EXPECT_EQ(ifBranch->getCondition()->getParent(), ifBranch.get());
    EXPECT_EQ(getNonPreprocessorParent(*statement), method.get());
    EXPECT_EQ(getNonPreprocessorParent(*ifBranch), method.get());
    EXPECT_EQ(getNonPreprocessorParent(*method), nullptr);
    // A branch answers for its body: its children are the body's own, so index 0 is the statement
    // and not the body block.
    EXPECT_TRUE(ifBranch->hasChildren());
    ASSERT_EQ(ifBranch->getChildren()->size(), 1);
    EXPECT_EQ(ifBranch->getChildren()->get(0), statement.get());
    EXPECT_FALSE(elif->hasChildren());
    // Without a body the list itself is null, not empty, so callers have to test it before use.
    EXPECT_FALSE(elif->getChildren());
    // No setPreKeyword was called on this branch, so the keyword in its text can come only from
    // the condition line.
    EXPECT_EQ(elif->toString(), "#elif B");
}

TEST_F(CodeModelPreprocessor, FirstBranchEndingWithoutItsBlockStart)
{
    // In these cases the answer is true only when the first branch has a body ending in a block
    // whose own last child is not a BlockStartC. Kind 4 ends in the block start and gives false;
    // kind 5 is the same block without it and gives true.
    struct Case {
        const char* name;
        int bodyKind; // 0 no branch, 1 branch without body, 2 empty body, 3 body of a statement,
                      // 4 a block ending in "{", 5 a block ending otherwise
        bool expected;
    };
    const Case cases[] = {
        {"NoBranch", 0, false},  {"NoBody", 1, false},        {"EmptyBody", 2, false},
        {"NotABlock", 3, false}, {"EndsWithStart", 4, false}, {"EndsOtherwise", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = m.made<BlockIfPre>();
        if (c.bodyKind >= 1) {
            auto first = branch<IfPre>("#if", {"A"});
            group->addChild(first.get());
            if (c.bodyKind >= 2) {
                auto body = m.made<ObjectBlockPre>();
                first->setDefBlock(body.get());
                if (c.bodyKind == 3)
                    body->addChild(m.made<EmptyStatementC>().get());
                if (c.bodyKind >= 4) {
                    auto head = m.made<MethodC>();
                    // Kind 5 gets this statement too, so its block is not empty but ends in
                    // something other than a block start.
                    head->addChild(m.made<EmptyStatementC>().get());
                    if (c.bodyKind == 4)
                        head->addChild(m.made<BlockStartC>().get());
                    body->addChild(head.get());
                }
            }
        }
        EXPECT_EQ(group->firstBranchEndsWithoutBlockStart(), c.expected);
    }
}

// The directive classes are made by name on their bases with their own fields in order, and
// an "#if" group with its branches, an include and a macro come back from an archive.
TEST_F(CodeModelPreprocessor, ClassesRegisterAndLoadBack)
{
    // Each row names a class, its base and the fields it adds itself. Inherited ones are left out:
    // DefinePre lists three fields and not m_defBlock, which belongs to BlockPre.
    const testing::ClassRow rows[] = {
        {"PreprocessorC", "StatementC", {"m_preKeyword"}},
        {"UnknownPre", "PreprocessorC", {"m_tokens"}},
        {"IncludePre", "PreprocessorC", {"m_fileName", "m_isSystem"}},
        {"EndifPre", "PreprocessorC", {}},
        {"BlockPre", "PreprocessorC", {"m_defBlock"}},
        {"DefinePre", "BlockPre", {"m_name", "m_params", "m_body"}},
        {"ConditionalPre", "BlockPre", {"m_pre"}},
        {"IfPre", "ConditionalPre", {}},
        {"ElsePre", "ConditionalPre", {}},
        {"ObjectBlockPre", "UnnamedBlockC", {}},
        {"DefineBlockPre", "ObjectBlockPre", {}},
        {"BlockIfPre", "ObjectBlockPre", {}},
    };
    testing::expectRegisteredClasses(rows);

    auto file = make<ObjectFileBlock>();
    file->setDictionary(m.d.get());
    auto include = m.made<IncludePre>();
    include->setPreKeyword(m.word("#include"));
    include->setFileName(m.word("stdio.h"), true);
    file->addChild(include.get());
    auto define = m.made<DefinePre>();
    define->setPreKeyword(m.word("#define"));
    define->setNameToken(m.word("MAX"));
    define->addParam(m.group({"a", ",", "b"}));
    auto defineBody = m.made<DefineBlockPre>();
    defineBody->addChild(line("#define", {"a", ">", "b"}).get());
    define->setDefBlock(defineBody.get());
    file->addChild(define.get());
    auto group = m.made<BlockIfPre>();
    auto ifBranch = branch<IfPre>("#ifdef", {"WIN32"});
    auto body = m.made<ObjectBlockPre>();
    body->addChild(m.made<EmptyStatementC>().get());
    ifBranch->setDefBlock(body.get());
    group->addChild(ifBranch.get());
    group->addChild(branch<ElsePre>("#else", {}).get());
    auto endif = m.made<EndifPre>();
    endif->setPreKeyword(m.word("#endif"));
    group->addChild(endif.get());
    file->addChild(group.get());

    const auto loaded = testing::saveAndLoad(file.get());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->getChildCount(), 3);
    EXPECT_EQ(loaded->getChild(0)->toString(), "#include <stdio.h>");
    auto* loadedDefine = dynamic_cast<DefinePre*>(loaded->getChild(1));
    ASSERT_NE(loadedDefine, nullptr);
    EXPECT_EQ(loadedDefine->toString(), "#define MAX(a, b)");
    ASSERT_TRUE(loadedDefine->getDefBlock());
    // The exact class name is compared because DefineBlockPre derives from ObjectBlockPre; a plain
    // base block in its place would otherwise go unnoticed.
    EXPECT_EQ(loadedDefine->getDefBlock()->getClass()->getClassName(), "DefineBlockPre");
    auto* loadedGroup = dynamic_cast<BlockIfPre*>(loaded->getChild(2));
    ASSERT_NE(loadedGroup, nullptr);
    ASSERT_EQ(loadedGroup->getChildCount(), 3);
    auto* loadedIf = dynamic_cast<IfPre*>(loadedGroup->getChild(0));
    ASSERT_NE(loadedIf, nullptr);
    EXPECT_EQ(loadedIf->toString(), "#ifdef WIN32");
    // A condition line with no words still puts the blank after its keyword, hence "#else ";
    // EndifPre has no such line and ends without one.
    EXPECT_EQ(loadedGroup->getChild(1)->toString(), "#else ");
    EXPECT_EQ(loadedGroup->getChild(2)->toString(), "#endif");
    auto* inner = dynamic_cast<ObjectTokenized*>(loadedIf->getDefBlock()->getChild(0));
    ASSERT_NE(inner, nullptr);
    // Holds only if loading restored the parent links: the way up leads from the statement through
    // its body and the group to the loaded file block.
    EXPECT_EQ(getNonPreprocessorParent(*inner), loaded.get());
}

} // namespace
} // namespace olv::codemodel
