// Resource scripts into statement trees: headers with their attribute lines as named blocks,
// one statement per control, menu item and string entry, nested blocks, directives, comments
// as objects of their own, and the ends of blocks that never close.
#include "languages/tests/LanguageParse.h"

#include "codemodel/tests/SavedTree.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using testing::outline;
using testing::parseRc;

// One row of the table: the pointers refer to string literals, so rows can be copied freely and
// stay valid for the whole run.
struct RcCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits and underscores alone.
    const char* name;
    // Line breaks matter here. In a body a new line starts a new statement, unless the line before
    // ends in a comma or a bar, a parenthesis is still open, or the new line itself begins with a
    // bar.
    const char* script;
    // The expected outline, one node a line, indented two spaces for each level. "block" stands
    // before a header and "stmt" before a statement, "pre" marks a directive and "//" a comment,
    // whose own marks follow. Tokens are separated by one space whatever the script had, so "0,0"
    // reads "0 , 0".
    const char* tree;
};

// Some rows fix an order that is easy to break. A comment or directive met inside a header comes
// out after the whole block, as the header is still being gathered; one met inside a body stays in
// the body, after the statement it interrupts. In AlternativeHeaderLines the header before #else
// has no body of its own and ends as a plain statement, while the second header runs on past
// #endif to its BEGIN. A BEGIN without a header gives the line "{" and leaves the statements after
// it at the same level.
const RcCase kCases[] = {
    {"HeaderWithAttributeLinesIsOneBlock",
     "IDD_ABOUT DIALOGEX 0, 0, 235, 55\nSTYLE DS_MODALFRAME | WS_POPUP\nCAPTION \"About\"\n"
     "FONT 8, \"MS Sans Serif\"\nBEGIN\n    ICON IDR_MAINFRAME,IDC_STATIC,11,17,20,20\n"
     "    DEFPUSHBUTTON \"OK\",IDOK,178,7,50,14,WS_GROUP\nEND\n",
     "block IDD_ABOUT DIALOGEX 0 , 0 , 235 , 55 STYLE DS_MODALFRAME | WS_POPUP CAPTION \"About\" FONT 8 , "
     "\"MS Sans "
     "Serif\"\n"
     "  stmt ICON IDR_MAINFRAME , IDC_STATIC , 11 , 17 , 20 , 20\n"
     "  stmt DEFPUSHBUTTON \"OK\" , IDOK , 178 , 7 , 50 , 14 , WS_GROUP\n"},
    {"NumberedResourcesKeepTheirHeaders",
     "LANGUAGE 9, 1\n100 DIALOG 10, 20, 200, 100\nSTYLE WS_POPUP\nMENU 7\nBEGIN\n"
     "  PUSHBUTTON \"OK\", 1, 5, 5, 40, 14\n  LTEXT \"Label\", 2, 5, 25, 40, 8\nEND\n",
     "stmt LANGUAGE 9 , 1\n"
     "block 100 DIALOG 10 , 20 , 200 , 100 STYLE WS_POPUP MENU 7\n"
     "  stmt PUSHBUTTON \"OK\" , 1 , 5 , 5 , 40 , 14\n"
     "  stmt LTEXT \"Label\" , 2 , 5 , 25 , 40 , 8\n"},
    {"ControlContinuedAfterCommaAndBar",
     "1 DIALOG 0,0,9,9\nBEGIN\n  CONTROL \"\", 3, \"Button\",\n    BS_AUTOCHECKBOX |\n    WS_TABSTOP, 5, 40, "
     "40, 10\n"
     "  EDITTEXT 4, 1, 1, 1, 1\n    | WS_BORDER\nEND\n",
     "block 1 DIALOG 0 , 0 , 9 , 9\n"
     "  stmt CONTROL \"\" , 3 , \"Button\" , BS_AUTOCHECKBOX | WS_TABSTOP , 5 , 40 , 40 , 10\n"
     "  stmt EDITTEXT 4 , 1 , 1 , 1 , 1 | WS_BORDER\n"},
    {"NestedPopupsAreNestedBlocks",
     "300 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open\", 1001\n    MENUITEM SEPARATOR\n"
     "    POPUP \"&Recent\"\n    BEGIN\n      MENUITEM \"One\", 1002, CHECKED\n    END\n  END\n"
     "  MENUITEM \"&Help\", 1005, HELP\nEND\n",
     "block 300 MENU\n"
     "  block POPUP \"&File\"\n"
     "    stmt MENUITEM \"&Open\" , 1001\n"
     "    stmt MENUITEM SEPARATOR\n"
     "    block POPUP \"&Recent\"\n"
     "      stmt MENUITEM \"One\" , 1002 , CHECKED\n"
     "  stmt MENUITEM \"&Help\" , 1005 , HELP\n"},
    {"VersionBlocksNest",
     "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nFILEFLAGSMASK 0x3f\nFILEOS VOS_NT_WINDOWS32\nBEGIN\n"
     "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n"
     "      VALUE \"FileDescription\", \"Peer\"\n    END\n  END\nEND\n",
     "block 1 VERSIONINFO FILEVERSION 1 , 2 , 3 , 4 FILEFLAGSMASK 0x3f FILEOS VOS_NT_WINDOWS32\n"
     "  block BLOCK \"StringFileInfo\"\n"
     "    block BLOCK \"040904b0\"\n"
     "      stmt VALUE \"FileDescription\" , \"Peer\"\n"},
    {"StringTableEntries",
     "STRINGTABLE DISCARDABLE\nLANGUAGE 7, 1\nBEGIN\n  1 \"One\"\n  IDS_TWO \"Two\"\n  17, "
     "\"Seventeen\"\nEND\n",
     "block STRINGTABLE DISCARDABLE LANGUAGE 7 , 1\n"
     "  stmt 1 \"One\"\n"
     "  stmt IDS_TWO \"Two\"\n"
     "  stmt 17 , \"Seventeen\"\n"},
    {"FileResourcesAreStatements", "1 ICON \"icon.ico\"\nLANGUAGE 7, 1\nIDB_X BITMAP \"x.bmp\"\n",
     "stmt 1 ICON \"icon.ico\"\n"
     "stmt LANGUAGE 7 , 1\n"
     "stmt IDB_X BITMAP \"x.bmp\"\n"},
    {"DirectivesAreLines",
     "#include \"resource.h\"\n#define IDC_X 100\n#ifdef APSTUDIO_INVOKED\n1 TEXTINCLUDE\nBEGIN\n  "
     "\"resource.h\\0\"\nEND\n"
     "#endif\n",
     "pre #include \"resource.h\"\n"
     "pre #define IDC_X 100\n"
     "pre #ifdef APSTUDIO_INVOKED\n"
     "block 1 TEXTINCLUDE\n"
     "  stmt \"resource.h\\0\"\n"
     "pre #endif\n"},
    {"DefineContinuedByBackslash", "#define STYLE_X WS_CHILD | \\\n   WS_VISIBLE\nX",
     "pre #define STYLE_X WS_CHILD | WS_VISIBLE\nstmt X\n"},
    {"CommentsAreObjectsOfTheirOwn",
     "// top\n100 DIALOG 0,0,1,1 // header\nBEGIN\n  /* a\n     b\n     c */\n"
     "  CONTROL \"\", 3, \"Button\", // the box\n    BS_CHECKBOX, 5, 40, 40, 10\n  LTEXT \"a\", 1, 1, 1, 1, "
     "1 // tail\nEND\n",
     "// // top\n"
     "block 100 DIALOG 0 , 0 , 1 , 1\n"
     "  // /* a\n     b\n     c */\n"
     "  stmt CONTROL \"\" , 3 , \"Button\" , BS_CHECKBOX , 5 , 40 , 40 , 10\n"
     "  // // the box\n"
     "  stmt LTEXT \"a\" , 1 , 1 , 1 , 1 , 1\n"
     "  // // tail\n"
     "// // header\n"},
    {"BracesStandForBeginAndEnd", "ACC ACCELERATORS\n{\n  \"^C\", 201\n  VK_F5, 300, VIRTKEY\n}\n",
     "block ACC ACCELERATORS\n"
     "  stmt \"^C\" , 201\n"
     "  stmt VK_F5 , 300 , VIRTKEY\n"},
    {"UserTypeWithBody", "CONFIG MYTYPE\nBEGIN\n  \"abc\", 0x1234\nEND\nX RCDATA \"data.bin\"\n",
     "block CONFIG MYTYPE\n"
     "  stmt \"abc\" , 0x1234\n"
     "stmt X RCDATA \"data.bin\"\n"},
    {"LoneBeginNestsInThePlace", "BEGIN\n  A 1\nEND\nB 2\n", "{\nstmt A 1\nstmt B 2\n"},
    {"UnmatchedEndIsDropped", "END\nA 1\nEND END\n", "stmt A 1\n"},
    {"UnclosedBlockRunsToTheEnd",
     "1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n  POPUP \"b\"\n  BEGIN\n    MENUITEM \"c\", 2\n",
     "block 1 MENU\n"
     "  stmt MENUITEM \"a\" , 1\n"
     "  block POPUP \"b\"\n"
     "    stmt MENUITEM \"c\" , 2\n"},
    {"ParenthesesHoldLines", "1 DIALOG 0,0,1,1\nBEGIN\n  LTEXT \"a\", 1, (2\n  + 3), 4, 5, 6\nEND\n",
     "block 1 DIALOG 0 , 0 , 1 , 1\n"
     "  stmt LTEXT \"a\" , 1 , ( 2 + 3 ) , 4 , 5 , 6\n"},
    {"DirectivesInsideAHeaderKeepItOpen",
     "1 VERSIONINFO\n#ifdef _DEBUG\n  FILEFLAGS 1\n#else\n  FILEFLAGS 0\n#endif\n  FILEOS 4\nBEGIN\n"
     "  VALUE \"a\", 1\nEND\n",
     "block 1 VERSIONINFO FILEFLAGS 1 FILEFLAGS 0 FILEOS 4\n"
     "  stmt VALUE \"a\" , 1\n"
     "pre #ifdef _DEBUG\n"
     "pre #else\n"
     "pre #endif\n"},
    {"AlternativeHeaderLines",
     "#ifdef GCC\nX VERSIONINFO\n#else\nX VERSIONINFO MOVEABLE\n#endif\n FILEOS 4\nBEGIN\nEND\n",
     "pre #ifdef GCC\n"
     "stmt X VERSIONINFO\n"
     "pre #else\n"
     "block X VERSIONINFO MOVEABLE FILEOS 4\n"
     "pre #endif\n"},
    {"DirectiveEndsABodyStatement",
     "1 DIALOG 0,0,1,1\nBEGIN\n  LTEXT \"a\", 1, 2, 3, 4, 5\n#ifdef X\n  LTEXT \"b\", 1, 2, 3, 4, "
     "5\n#endif\nEND\n",
     "block 1 DIALOG 0 , 0 , 1 , 1\n"
     "  stmt LTEXT \"a\" , 1 , 2 , 3 , 4 , 5\n"
     "  pre #ifdef X\n"
     "  stmt LTEXT \"b\" , 1 , 2 , 3 , 4 , 5\n"
     "  pre #endif\n"},
    {"CommentBeforeANewLinesStatement",
     "1 DIALOG 0,0,1,1\nBEGIN\n  LTEXT \"a\", 1, 2, 3, 4, 5\n  /* b */ LTEXT \"b\", 1\nEND\n",
     "block 1 DIALOG 0 , 0 , 1 , 1\n"
     "  stmt LTEXT \"a\" , 1 , 2 , 3 , 4 , 5\n"
     "  // /* b */\n"
     "  stmt LTEXT \"b\" , 1\n"},
    {"EmptyScript", "\n\n  \n", ""},
};

// Holds no state; it exists to give the parameterised test its row type.
class ResourceScriptParser : public ::testing::TestWithParam<RcCase> {};

TEST_P(ResourceScriptParser, BuildsTheTree)
{
    const auto file = parseRc(GetParam().script);
    // Stops the row here on a null file, since the outline below reads the tree.
    ASSERT_TRUE(file);
    // The outline is compared whole, so a row has to give every node, its indentation and the
    // final line break. An empty script must give an empty text.
    EXPECT_EQ(outline(file.get()), GetParam().tree);
}

// The row's name replaces the default number, so one row can be picked by a filter such as
// Scripts/ResourceScriptParser.BuildsTheTree/EmptyScript.
INSTANTIATE_TEST_SUITE_P(Scripts, ResourceScriptParser, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceScriptParserBlocks, LinesAndStatesOfBlocks)
{
    const auto file =
        parseRc("// x\n1 MENU\nBEGIN\n  MENUITEM \"a\", 1\nEND\n2 MENU\nBEGIN\n  MENUITEM \"b\", 2\n");
    // The comment, the closed menu and the open menu. The count is asserted before children 1 and
    // 2 are taken by index.
    ASSERT_EQ(file->getChildCount(), 3);
    auto* first = dynamic_cast<codemodel::ObjectBlock*>(file->getChild(1));
    auto* open = dynamic_cast<codemodel::ObjectBlock*>(file->getChild(2));
    ASSERT_TRUE(first && open);
    EXPECT_EQ(first->getLineFirst(), 1);
    EXPECT_EQ(first->getLineLast(), 4);
    // A block that met its END keeps state 0.
    EXPECT_EQ(first->getState(), 0);
    // The second menu reaches the end of the script without END. It still becomes a block, and the
    // state is what tells the two apart, as the outline shows no difference.
    EXPECT_EQ(open->getState(), codemodel::ObjectBlock::kStateNotClosed);
}

// A lone BEGIN, a lone END and BEGIN with anything after it.
TEST(ResourceScriptParserBlocks, LineObjects)
{
    // This test builds the parser itself instead of going through parseRc, so it registers the
    // classes first.
    testing::registerLanguages();
    auto parser = make<ParserRC>();
    const Ref<TokenizeObject> doc =
        testing::tokenize("BEGIN END BEGIN X", make<parsing::NestedTokenizerRC>());
    // The test calls makeLineObject without running a parse, so both inputs are set by hand
    // beforehand.
    parser->setTokenInput(doc.get());
    parser->setInput(doc.get());
    // A reference into the document's own token list; doc has to stay alive while it is used.
    const TokenArray& all = *doc->getTokens();
    TokenArray begin, end, beginX;
    // White space takes tokens too: BEGIN is 0, END is 2, the second BEGIN is 4 and X is 6, with
    // the blanks at the odd places. The arrays built here leave the blanks out.
    begin.add(all.get(0));
    end.add(all.get(2));
    beginX.add(all.get(4));
    beginX.add(all.get(6));
    EXPECT_TRUE(asKindOf<codemodel::BlockStartC>(parser->makeLineObject(begin).get()));
    EXPECT_TRUE(asKindOf<codemodel::BlockEndC>(parser->makeLineObject(end).get()));
    // One more token after BEGIN is enough to make the line an ordinary statement instead of the
    // start of a block.
    EXPECT_TRUE(asKindOf<codemodel::UnknownExpressionC>(parser->makeLineObject(beginX).get()));
}

// The tree saves and loads back through the archive by its registered class names.
TEST(ResourceScriptParserBlocks, SavesAndLoads)
{
    // A small script with a directive, a comment, a block and a statement, so that these four
    // kinds of node all pass through the archive.
    const auto file = parseRc("#include \"r.h\"\n// c\n1 MENU\nBEGIN\n  MENUITEM \"a\", 1\nEND\n");
    const auto loaded = codemodel::testing::saveAndLoad(file.get(), "rc");
    ASSERT_TRUE(loaded);
    // Comparing outlines covers the shape of the tree and its texts; line numbers and block states
    // do not appear in an outline and are not compared here.
    EXPECT_EQ(outline(loaded.get()), outline(file.get()));
}

} // namespace
} // namespace olv::languages
