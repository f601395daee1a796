/*
 * Tests the tree that a parsed source file is held in: blocks with line ranges, token runs,
 * properties and comments that render their text through a shared token dictionary. The fixture's
 * helpers make parentless nodes, which the tests link with calls such as addChild and then query.
 * Much of the checking concerns two things that can differ, the list in which a block holds its
 * children and the parent link each child carries. Later tests cover storage and rendering, and
 * the last one sends a whole tree through the archive and checks that text, line ranges,
 * dictionary and parents come back.
 */
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ParsedDocumentTree.h"
#include "codemodel/tests/SavedTree.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

// Googletest builds a new fixture for each test, so tokens and groups added to the dictionary by
// one test are not seen by the next.
class ParsedDocumentTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerCodeModel();
        d = make<TokenDictionary>();
    }

    Ref<ObjectBlock> block(int first, int last)
    {
        auto b = make<ObjectBlock>();
        b->setDictionary(d.get());
        b->setLineFirst(first);
        b->setLineLast(last);
        return b;
    }
    // A run of one token. It takes the fixture's dictionary along with the token, because a token
    // renders only through a dictionary that holds it.
    Ref<ObjectTokenArray> run(std::string_view text)
    {
        auto a = make<ObjectTokenArray>();
        a->setTokens(d.get(), d->getToken(text));
        return a;
    }

    // Shared by the nodes of a test; a token made from it means nothing in another dictionary.
    Ref<TokenDictionary> d;
};

TEST_F(ParsedDocumentTree, FindsTheChildBlockHoldingALine)
{
    // A file of lines 0..20: blocks at 2..5 (with 3..4 inside) and 8..10, a run in between.
    auto file = block(0, 20);
    auto first = block(2, 5);
    auto inner = block(3, 4);
    first->addChild(inner.get());
    auto second = block(8, 10);
    file->addChild(run("x").get());
    file->addChild(first.get());
    file->addChild(run("y").get());
    file->addChild(second.get());

    struct Case {
        int line;
        ObjectBlock* expected;
    };
    const Case cases[] = {
        {1, nullptr},       // before the first block
        {2, first.get()},   // on its first line
        {3, first.get()},   // inside the nested block: the enclosing child
        {5, first.get()},   // on its last line
        {6, nullptr},       // between two blocks
        {10, second.get()}, // the last child's last line
        {15, nullptr},      // after every child
        {21, nullptr},      // past the file's last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The two lookups have to agree on each case. The runs x and y sit among the blocks but
        // are never the expected answer.
        EXPECT_EQ(file->findBlockAtLine(c.line), c.expected);
        EXPECT_EQ(file->getChildAtLine(c.line), c.expected);
    }
}

TEST_F(ParsedDocumentTree, DictionaryAndParentReachEveryTokenizedObject)
{
    // These blocks start without a dictionary, while the leaf already has the fixture's. That lets
    // the test tell a dictionary that was handed down from one that was there before.
    auto root = make<ObjectBlock>();
    auto child = make<ObjectBlock>();
    auto leaf = run("a");
    auto other = make<ObjectBlock>();
    other->addChild(leaf.get()); // leaf's parent is `other`
    child->addChild(leaf.get()); // adopted elsewhere first: it keeps that parent
    EXPECT_EQ(leaf->getParent(), other.get());
    root->addChild(child.get());
    root->addChild(make<ObjectString>("not tokenized").get());

    auto fresh = make<TokenDictionary>();
    // Setting the dictionary on the root walks down the child lists. The leaf is reached through
    // child's list although its parent is still the other block, and the walk resets both its
    // dictionary and its parent.
    root->setDictionary(fresh.get());
    EXPECT_EQ(child->getDictionary(), fresh.get());
    EXPECT_EQ(leaf->getDictionary(), fresh.get());
    // The propagation makes each object the child of the block that lists it.
    EXPECT_EQ(leaf->getParent(), child.get());
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(root->getParent(), nullptr);

    // Same parent and dictionary: the children are not visited.
    other->setParent(nullptr, fresh.get());
    // The other block had no dictionary until now, so this call is a change and walks its
    // children, which takes the leaf back from child.
    EXPECT_EQ(leaf->getParent(), other.get());
    // The root already has this dictionary and the same null parent, so the walk stops there. Had
    // it gone down, the leaf's parent would be child again.
    root->setDictionary(fresh.get());
    EXPECT_EQ(leaf->getParent(), other.get());
}

TEST_F(ParsedDocumentTree, AddingAndRemovingKeepOrClearParents)
{
    auto a = make<ObjectBlock>();
    auto b = make<ObjectBlock>();
    auto x = run("x");
    auto y = run("y");
    a->addChild(x.get());
    // Inserting at index 0 puts y ahead of x, and y gets its parent just as an appended child
    // does.
    a->insertChild(0, y.get());
    EXPECT_EQ(a->getChild(0), y.get());
    EXPECT_EQ(x->getParent(), a.get());

    b->addChild(x.get());
    EXPECT_EQ(x->getParent(), a.get()); // an object with a parent keeps it
    b->removeChild(x.get());
    EXPECT_EQ(x->getParent(), a.get()); // not b's to clear
    EXPECT_EQ(b->getChildCount(), 0);
    a->removeChild(x.get());
    EXPECT_EQ(x->getParent(), nullptr);

    // Appending without reparenting leaves the parents; with it, the new block adopts.
    auto c = make<ObjectBlock>();
    // The result is 1 because x was removed above and y is the one child left in a.
    EXPECT_EQ(c->appendChildren(*a, false), 1);
    EXPECT_EQ(y->getParent(), a.get());
    auto e = make<ObjectBlock>();
    EXPECT_EQ(e->appendChildren(*a, true), 1);
    EXPECT_EQ(y->getParent(), e.get());
    EXPECT_EQ(a->getChildCount(), 1); // the source keeps its list
}

// Taking back an added child must take that child wherever the add left it, and nothing else.
TEST_F(ParsedDocumentTree, TakingBackAnAddedChildTakesOnlyThatChild)
{
    // Each case surrounds x with other children, so that a removal which simply dropped the last
    // child would fail on "not last" and "absent".
    struct Case {
        const char* name;
        std::vector<std::string_view> before; // children ahead of x
        std::vector<std::string_view> after;  // children added after x
        bool added;                           // x is a child at all
    };
    const Case cases[] = {
        {"last", {"a", "b"}, {}, true},        {"only", {}, {}, true},
        {"not last", {"a"}, {"b", "c"}, true}, {"absent", {"a", "b"}, {}, false},
        {"empty block", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = make<ObjectBlock>();
        std::vector<Ref<ObjectTokenArray>> kept;
        // Keeps a reference to each neighbour of x in the order added; after the removal this list
        // is exactly what the parent must still hold.
        auto add = [&](std::string_view text) {
            kept.push_back(run(text));
            parent->addChild(kept.back().get());
        };
        for (std::string_view text : c.before)
            add(text);
        auto x = run("x");
        if (c.added)
            parent->addChild(x.get());
        for (std::string_view text : c.after)
            add(text);

        // In the "absent" and "empty block" cases x was never added, so the call must change
        // nothing: with a and b present, both stay.
        parent->removeAddedChild(x.get());
        EXPECT_EQ(x->getParent(), nullptr);
        ASSERT_EQ(parent->getChildCount(), static_cast<int>(kept.size()));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(parent->getChild(static_cast<int>(i)), kept[i].get());
            // The neighbours must keep their parent link as well as their place in the list.
            EXPECT_EQ(kept[i]->getParent(), parent.get());
        }
    }
}

// The chain is top, middle, bottom. Adding, inserting and replacing the whole list must each
// refuse a block that would close a loop, since a walk down such a tree would never end.
TEST_F(ParsedDocumentTree, ABlockNeverHoldsItselfOrABlockAboveIt)
{
    auto top = make<ObjectBlock>();
    auto middle = make<ObjectBlock>();
    auto bottom = make<ObjectBlock>();
    top->addChild(middle.get());
    middle->addChild(bottom.get());
    EXPECT_THROW(top->addChild(top.get()), IllegalArgumentException);
    EXPECT_THROW(bottom->addChild(top.get()), IllegalArgumentException);
    EXPECT_THROW(bottom->insertChild(0, middle.get()), IllegalArgumentException);
    // The replacement list holds the very block it is meant for, the shortest possible loop.
    VectorObject self;
    self.add(bottom);
    EXPECT_THROW(bottom->initObjects(self), IllegalArgumentException);
    // Held without being the parent: `shared` holds `top` by list only.
    auto shared = make<ObjectBlock>();
    // Adding top to shared makes shared its parent, and setParent then moves that link to holder.
    // Going up from bottom now gives middle, top, holder and never meets shared, yet shared still
    // lists top. Adding shared to bottom would close the loop, so the check cannot rely on parent
    // links alone.
    auto holder = make<ObjectBlock>();
    holder->addChild(shared.get());
    shared->addChild(top.get());
    top->setParent(holder.get(), nullptr);
    EXPECT_THROW(bottom->addChild(shared.get()), IllegalArgumentException);
    // The refused calls left nothing behind in the child list.
    EXPECT_EQ(bottom->getChildCount(), 0);
    // A block may sit twice in one block; that is no cycle.
    top->addChild(bottom.get());
    // The two children are middle and bottom, and bottom is also still listed under middle.
    EXPECT_EQ(top->getChildCount(), 2);
}

TEST_F(ParsedDocumentTree, AChildlessBlockHandsOutAnEmptyList)
{
    auto empty = make<ObjectBlock>();
    auto filled = make<ObjectBlock>();
    // Callers may use the list without a null check, even on a block that never had a child.
    ASSERT_NE(empty->getObjects(), nullptr);
    EXPECT_TRUE(empty->getObjects()->isEmpty());
    EXPECT_EQ(empty->getChildren()->size(), 0);
    filled->addChild(run("x").get());
    EXPECT_TRUE(empty->getObjects()->isEmpty()) << "the first child goes into its own block's list";
    EXPECT_EQ(filled->getObjects()->size(), 1);
}

TEST_F(ParsedDocumentTree, SmallBlocksAreCompacted)
{
    // The two counts sit on either side of the limit: with 19 children the spare capacity is given
    // back, with 20 the list is left as it is.
    for (const int count : {19, 20}) {
        SCOPED_TRACE(count);
        auto b = make<ObjectBlock>();
        for (int i = 0; i < count; ++i)
            b->addChild(run("x").get());
        const auto before = b->getObjects()->items().capacity();
        // Without spare room beforehand, a compact that did nothing would pass the 19 case
        // unnoticed.
        ASSERT_GT(before, static_cast<std::size_t>(count)); // growth left room
        b->compact();
        EXPECT_EQ(b->getObjects()->items().capacity(), count < 20 ? static_cast<std::size_t>(count) : before);
    }
}

TEST_F(ParsedDocumentTree, LineCountsAndNames)
{
    auto b = make<ObjectBlock>();
    EXPECT_EQ(b->getLineCount(), 0);
    b->setLineCount(10);
    EXPECT_EQ(b->getLineLast(), 9);
    EXPECT_EQ(b->getLineCount(), 10);

    auto file = make<ObjectFileBlock>();
    EXPECT_EQ(file->getLineFirst(), 0);
    EXPECT_EQ(file->getLineLast(), -1);
    file->setName("Foo.java"); // no dictionary yet: no name
    EXPECT_EQ(file->toString(), "");
    file->setDictionary(d.get());
    file->setName("Foo.java");
    EXPECT_EQ(file->getName(), "Foo.java");
    EXPECT_EQ(file->toString(), "Foo.java");
    EXPECT_EQ(file->getNameText(d.get()), "Foo.java");
    // The name is stored as a token, so its text depends on the dictionary passed in; with none,
    // the result is empty and not an error.
    EXPECT_EQ(file->getNameText(nullptr), "");
}

TEST_F(ParsedDocumentTree, TokenObjectsRender)
{
    auto prop = make<ObjectTokenProp>();
    prop->setDictionary(d.get());
    prop->setNameToken(d->getToken("a"));
    prop->setValueToken(d->getToken("b"));
    EXPECT_EQ(prop->toString(), "a = b");

    auto empty = make<ObjectTokenArray>();
    empty->setDictionary(d.get());
    EXPECT_EQ(empty->toString(), "");
    EXPECT_EQ(run("x")->toString(), "x");
    // A group is a single token standing for a sequence. Its parts render one after the other with
    // nothing put between them, so the dot has to be a part of its own.
    const Token group =
        d->addTokenGroup(std::vector<Token>{d->getToken("java"), d->getToken("."), d->getToken("util")}, 0);
    auto dotted = make<ObjectTokenArray>();
    dotted->setTokens(d.get(), group);
    EXPECT_EQ(dotted->toString(), "java.util");
}

TEST_F(ParsedDocumentTree, CommentsHoldTheirTokensInOrder)
{
    auto one = make<ObjectComment>();
    one->setDictionary(d.get());
    one->addComment(d->getCommentToken("/* one */"));
    EXPECT_EQ(one->toString(), "/* one */");
    // A single token does not count as having children, although getChildren still returns a list
    // of one.
    EXPECT_FALSE(one->hasChildren());
    EXPECT_EQ(one->getChildren()->size(), 1);
    EXPECT_FALSE(one->isBlockCommentMiddle());

    auto three = make<ObjectComment>();
    three->setDictionary(d.get());
    three->addComment(d->getCommentToken("/* a", Token::kCommentFirst));
    three->addComment(d->getCommentToken(" b", Token::kCommentMiddle));
    three->addComment(d->getCommentToken(" c */", Token::kCommentLast));
    EXPECT_TRUE(three->hasChildren());
    const Ref<VectorObject> lines = three->getChildren();
    ASSERT_EQ(lines->size(), 3);
    // Each child renders just its own line of the comment, with the leading spaces kept.
    EXPECT_EQ(lines->get(0)->toString(), "/* a");
    EXPECT_EQ(lines->get(2)->toString(), " c */");
    // Index 3 is one past the last of three tokens; reading there gives an empty token instead of
    // throwing.
    EXPECT_TRUE(three->getComment(3).isEmpty());

    auto middle = make<ObjectComment>();
    middle->setDictionary(d.get());
    middle->addComment(d->getCommentToken(" b", Token::kCommentMiddle));
    // The answer comes from the kind given to the token: the text " b" alone has no comment marks
    // to go by.
    EXPECT_TRUE(middle->isBlockCommentMiddle());
    auto end = make<ObjectComment>();
    end->setDictionary(d.get());
    end->addComment(d->getCommentToken(" c */", Token::kCommentLast));
    EXPECT_TRUE(end->isBlockCommentEnd());

    // A line comment is one group; the comment keeps the group as one token.
    const Token rest =
        d->addTokenGroup(std::vector<Token>{d->getWhiteSpaceToken(" "), d->getToken("note")}, 31);
    auto line = make<ObjectComment>();
    line->setDictionary(d.get());
    line->addComment(rest);
    EXPECT_EQ(line->getCommentCount(), 1);
    // The group has two parts, a space and a word, but it counts as one comment token and is
    // returned unchanged. It is taken apart only when rendered.
    EXPECT_EQ(line->getComment(0), rest);
    EXPECT_EQ(line->toString(), " note");
}

// A file block with a bit of everything, saved and loaded through the archive.
TEST_F(ParsedDocumentTree, SavedFileLoadsWithDictionaryAndParents)
{
    auto file = make<ObjectFileBlock>();
    file->setDictionary(d.get());
    file->setName("Demo.java");
    auto named = make<ObjectNamedBlock>();
    named->setDictionary(d.get());
    named->setName("Inner");
    named->setLineFirst(1);
    named->setLineLast(3);
    auto comment = make<ObjectComment>();
    comment->setDictionary(d.get());
    comment->addComment(d->getCommentToken("// c"));
    comment->addComment(d->getCommentToken("// d"));
    auto prop = make<ObjectTokenProp>();
    prop->setDictionary(d.get());
    prop->setNameToken(d->getToken("key"));
    prop->setValueToken(d->getToken("value"));
    named->addChild(run("x").get());
    named->addChild(prop.get());
    file->addChild(comment.get());
    file->addChild(named.get());
    file->setLineCount(5);

    const auto loaded = testing::saveAndLoad(file.get(), "Demo.prs");
    ASSERT_TRUE(loaded);
    TokenDictionary* dictionary = loaded->getDictionary();
    ASSERT_NE(dictionary, nullptr);
    // The loaded tree must bring a dictionary of its own. If it pointed at the fixture's, the text
    // checks below would prove nothing about what was saved.
    EXPECT_NE(dictionary, d.get());
    EXPECT_EQ(loaded->toString(), "Demo.java");
    EXPECT_EQ(loaded->getLineLast(), 4);
    ASSERT_EQ(loaded->getChildCount(), 2);
    auto* c = dynamic_cast<ObjectComment*>(loaded->getChild(0));
    auto* n = dynamic_cast<ObjectNamedBlock*>(loaded->getChild(1));
    // Children must come back in their saved order and with their concrete types, the comment
    // first and the named block second.
    ASSERT_TRUE(c && n);
    EXPECT_EQ(c->getCommentCount(), 2);
    EXPECT_EQ(c->getChildren()->get(1)->toString(), "// d");
    EXPECT_EQ(n->toString(), "Inner");
    EXPECT_EQ(n->getLineFirst(), 1);
    EXPECT_EQ(n->getLineLast(), 3);
    ASSERT_EQ(n->getChildCount(), 2);
    EXPECT_EQ(n->getChild(0)->toString(), "x");
    EXPECT_EQ(n->getChild(1)->toString(), "key = value");
    // The file's direct children must share the loaded dictionary and have the loaded file as
    // their parent.
    for (ObjectTokenized* t : {static_cast<ObjectTokenized*>(c), static_cast<ObjectTokenized*>(n)}) {
        EXPECT_EQ(t->getDictionary(), dictionary);
        EXPECT_EQ(t->getParent(), loaded.get());
    }
    // One level further down the parent must be the named block and not the file, while the
    // dictionary is still the same object.
    for (int i = 0; i < 2; ++i) {
        auto* t = dynamic_cast<ObjectTokenized*>(n->getChild(i));
        EXPECT_EQ(t->getDictionary(), dictionary);
        EXPECT_EQ(t->getParent(), n);
    }
}

} // namespace
} // namespace olv::codemodel
