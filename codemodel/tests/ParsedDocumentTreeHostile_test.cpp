// Saved trees that were cut short, and tokens that name nothing in their dictionary.
#include "codemodel/CodeModelClasses.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

// Builds a file block holding a namespace, which holds a comment and a label, saves it, and reads
// back the shortened copies of the bytes. There are no expectations on the result: a cut passes if
// it loads, gives null or throws ArchiveException. Another exception type leaves the test body and
// fails the test.
TEST(ParsedDocumentTree, EveryCutOfASavedTreeLoadsOrFails)
{
    registerRuntimeClasses();
    registerCodeModel();
    auto d = make<TokenDictionary>();
    auto file = make<ObjectFileBlock>();
    file->setDictionary(d.get());
    file->setName("cut.java");
    auto ns = make<NamespaceC>();
    ns->setDictionary(d.get());
    ns->setName("a.b");
    auto comment = make<ObjectComment>();
    comment->setDictionary(d.get());
    comment->addComment(d->getCommentToken("/* one"));
    comment->addComment(d->getCommentToken(" two */"));
    auto label = make<LabelStatementC>();
    label->setDictionary(d.get());
    label->setLabel(d->getToken("L1"));
    ns->addChild(comment.get());
    ns->addChild(label.get());
    file->addChild(ns.get());

    Archive out("cut.prs");
    out.writeObject(file.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    // Starts at 0, the empty archive, and stops one byte short of the whole, so the complete save
    // is not among the cuts.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            Archive in("cut.prs", cut);
            const auto loaded = ref_cast<ObjectFileBlock>(in.readObject("ObjectFileBlock"));
            // A cut that still loads is rendered too, so that a partly read tree has to survive
            // use and not just reading.
            if (loaded)
                loaded->toString();
        } catch (const ArchiveException&) {
        }
    }
}

TEST(ParsedDocumentTree, TokensTheDictionaryDoesNotHoldRenderEmpty)
{
    registerRuntimeClasses();
    auto d = make<TokenDictionary>();
    auto run = make<ObjectTokenArray>();
    // The dictionary is new and no group was ever added to it, so this handle has nothing behind
    // it.
    run->setTokens(d.get(), Token::groupHandle(12345));
    EXPECT_EQ(run->toString(), "");
    run->compact();
    auto comment = make<ObjectComment>();
    comment->setDictionary(d.get());
    comment->addComment(Token(999999, Token::kComment));
    comment->addComment(Token::groupHandle(777));
    // Tokens are counted and listed as children whether or not they resolve; just their text comes
    // out empty.
    EXPECT_EQ(comment->getCommentCount(), 2);
    EXPECT_EQ(comment->toString(), "");
    EXPECT_EQ(comment->getChildren()->size(), 2);
    auto orphan = make<ObjectComment>();
    EXPECT_THROW(orphan->addComment(Token::groupHandle(1)),
                 IllegalStateException); // a group needs its dictionary
    // The throw comes before the token is stored, so the refused comment stays empty.
    EXPECT_EQ(orphan->getCommentCount(), 0);
}

} // namespace
} // namespace olv::codemodel
