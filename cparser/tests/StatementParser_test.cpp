// Statements, control flow, preprocessor lines and inline assembly as the main parser reads
// them in the four languages: each source against the tree it gives (see StatementTree.h), the
// shared statement objects, and the objects that close nothing.
#include "StatementTree.h"

#include "cparser/CParserClasses.h"
#include "cparser/SharedStatements.h"

#include "codemodel/DataTypes.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::cparser {
namespace {

using namespace testing;

// One row of a table: the source is parsed in the given language, and the shape is the exact text
// expected back, spaces included. The name must be made of characters that GoogleTest accepts in a
// test name.
struct TreeCase {
    const char* name;
    Lang lang;
    const char* source;
    const char* shape;
};

// One test body serves all four tables below; a new case needs only a new row.
class StatementTrees : public ::testing::TestWithParam<TreeCase> {
protected:
    // Runs before each row, as GoogleTest builds a fresh fixture for every parameter, so the
    // registration calls are repeated many times in one process.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

TEST_P(StatementTrees, GiveTheirTree)
{
    const TreeCase& c = GetParam();
    const Ref<TokenizeObject> doc = tokenize(c.source, c.lang);
    // The assertion ends the test for this row alone, before the missing result would be used; the
    // other rows still run.
    ASSERT_TRUE(doc);
    const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    // The left side is a std::string, so the contents are compared, not the pointers. The source
    // is added to the message because the test name alone does not show what was parsed.
    EXPECT_EQ(fileShape(*file), c.shape) << c.source;
}

// GoogleTest needs unique names within one instantiation. With the language appended, two rows of
// a table may share a name if their languages differ.
std::string caseName(const ::testing::TestParamInfo<TreeCase>& info)
{
    return std::string(info.param.name) + langName(info.param.lang);
}

// Semicolons end a statement and are not part of its text; one with nothing before it is an empty
// statement, so "x;;" gives x and one empty statement. One typedef with two declarators gives two
// statements. The members of a class or struct do not show among its children, hence the empty
// braces. "namespace b;" yields a namespace without children, and the y after it stays outside. A
// close brace that matches nothing is kept as an object of its own, and parsing goes on with the
// next statement.
const TreeCase kSimpleStatements[] = {
    {"Return", Lang::C, "return; return x + 1;", "<ReturnStatement return> <ReturnStatement return x + 1>"},
    {"BreakContinue", Lang::Java, "break; continue; break outer; continue outer;",
     "<BreakStatement break> <ContinueStatement continue> <BreakLabelStatement break outer> "
     "<ContinueLabelStatement continue outer>"},
    {"Package", Lang::Java, "package a.b; import a.b; x;",
     "<PackageStatement package a.b> <ImportStatement import a.b> <IdentifierExpression x>"},
    {"Using", Lang::CSharp, "using System;", "<ImportStatement import System>"},
    {"Throw", Lang::Java, "throw new E();", "<ThrowStatement throw new E()>"},
    {"Delete", Lang::Cpp, "delete p; delete [] q;",
     "<DeleteStatement delete p> <DeleteArrayStatement delete [] q>"},
    {"Goto", Lang::C, "goto done; done: x;",
     "<GotoStatement goto done> <LabelStatement done :> <IdentifierExpression x>"},
    {"Typedef", Lang::C, "typedef int A, *B;",
     "<TypedefStatement typedef A : int> <TypedefStatement typedef B : int*>"},
    {"TypedefStruct", Lang::C, "typedef struct S { int a; } S;", "Struct(S tag = S){}"},
    {"AccessLabel", Lang::Cpp, "class A { public: int x; };", "Class(class A){}"},
    {"AccessDeclaration", Lang::Java, "public int x;", "<VariableStatement int x>"},
    {"StaticBlock", Lang::Java, "static { x = 1; } static int y;",
     "StaticBlock(static){<AssignmentExpression x = 1>} <VariableStatement int y>"},
    {"ExternCBlock", Lang::Cpp, "extern \"C\" { int f(); }", "ExternCBlock(extern \"C\"){Method(f()){}}"},
    {"ExternCDeclaration", Lang::Cpp, "extern \"C\" int f();", "Method(f()){}"},
    {"Attribute", Lang::CSharp, "[Serializable] class A {}", "[23[Serializable]] Class(class A){}"},
    {"Namespace", Lang::Cpp, "namespace a { int x; } namespace b; y;",
     "Namespace(namespace a){<VariableStatement int x>} Namespace(namespace b){} <IdentifierExpression y>"},
    {"Synchronized", Lang::Java, "synchronized (lock) { x(); }",
     "SynchronizedBlock(synchronized(lock)){<CallExpression x()>}"},
    {"Property", Lang::CSharp, "get { return x; } set { x = value; }",
     "Block(get){<ReturnStatement return x>} Block(set){<AssignmentExpression x = value>}"},
    {"Friend", Lang::Cpp, "friend f;", "<FriendStatement friend f>"},
    {"EmptyStatementsKept", Lang::C, ";;; x;;",
     "<EmptyStatement> <EmptyStatement> <EmptyStatement> <IdentifierExpression x> <EmptyStatement>"},
    {"StrayCloseBrace", Lang::C, "a; } b;", "<IdentifierExpression a> <BlockEnd }> <IdentifierExpression b>"},
};

// The first argument is the prefix that keeps the four instantiations of this one test apart, so
// it has to differ from the others.
INSTANTIATE_TEST_SUITE_P(StatementParser, StatementTrees, ::testing::ValuesIn(kSimpleStatements), caseName);

// An unbraced body ends with its one statement, and that end passes up through every enclosing
// unbraced head. In ElseInLoopBody the else completes the inner if, which completes the while, so
// e() lands at file level and reads as a macro use rather than a call. In ThreeIfsTwoElses the
// first else goes to the innermost if and the second to the middle one; the outer if gets none. In
// CaseAfterIf a new case label ends an if that still waits for its body, and the label lands
// beside it.
const TreeCase kConditionals[] = {
    {"IfElseChain", Lang::C, "if (a) b(); else if (c) d(); else e();",
     "IfConditional(a){<CallExpression b()>} ElseIfConditional(c){<CallExpression d()>} "
     "ElseConditional{<CallExpression e()>}"},
    {"DanglingElse", Lang::C, "if (a) if (b) x(); else y();",
     "IfConditional(a){IfConditional(b){<CallExpression x()>} ElseConditional{<CallExpression y()>}}"},
    {"DoWhile", Lang::C, "do { x(); } while (y);", "DoLoop(y){<CallExpression x()>}"},
    {"ForCommaLists", Lang::Cpp, "for (int i = 0, j = 1; i < j; i++, j--) x();",
     "For(int i = 0, int j = 1;i < j;(i ++) , (j --)){<CallExpression x()>}"},
    {"ForExpressions", Lang::C, "for (i = 0, j = 1; i < j; i++) ;",
     "For((i = 0) , (j = 1);i < j;i ++){<EmptyStatement>}"},
    {"ForEmpty", Lang::C, "for (;;) {}", "For(;;){}"},
    {"ForEach", Lang::Java, "for (final String s : map.keySet()) x(s);",
     "ForEach(String s : map.keySet()){<CallExpression x(s)>}"},
    {"RangeFor", Lang::Cpp, "for (int v : values) x(v);", "ForEach(int v : values){<CallExpression x(v)>}"},
    {"Switch", Lang::C, "switch (k) { case 1: a(); break; default: b(); }",
     "Switch(k){SwitchCase(1){<CallExpression a()>} <BreakStatement break> DefaultCase{<CallExpression "
     "b()>}}"},
    {"StackedCases", Lang::C, "switch (k) { case 1: case 2: x(); }",
     "Switch(k){SwitchCase(1){} SwitchCase(2){<CallExpression x()>}}"},
    {"CaseAfterIf", Lang::C, "switch (k) { case 0: if (a) case 1: x(); }",
     "Switch(k){SwitchCase(0){IfConditional(a){} SwitchCase(1){<CallExpression x()>}}}"},
    {"TryCatch", Lang::Java, "try { f(); } catch (IOException e) { g(); } finally { h(); }",
     "Try{<CallExpression f()>} Catch(Object e){<CallExpression g()>} Finally{<CallExpression h()>}"},
    {"CatchAll", Lang::Cpp, "try { f(); } catch (...) { }",
     "Try{<CallExpression f()>} Catch(-- Empty Data Type -- ...){}"},
    {"WhileWithoutParentheses", Lang::C, "while x;", "WhileLoop{<IdentifierExpression x>}"},
    {"ElseInLoopBody", Lang::C, "while (a) if (b) c(); else d(); e();",
     "WhileLoop(a){IfConditional(b){<CallExpression c()>} ElseConditional{<CallExpression d()>}} "
     "<Macro e()>"},
    {"CloseBraceAsBody", Lang::C, "{ if (a) } b;",
     "StatementsBlock{IfConditional(a){}} <IdentifierExpression b>"},
    {"Unterminated", Lang::C, "if (a) { b;", "IfConditional(a){<IdentifierExpression b>..."},
    {"HeadAtEnd", Lang::C, "if (a)", "IfConditional(a){}"},
    // An else goes up past a loop and past another else to the if that waits for it.
    {"ElseAfterLoopBody", Lang::C, "if (a) while (b) x(); else y();",
     "IfConditional(a){WhileLoop(b){<CallExpression x()>}} ElseConditional{<CallExpression y()>}"},
    {"ThreeIfsTwoElses", Lang::C, "if (a) if (b) if (c) x(); else y(); else z();",
     "IfConditional(a){IfConditional(b){IfConditional(c){<CallExpression x()>} "
     "ElseConditional{<CallExpression "
     "y()>}} ElseConditional{<CallExpression z()>}}"},
    {"DoWhileAsBody", Lang::C, "if (a) do x(); while (b); else y();",
     "IfConditional(a){DoLoop(b){<CallExpression x()>}} ElseConditional{<CallExpression y()>}"},
    {"GotoAsBody", Lang::C, "if (a) goto out; else y();",
     "IfConditional(a){<GotoStatement goto out>} ElseConditional{<CallExpression y()>}"},
    {"DirectiveEndsAnExpression", Lang::C, "f(a)\n# endif\nb;",
     "<Macro f(a)> <EndifPre #endif> <IdentifierExpression b>"},
};

// Declarations in a for head are printed one by one, as in "int i = 0, int j = 1", whereas a comma
// expression is printed with its operands in parentheses. Unterminated and HeadAtEnd differ on
// purpose: an opened brace without its partner leaves the block unclosed and ends in "...", while
// a head at the end of the source gives a closed, empty block.
INSTANTIATE_TEST_SUITE_P(ConditionalBlocks, StatementTrees, ::testing::ValuesIn(kConditionals), caseName);

// A chain from #if to #endif is one block that holds a branch for each part, and #elif is printed
// as an ElsePre with its condition. A macro's replacement is parsed into statements of its own, up
// to the end of the line or past a backslash. In DefineBraces the brace opened by BEGIN therefore
// stays inside that define, and x is read at file level. An #else or #endif without an #if stands
// alone and takes in nothing that follows.
const TreeCase kPreprocessorLines[] = {
    {"DefineConstant", Lang::C, "#define MAX 100\n", "DefinePre(#define MAX)[<ConstantInteger 100>]"},
    {"DefineParameters", Lang::C, "#define SQ(x) ((x)*(x))\n#define F (x)\n",
     "DefinePre(#define SQ(x))[<ParenthesesExpression (( x ) (*(x)))>] DefinePre(#define "
     "F)[<ParenthesesExpression (x)>]"},
    {"DefinePasting", Lang::C, "#define PAIR(a, b) a##b\n#define CAT(a, b, c) a##b##c\n",
     "DefinePre(#define PAIR(a, b))[<IdentifierExpression a##b>] DefinePre(#define CAT(a, b, "
     "c))[<IdentifierExpression a##b##c>]"},
    {"DefineContinued", Lang::C, "#define M(a) \\\n  f(a); \\\n  g(a)\nx;",
     "DefinePre(#define M(a))[<Macro f(a)> <Macro g(a)>] <IdentifierExpression x>"},
    {"DefineBraces", Lang::C, "#define BEGIN {\n#define END }\nx;",
     "DefinePre(#define BEGIN)[StatementsBlock{...] DefinePre(#define END)[<BlockEnd }>] "
     "<IdentifierExpression x>"},
    {"Include", Lang::C, "#include <stdio.h>\n#include \"my.h\"\n#include <sys/types.h>\n",
     "<IncludePre #include <stdio.h>> <IncludePre #include \"my.h\"> <IncludePre #include <sys/types.h>>"},
    {"IncludeWithoutName", Lang::C, "#include\nx;", "<IncludePre #include \"\"> <IdentifierExpression x>"},
    {"IfdefElse", Lang::C, "#ifdef X\nint a;\n#else\nlong a;\n#endif\n",
     "BlockIfPre(#if){IfPre(#ifdef X)[<VariableStatement int a>] ElsePre(#else )[<VariableStatement long a>] "
     "<EndifPre #endif>}"},
    {"ElifChain", Lang::C, "#if A\na;\n#elif B\nb;\n#else\nc;\n#endif\nd;",
     "BlockIfPre(#if){IfPre(#if A)[<IdentifierExpression a>] ElsePre(#elif B)[<IdentifierExpression b>] "
     "ElsePre(#else )[<IdentifierExpression c>] <EndifPre #endif>} <IdentifierExpression d>"},
    {"NestedIf", Lang::C, "#if A\n#if B\nb;\n#endif\n#endif\n",
     "BlockIfPre(#if){IfPre(#if A)[BlockIfPre(#if){IfPre(#if B)[<IdentifierExpression b>] <EndifPre "
     "#endif>}] <EndifPre #endif>}"},
    {"HashApart", Lang::C, "# define X 1\n#  if X\ny;\n# endif\n",
     "DefinePre(#define X)[<ConstantInteger 1>] BlockIfPre(#if){IfPre(#if X)[<IdentifierExpression y>] "
     "<EndifPre #endif>}"},
    {"Pragma", Lang::C, "#pragma once\n#error no\n#undef X\n",
     "<UnknownPre #pragma once> <UnknownPre #error no> <UnknownPre #undef X>"},
    {"StrayEndif", Lang::C, "a;\n#endif\nb;\n#else\nc;\n",
     "<IdentifierExpression a> <EndifPre #endif> <IdentifierExpression b> ElsePre(#else )[] "
     "<IdentifierExpression c>"},
    {"BranchesOpenOneFunction", Lang::C,
     "#ifdef X\nvoid f(int a) {\n#else\nvoid f() {\n#endif\nbody();\n}\nafter();",
     "BlockIfPre(#if){IfPre(#ifdef X)[Method(f(int a)){...] ElsePre(#else )[Method(f()){...] <EndifPre "
     "#endif> "
     "<Macro body()>} <Macro after()>"},
    {"BranchesCloseTheBlock", Lang::C, "void f() {\n#ifdef X\na(); }\n#else\nb(); }\n#endif\nafter();",
     "Method(f()){BlockIfPre(#if){IfPre(#ifdef X)[<CallExpression a()> <BlockEnd }>] "
     "ElsePre(#else )[<CallExpression b()> <BlockEnd }>] <EndifPre #endif>}} <Macro after()>"},
    {"UnterminatedIf", Lang::C, "#if A\na;\n", "BlockIfPre(#if){IfPre(#if A)[<IdentifierExpression a>]}"},
    {"DirectiveInBlock", Lang::C, "void f() {\n#ifdef X\na();\n#endif\n}\n",
     "Method(f()){BlockIfPre(#if){IfPre(#ifdef X)[<CallExpression a()>] <EndifPre #endif>}}"},
    {"NotFirstOnLine", Lang::C, "a; # x\n", "<IdentifierExpression a> <BinaryExpression # x>"},
    {"IfInJavaIsNoDirective", Lang::Java, "#if a;", "<BinaryExpression #if a>"},
};

// In BranchesOpenOneFunction both branches open a body that stays unclosed; the shared body() is
// placed in the chain after its #endif, and the brace after it ends the chain, so after() is
// outside. BranchesCloseTheBlock is the reverse: each branch keeps its own close brace, yet the
// function is closed once. NotFirstOnLine shows that a # starts a directive only as the first
// token of its line, and the Java row that the language must have directives at all.
INSTANTIATE_TEST_SUITE_P(PreprocessorLines, StatementTrees, ::testing::ValuesIn(kPreprocessorLines),
                         caseName);

// Inside the braces a line end separates instructions, and a semicolon starts a comment instead of
// ending a statement. In BraceInComment the first close brace is thus comment text and the one on
// the next line closes the block, leaving y outside. The mnemonic is padded to eight characters,
// so "mov" gets five spaces and "push" four; "ret" keeps its padding without operands. The spaces
// in these strings are part of the comparison.
const TreeCase kAssembly[] = {
    {"InstructionWithComment", Lang::C, "__asm {\nmov eax, 1 ; load\n}\nx;",
     "AsmBlock(asm){<UnknownAsm mov     eax, 1                  ;  load>} <IdentifierExpression x>"},
    {"TwoInstructions", Lang::C, "__asm {\npush eax\npop ebx\nret\n}",
     "AsmBlock(asm){<UnknownAsm push    eax> <UnknownAsm pop     ebx> <UnknownAsm ret     >}"},
    {"BraceInComment", Lang::C, "__asm {\nnop ; }\n}\ny;",
     "AsmBlock(asm){<UnknownAsm nop                             ;  }>} <IdentifierExpression y>"},
    {"CommentLine", Lang::C, "__asm {\n; only a comment\n}",
     "AsmBlock(asm){<UnknownAsm                                 ;  only a comment>}"},
    {"Unclosed", Lang::C, "__asm {\nmov eax, ebx", "AsmBlock(asm){<UnknownAsm mov     eax, ebx>}"},
    {"AsmWithoutBrace", Lang::C, "__asm mov;", "<UnknownKeywordExpression __asm mov>"},
};

// A block that runs to the end of the source still yields its last instruction and prints as
// closed. Without a brace, __asm opens no block and is read as a keyword expression up to the
// semicolon.
INSTANTIATE_TEST_SUITE_P(InlineAssembly, StatementTrees, ::testing::ValuesIn(kAssembly), caseName);

} // namespace
} // namespace olv::cparser
