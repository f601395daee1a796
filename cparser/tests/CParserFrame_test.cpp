// The frame of the C-family parser: token categories against the word lists they stand for,
// the language told from the dictionary, sub-parsers sharing one token stream, the classes as
// start-up registers them, and the file the main parser builds.
#include "GroupedTokens.h"

#include "cparser/CParserClasses.h"

#include "codemodel/Expressions.h"
#include "parsing/CodeDictionaries.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <set>

namespace olv::cparser {
namespace {

using namespace parsing;
using namespace testing;

class CParserFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

// --- Token categories -----------------------------------------------------------------------

struct CategoryCase {
    const char* name;
    bool (*category)(Token);
    bool keywords; // a keyword category (else an operator one)
    std::set<std::string> members;
};

const CategoryCase kCategories[] = {
    {"SimpleStatement",
     isSimpleStatementKeyword,
     true,
     {"break", "continue", "delete", "friend", "goto", "import", "new", "package", "return", "throw",
      "typedef", "using"}},
    {"TypeDeclaration", isTypeDeclarationKeyword, true, {"class", "enum", "interface", "struct", "union"}},
    {"Access", isAccessKeyword, true, {"private", "protected", "public", "internal"}},
    {"BlockStatement",
     isBlockStatementKeyword,
     true,
     {"catch", "do", "else", "finally", "for", "if", "switch", "try", "while"}},
    {"PrimitiveType",
     isPrimitiveTypeKeyword,
     true,
     // Keyword 88 is spelled as C# spells it.
     {"boolean", "byte",   "char",     "double", "float",     "int",     "long",
      "short",   "signed", "unsigned", "void",   "bool",      "string",  "word",
      "dword",   "jchar",  "Date",     "Time",   "TimeStamp", "Decimal", "Numeric"}},
    {"StorageModifier",
     isStorageModifierKeyword,
     true,
     {"auto", "const", "register", "transient", "volatile", "extern", "static", "final", "override", "sealed",
      "bitfield", "selector", "primary", "index", "notNull", "parent", "unique", "ascending", "include"}},
    {"MethodModifier",
     isMethodModifierKeyword,
     true,
     {"inline", "native", "synchronized", "virtual", "extern", "static", "final", "override", "sealed"}},
    {"ClassModifier",
     isClassModifierKeyword,
     true,
     {"abstract", "strictfp", "final", "override", "sealed", "variable", "packing"}},
    {"CaseLabel", isCaseLabelKeyword, true, {"case", "default"}},
    {"Self", isSelfKeyword, true, {"this", "super", "base"}},
    {"BinaryOperator",
     isBinaryOperatorToken,
     false,
     {"%", "&", "*", "+", "-", "/", "<<", ">>", ">>>", "^", "|"}},
    {"AssignmentOperator",
     isAssignmentOperator,
     false,
     {"=", "%=", "&=", "*=", "+=", "-=", "/=", "<<=", ">>=", ">>>=", "^=", "|="}},
    {"ComparisonOperator", isComparisonOperator, false, {"!=", "&&", "<", "<=", "==", ">", ">=", "||"}},
    {"MemberAccessOperator", isMemberAccessOperator, false, {"->", "->*", ".", ".*", "::"}},
    {"UnaryOperator", isUnaryOperator, false, {"!", "++", "--", "~", "&", "*", "+", "-"}},
    {"EmptyParentheses", isEmptyParentheses, false, {"()"}},
};

class Categories : public CParserFrame, public ::testing::WithParamInterface<CategoryCase> {};

// Every id of the shared tables is tried: the category holds for exactly the listed words.
TEST_P(Categories, HoldForExactlyTheirWords)
{
    const CategoryCase& c = GetParam();
    std::set<std::string> found;
    const int last = c.keywords ? kLastCodeKeywordId : kLastCodeOperatorId;
    for (int id = 0; id <= last; ++id) {
        const Token token(id, c.keywords ? Token::kKeyword : Token::kOperator);
        if (c.category(token))
            found.insert((c.keywords ? getKeywordText(id) : getOperatorText(id)).str());
        // A token of the other type with the same id never answers.
        EXPECT_FALSE(c.category(Token(id, c.keywords ? Token::kOperator : Token::kKeyword))) << id;
    }
    EXPECT_EQ(found, c.members);
    EXPECT_FALSE(c.category(Token()));
}

INSTANTIATE_TEST_SUITE_P(Tables, Categories, ::testing::ValuesIn(kCategories),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CParserFrame, EndsMethodHeadAtItsSixTokens)
{
    for (const Token t : {Token(kOpOpenBrace, Token::kOperator), Token(kOpAssign, Token::kOperator),
                          Token(kOpColon, Token::kOperator), Token(kKwConst, Token::kKeyword),
                          Token(kKwThrows, Token::kKeyword), Token(kKwThrow, Token::kKeyword)})
        EXPECT_TRUE(endsMethodHead(t)) << t.getWord();
    for (const Token t : {Token(kOpSemicolon, Token::kOperator), Token(kOpOpenParen, Token::kOperator),
                          Token(kKwStatic, Token::kKeyword), Token(kOpAssign, Token::kKeyword), Token()})
        EXPECT_FALSE(endsMethodHead(t)) << t.getWord();
}

// Groups answer by the kind their dictionary keeps; single tokens by their type.
TEST_F(CParserFrame, GroupCategoriesFollowTheGroupKind)
{
    auto d = make<TokenDictionaryCpp>();
    const Token name = d->getNameToken("x");
    struct Row {
        Token token;
        bool isName, isParentheses, isBrackets, isNumber;
    };
    const auto group = [&](int kind) {
        return d->addTokenGroup(std::vector<Token>{name, name}, kind);
    };
    const Row rows[] = {
        {name, true, false, false, false},
        {d->getNumberToken("42"), false, false, false, true},
        {Token(kOpCall, Token::kOperator), false, true, false, false},
        {Token(kOpBrackets, Token::kOperator), false, false, true, false},
        {group(kGroupPasted), true, false, false, false},
        {group(kGroupParentheses), false, true, false, false},
        {group(kGroupBrackets), false, false, true, false},
        {group(kGroupTemplate), true, false, false, false},
        {group(kGroupDottedName), false, false, false, false},
        {group(kGroupCompoundName), true, false, false, false},
        {group(kGroupObjectName), false, false, false, false},
        {group(kGroupNumber), false, false, false, true},
        {group(0), false, false, false, false},
        {d->getStringToken("\"s\""), false, false, false, false},
        {Token(), false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(show(r.token, *d));
        EXPECT_EQ(isNameToken(r.token, *d), r.isName);
        EXPECT_EQ(isParenthesesToken(r.token, *d), r.isParentheses);
        EXPECT_EQ(isBracketsToken(r.token, *d), r.isBrackets);
        EXPECT_EQ(isNumberToken(r.token, *d), r.isNumber);
    }
}

// The language comes from the words the dictionary knows, never from a file name.
TEST_F(CParserFrame, LanguageIsToldByTheDictionary)
{
    struct Row {
        Ref<TokenDictionary> dictionary;
        bool cLike, cSharp;
        SourceLanguage language;
    };
    const Row rows[] = {
        {make<TokenDictionaryC>(), true, false, SourceLanguage::C},
        {make<TokenDictionaryCpp>(), true, false, SourceLanguage::C},
        {make<TokenDictionaryJava>(), false, false, SourceLanguage::Java},
        {make<TokenDictionaryCSharp>(), false, true, SourceLanguage::CSharp},
        {make<TokenDictionaryOlvani>(), false, false, SourceLanguage::Java},
        {make<TokenDictionary>(), false, false, SourceLanguage::Java},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dictionary->getClass()->getClassName().str());
        EXPECT_EQ(isCLike(r.dictionary.get()), r.cLike);
        EXPECT_EQ(isCSharp(r.dictionary.get()), r.cSharp);
        EXPECT_EQ(sourceLanguageOf(r.dictionary.get()), r.language);
    }
    EXPECT_FALSE(isCLike(nullptr));
    EXPECT_EQ(sourceLanguageOf(nullptr), SourceLanguage::Java);
}

// --- Sub-parsers ---------------------------------------------------------------------------

// A sub-parser made from its parent reads on from the parent's place, and what it puts back
// the parent reads next, still grouped.
TEST_F(CParserFrame, SubParserSharesTheParentsTokens)
{
    const Ref<TokenizeObject> doc = tokenize("a = f(x, y); b;", Lang::Cpp);
    const Ref<FilterProbe> parent = probe(doc.get());
    const TokenDictionary& d = *doc->getDictionary();
    EXPECT_EQ(show(parent->nextToken(), d), "a");
    {
        auto child = make<FilterProbe>(parent.get(), TokenFilter::Grouping);
        EXPECT_EQ(show(child->nextToken(), d), "=");
        EXPECT_EQ(show(child->nextToken(), d), "f");
        EXPECT_EQ(show(child->nextToken(), d), "22[x , y]");
        child->ungetTokens(1);
        EXPECT_EQ(child->getCurrentContainer(), parent->getCurrentContainer());
    }
    EXPECT_EQ(show(readAll(*parent), d), "22[x , y] ; b ;");
}

// One made from a parent and an array reads the array alone, into the parent's container.
TEST_F(CParserFrame, SubParserOverAnArrayReadsItAlone)
{
    const Ref<TokenizeObject> doc = tokenize("f(a.b, g(c)) d;", Lang::Java);
    const Ref<FilterProbe> parent = probe(doc.get());
    const TokenDictionary& d = *doc->getDictionary();
    EXPECT_EQ(show(parent->nextToken(), d), "f");
    const Token arguments = parent->nextToken();
    ASSERT_EQ(show(arguments, d), "22[25[a . b] , g 22[c]]");

    const std::span<const Token> inside = d.getGroupTokens(arguments);
    auto array = make<TokenArray>(std::vector<Token>(inside.begin(), inside.end()));
    auto child = make<FilterProbe>(parent.get(), array.get(), TokenFilter::Grouping);
    EXPECT_EQ(child->getDictionary(), parent->getDictionary());
    EXPECT_EQ(child->getCurrentContainer(), parent->getCurrentContainer());
    // Groups already made stay as they are; the array ends where the group did.
    EXPECT_EQ(show(readAll(*child), d), "25[a . b] , g 22[c]");
    EXPECT_EQ(show(readAll(*parent), d), "d ;");
}

// A token keeps the grouping of the parser that read it first: the expression filter reading
// after the grouping one gets the group, and the other way round the single tokens.
TEST_F(CParserFrame, TokensKeepTheGroupingOfTheirFirstReader)
{
    const Ref<TokenizeObject> doc = tokenize("(a + b) (a + b)", Lang::Cpp);
    const Ref<FilterProbe> grouping = probe(doc.get());
    const TokenDictionary& d = *doc->getDictionary();
    grouping->startObject();
    EXPECT_EQ(show(grouping->nextToken(), d), "22[a + b]");
    grouping->resetToMark();
    auto expression = make<FilterProbe>(grouping.get(), TokenFilter::Expression);
    EXPECT_EQ(show(expression->nextToken(), d), "22[a + b]");

    expression->startObject();
    std::vector<Token> read;
    for (int i = 0; i < 5; ++i)
        read.push_back(expression->nextToken());
    EXPECT_EQ(show(read, d), "( a + b )");
    expression->resetToMark();
    EXPECT_EQ(show(readAll(*grouping), d), "( a + b )");
}

// Comments inside a group are taken out as between statements: none of them is lost.
TEST_F(CParserFrame, CommentsInsideAGroupGoToTheContainer)
{
    const Ref<TokenizeObject> doc = tokenize("f(a /* one */, // two\n b);", Lang::Cpp);
    const Ref<FilterProbe> parser = probe(doc.get());
    const TokenDictionary& d = *doc->getDictionary();
    EXPECT_EQ(show(readAll(*parser), d), "f 22[a , b] ;");
    const codemodel::ObjectBlock* block = parser->getCurrentContainer();
    ASSERT_EQ(block->getChildCount(), 2);
    EXPECT_EQ(block->getChild(0)->toString().str(), "/* one */");
    EXPECT_EQ(block->getChild(1)->toString().str(), " two"); // a line comment's text follows its "//"
}

// --- Registration and the main parser --------------------------------------------------------

// Every parser class is made by name, on the base it is declared with.
TEST_F(CParserFrame, RegistersEveryParserOnItsBase)
{
    const std::pair<const char*, const char*> classes[] = {
        {"ParserC", "BufferedTextParser"},
        {"ParserHelperC", "ParserC"},
        {"ParserMainC", "ParserHelperC"},
        {"ParserConditionalC", "ParserHelperC"},
        {"ParserDataTypeC", "ParserHelperC"},
        {"ParserVariableC", "ParserHelperC"},
        {"ParserMethodC", "ParserHelperC"},
        {"ParserClassC", "ParserHelperC"},
        {"ParserExpressionC", "ParserHelperC"},
        {"ParserAsmC", "ParserC"},
        {"ParserPre", "ParserC"},
    };
    for (const auto& [name, base] : classes) {
        SCOPED_TRACE(name);
        const Ref<Object> parser = globalRuntime().createObject(name);
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->getClass()->getClassName(), name);
        EXPECT_EQ(parser->getClass()->getBaseClassName(), base);
    }
    registerParserClasses(); // a second call changes nothing
    EXPECT_TRUE(globalRuntime().createObject("ParserMainC"));
}

// Each sub-parser reads with its own filter: a type leaves a plain identifier alone, an
// expression groups no parentheses, the others group as the main parser does; what one puts
// back the next reads with the grouping it was given.
TEST_F(CParserFrame, SubParsersReadWithTheirFilters)
{
    const Ref<TokenizeObject> doc = tokenize("a::b (x) a::b (x) a::b (x)", Lang::Cpp);
    const TokenDictionary& d = *doc->getDictionary();
    auto main = make<ParserMainC>();
    main->setInput(doc.get());
    const auto readTwo = [&](ParserC& parser) {
        const Token first = parser.nextToken();
        return show(std::vector<Token>{first, parser.nextToken()}, d);
    };
    auto type = make<ParserDataTypeC>(main.get());
    EXPECT_EQ(readTwo(*type), "a 26[:: b]");
    auto expression = make<ParserExpressionC>(main.get());
    EXPECT_EQ(readTwo(*expression), "( x");
    expression->ungetTokens(2);
    auto variable = make<ParserVariableC>(main.get());
    EXPECT_EQ(readTwo(*variable), "( x");
    EXPECT_EQ(show(readAll(*main), d), ") 26[a :: b] 22[x] 26[a :: b] 22[x]");
}

struct FileCase {
    const char* name;
    Lang lang;
    const char* source;
    const char* outline;
};

// The file holds a statement per statement (a variable, an expression, a directive; a run of
// tokens where declarations have no rules yet) and a block per pair of braces or control-flow
// head, nested as written, comments before what follows them. The outline shows a control-flow
// block by its body alone.
const FileCase kFileCases[] = {
    {"Empty", Lang::Cpp, "", ""},
    {"OnlyBlanks", Lang::Java, "\n \t\n", ""},
    {"Statements", Lang::Cpp, "int x = f(a, b); x++;",
     "<VariableInitializerC int x = f(a, b)> <PostUnaryExpressionC x ++>"},
    {"Blocks", Lang::Cpp, "void f() { if (a) { b; } c; }",
     "<MethodC f()> { <IdentifierExpressionC b> <IdentifierExpressionC c> }"},
    {"EmptyBlock", Lang::CSharp, "class A {}", "<ClassC class A> {}"},
    {"RunWithoutSemicolon", Lang::Java, "a b c", "<UnknownKeywordExpressionC a b c>"},
    {"UnclosedBlock", Lang::Java, "class A { int x;", "<ClassC class A> {"},
    {"StrayCloseBrace", Lang::Cpp, "a; } b;",
     "<IdentifierExpressionC a> <BlockEndC }> <IdentifierExpressionC b>"},
    {"CloseBraceEndsRun", Lang::Cpp, "{ a b }", "{ <UnknownKeywordExpressionC a b> }"},
    {"GroupsStayInTheRun", Lang::Cpp, "std::map<K, std::vector<V>> m;",
     "<VariableStatementC std::map<K,std::vector<V>> m>"},
    {"JavaGenerics", Lang::Java, "List<String> names; public <T> T f() {}",
     "<VariableStatementC List<String> names> <TemplateMethodC f T ()> {}"},
    // The Java rules read a C++ source handed over with the Java dictionary: "a->" begins a
    // lambda there.
    {"JavaRulesOnCpp", Lang::Java, "a->b = c::d;", "<LambdaC a -> b = c::d>"},
    {"CppRulesOnCpp", Lang::Cpp, "a->b = c::d;", "<AssignmentExpressionC a->b = c::d>"},
    {"OneCommentLine", Lang::Cpp, "/* a */ /* b */\nx;", "#2 <IdentifierExpressionC x>"},
    {"TwoCommentLines", Lang::Cpp, "/* a */\n/* b */\nx;", "#1 #1 <IdentifierExpressionC x>"},
    {"LineCommentJoinsItsLine", Lang::C, "/* a */ // b\nx;", "#2 <IdentifierExpressionC x>"},
    {"CommentInsideAStatement", Lang::Java, "int /* a */ x;\n", "#1 <VariableStatementC int x>"},
    {"PreprocessorLines", Lang::Cpp,
     "#include <map>\n#define N \\\n  2\nint a[N]; # x\n{\n#if A\nb;\n#endif\n}",
     "<IncludePre #include <map>> <DefinePre #define N> <VariableStatementC int[N] a> <BinaryExpressionC # "
     "x> "
     "{ <IfPre #if A> <EndifPre #endif> }"},
    {"HashInJavaIsNoDirective", Lang::Java, "#a b;", "<BinaryExpressionC #a b>"},
    {"CommentsInBlocks", Lang::Cpp, "{ // a\n b; }", "{ #1 <IdentifierExpressionC b> }"},
};

class FileCases : public CParserFrame, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileCases, BuildTheirTree)
{
    const FileCase& c = GetParam();
    const Ref<TokenizeObject> doc = tokenize(c.source, c.lang);
    ASSERT_TRUE(doc);
    const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get(), "Sample.java");
    ASSERT_TRUE(file);
    EXPECT_EQ(outline(file.get(), *doc->getDictionary()), c.outline);
    // A code file, its pool first and sharing its dictionary.
    const auto* codeFile = asKindOf<codemodel::ObjectFileC>(file.get());
    ASSERT_TRUE(codeFile);
    ASSERT_GE(file->getChildCount(), 1);
    EXPECT_EQ(file->getChild(0), codeFile->getObjectPool());
    EXPECT_EQ(codeFile->getObjectPool()->getDictionary(), doc->getDictionary());
    EXPECT_EQ(file->getName(), "Sample.java");
    EXPECT_EQ(file->getDictionary(), doc->getDictionary());
    // A tree of runs holds every token of the source.
    if (holdsRunsOnly(file.get())) {
        EXPECT_EQ(treeTokens(file.get(), *doc->getDictionary()), significantTokens(*doc->getTokens()));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FileCases, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file knows its lines, and each block the lines it spans; an unclosed block runs to the
// last line.
TEST_F(CParserFrame, FileAndBlocksKnowTheirLines)
{
    const Ref<TokenizeObject> doc = tokenize("a;\n{\n  b;\n}\n{\n c;", Lang::Cpp);
    const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
    // The pool comes first.
    ASSERT_EQ(file->getChildCount(), 4);
    EXPECT_EQ(file->getLineCount(), 6);
    const auto* first = asKindOf<codemodel::StatementsBlockC>(file->getChild(2));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getLineFirst(), 1);
    EXPECT_EQ(first->getLineLast(), 3);
    const auto* open = asKindOf<codemodel::StatementsBlockC>(file->getChild(3));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->getLineFirst(), 4);
    EXPECT_EQ(open->getLineLast(), 5);
    EXPECT_EQ(open->getState(), codemodel::ObjectBlock::kStateNotClosed);
}

// A nested main parser fills the container its parent is filling and keeps its own comments.
TEST_F(CParserFrame, NestedMainParserFillsTheParentsContainer)
{
    const Ref<TokenizeObject> doc = tokenize("a; /* c */ b; { d; }", Lang::Cpp);
    auto parent = make<ParserMainC>();
    parent->setInput(doc.get());
    auto block = make<codemodel::StatementsBlockC>();
    block->setDictionary(doc->getDictionary());
    parent->pushContainer(block.get());
    EXPECT_EQ(parent->getRoot(), nullptr);
    {
        auto child = make<ParserMainC>(static_cast<ParserC*>(parent.get()));
        EXPECT_EQ(child->getRoot(), block.get());
        for (int i = 0; i < 2; ++i)
            child->handleObject(child->nextObject().get());
    }
    // Without a file to bind names in, a name stands as written.
    EXPECT_EQ(outline(block.get(), *doc->getDictionary()),
              "{ <UnknownExpressionC a> #1 <UnknownExpressionC b> }");
    parent->handleObject(parent->nextObject().get());
    EXPECT_EQ(parent->nextObject(), nullptr);
    EXPECT_EQ(outline(block.get(), *doc->getDictionary()),
              "{ <UnknownExpressionC a> #1 <UnknownExpressionC b> { <UnknownExpressionC d> } }");
}

// Both entries read one expression, up to and with its ";"; with none they give an empty
// statement.
TEST_F(CParserFrame, ExpressionEntriesReadOneExpression)
{
    const Ref<TokenizeObject> doc = tokenize("a + b; c", Lang::Java);
    auto parser = make<ParserMainC>();
    parser->setInput(doc.get());
    const Ref<codemodel::StatementC> sum = parser->parseExpressionOrEmpty();
    ASSERT_TRUE(asKindOf<codemodel::ArithmeticExpressionC>(sum.get()));
    EXPECT_EQ(sum->toString().str(), "a + b");
    auto tokens = make<TokenArray>(std::vector<Token>{parser->nextToken()});
    EXPECT_EQ(parser->parseTokensOrEmpty(tokens.get())->toString().str(), "c");
    const Ref<codemodel::StatementC> empty = parser->parseExpressionOrEmpty();
    ASSERT_TRUE(asKindOf<codemodel::EmptyStatementC>(empty.get()));
    EXPECT_EQ(empty->getDictionary(), doc->getDictionary());
    auto none = make<TokenArray>();
    EXPECT_TRUE(asKindOf<codemodel::EmptyStatementC>(parser->parseTokensOrEmpty(none.get()).get()));
}

// Without a document there is nothing to parse: the runtime's exception says so.
TEST_F(CParserFrame, ParseWithoutInputThrows)
{
    auto parser = make<ParserMainC>();
    EXPECT_THROW(parser->parse(), IllegalStateException);
}

} // namespace
} // namespace olv::cparser
