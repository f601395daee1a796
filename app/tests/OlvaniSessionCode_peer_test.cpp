// Source code in a session: C-family sources parsed into the code tree, saved code models printed
// as Java and C++ and browsed, a folder's class view and diagram, and formatted prints saved only
// when they keep the program.
#include "app/tests/OlvaniSession.h"

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/ui/tests/BrowserModel.h"

#include "platform/runtime/Archive.h"
#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// "Parse" on a folder reads its C-family sources; a file's node then lists its statements, and
// selecting one opens the code tree. (Captions with ';' or '>' cannot be named in a script.)
TEST_F(OlvaniSession, ParsesCFamilySourcesIntoTheCodeTree)
{
    m_data.write("src/Hello.java", "package demo;\n\n// A greeting.\npublic class Hello {\n"
                                   "    private List<String> names;\n}\n");
    m_data.write("src/table.cpp", "#include <vector>\n\n/* A table. */\nstd::vector<int> table;\n\n"
                                  "int count(int n)\n{\n    return n;\n}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > Hello.java > class Hello; pause; " + src + " > table.cpp > count(int n); pause; 57665",
            {"cparser-tree.png", "cparser-tree-cpp.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "ClassC class Hello");
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_EQ(session.chunks[1].last("selected"), "MethodC count(int n)");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("CppJavaTreeViewer"));
}

// After "Parse", a C file's node lists its declarations as variables and its statements as
// expressions grouped as C groups them; selecting one opens the code tree on it.
TEST_F(OlvaniSession, ParsesCExpressionsAndVariablesIntoTheCodeTree)
{
    m_data.write("src/calc.c",
                 "int m[2][3];\nconst char *s = \"x\";\nunsigned total = 1 + 2 * 3;\n"
                 "total = total < 4 + 5 * 6 ? -total : total << 1;\ntotal |= *p++ << 2 + m[1][2];\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > calc.c > unsigned total = 1 + (2 * 3); pause; " + src +
                " > calc.c > total |= (*(p ++)) << (2 + m[1][2]); "
                "pause; 57665",
            {"cparser-variable.png", "cparser-expression.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "VariableInitializerC unsigned total = 1 + (2 * 3)");
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("total |= (*(p ++)) << (2 + m[1][2])"));
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("CppJavaTreeViewer"));
}

// After "Parse", a C file's node lists its "#ifdef" chain, whose branches open on what each
// branch holds, and a function's block opens on its switch, its cases and its assembly block.
TEST_F(OlvaniSession, ParsesStatementsDirectivesAndAssemblyIntoTheCodeTree)
{
    m_data.write("src/sep.c",
                 "#ifdef _WIN32\n#define SEP 92\nint wide = 1;\n#elif defined(__APPLE__)\n"
                 "#define SEP 58\n#else\n#define SEP 47\n#endif\nint classify(int c)\n{\n"
                 "    switch (c) {\n    case 1:\n        return SEP;\n    default:\n        break;\n"
                 "    }\n    __asm {\n        mov eax, 1 ; one\n    }\n    return 0;\n}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string file = root + " > src > sep.c";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root + " > src; 1013; " +
                file + " > #if; key Right; " + file + " > #if > #ifdef _WIN32; key Right; pause; " + file +
                " > classify(int c); key Right; key Down; key Down; key Right; key Down; key Down; key Down; "
                "pause; 57665",
            {"cparser-ifdef-branch.png", "cparser-switch-asm.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "IfPre #ifdef _WIN32") << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_THAT(session.chunks[1].values("selected"), Contains("SwitchC switch ( c )"))
        << session.transcript();
    EXPECT_THAT(session.chunks[1].values("selected"), Contains("SwitchCaseC case 1 :"));
    EXPECT_EQ(session.chunks[1].last("selected"), "AsmBlockC asm");
}

// A code model saved as an object archive, printed as Java from the file's "Tools" menu: the
// text opens in a viewer, the .java file lands in the format cache and javac compiles it.
TEST_F(OlvaniSession, FormatsASavedCodeModelAsJava)
{
    using namespace codemodel;
    using namespace parsing;
    codemodel::testing::registerAll();
    const codemodel::testing::ModelBuilder m = codemodel::testing::javaModel();
    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    auto import = m.made<ImportStatementC>();
    import->setNameToken(m.d->getToken("java.util.Vector"));
    file->addChild(import.get());
    auto shapes = m.made<ClassC>();
    shapes->setName("Shapes");
    shapes->setScope(kScopePublic);
    shapes->setDeclarationOnly(false);
    auto limit = m.variable("LIMIT", m.type("int"));
    limit->setScope(kScopePrivate);
    limit->setStatic(true);
    limit->setFinal(true);
    auto ten = make<ConstantIntegerC>();
    ten->setValue(10);
    auto limitValue = m.made<VariableInitializerC>();
    limitValue->setVariable(limit.get());
    limitValue->setExpression(ten.get());
    shapes->addChild(limitValue.get());
    auto names = m.variable("names", m.type("Vector"));
    names->setScope(kScopePrivate);
    auto created = m.made<NewObjectExpressionC>();
    created->setDataType(m.type("Vector").get());
    auto namesValue = m.made<VariableInitializerC>();
    namesValue->setVariable(names.get());
    namesValue->setExpression(created.get());
    shapes->addChild(namesValue.get());

    auto count = m.made<MethodC>();
    count->setName("count");
    count->setScope(kScopePublic);
    count->setReturnType(m.type("int").get());
    count->setDeclarationOnly(false);
    count->addParam(m.variable("n", m.type("int")).get());
    auto zero = make<ConstantIntegerC>();
    auto total = m.made<VariableInitializerC>();
    total->setVariable(m.variable("total", m.type("int")).get());
    total->setExpression(zero.get());
    count->addChild(total.get());
    auto loop = m.made<ForLoopC>();
    auto index = m.made<VariableInitializerC>();
    index->setVariable(m.variable("i", m.type("int")).get());
    index->setExpression(zero.get());
    loop->setInitStatement(index.get());
    loop->setCondition(m.binary<LogicalExpressionC>(m.name("i"), kOpLess, m.name("n")).get());
    loop->setEndExpression(m.unary<PostUnaryExpressionC>(kOpIncrement, m.name("i")).get());
    loop->addChild(m.binary<AssignmentExpressionC>(m.name("total"), kOpPlusAssign, m.name("i")).get());
    count->addChild(loop.get());
    auto big = m.made<IfConditionalC>();
    big->setCondition(m.binary<LogicalExpressionC>(m.name("total"), kOpGreater, m.name("LIMIT")).get());
    auto add = m.made<ObjectCallC>();
    add->setObject(m.name("names").get());
    add->setOperator(m.word("."));
    add->setNameToken(m.word("add"));
    auto word = m.made<ConstantIdentifierC>();
    word->setNameToken(m.d->getStringToken("\"big\""));
    add->addParam(word.get());
    big->addChild(add.get());
    count->addChild(big.get());
    count->addChild(codemodel::testing::keywordStatement<ReturnStatementC>(m, m.name("total")).get());
    shapes->addChild(count.get());
    file->addChild(shapes.get());
    Archive out("Shapes.prs");
    out.writeObject(file.get());
    m_data.writeBytes("Shapes.prs", out.takeBytes());

    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Shapes.prs; popup Tools > Format as Java; pause; 2206; 57665",
                                {"session-format-java.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("formatJava Shapes.prs")))
        << session.transcript();
    EXPECT_THAT(session.chunks[0].values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));

    std::string printed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_config.path().str()))
        if (entry.path().filename() == "Shapes.prs.java")
            printed =
                m_config.read(String(std::filesystem::relative(entry.path(), m_config.path().str()).string()))
                    .str();
    EXPECT_EQ(printed, "import java.util.Vector;\r\n"
                       "\r\n"
                       "public class Shapes\r\n"
                       "\t\r\n"
                       "{\r\n"
                       "\tprivate static final int LIMIT = 10;\r\n"
                       "\tprivate Vector names = new Vector();\r\n"
                       "\t\r\n"
                       "\tpublic int count( int n)\r\n"
                       "\t{\r\n"
                       "\t\tint total = 0;\r\n"
                       "\t\tfor (int i = 0;i < n;i ++)\r\n"
                       "\t\t\ttotal += i;\r\n"
                       "\t\tif (total > LIMIT)\r\n"
                       "\t\t\tnames.add(\"big\");\r\n"
                       "\t\treturn total;\r\n"
                       "\t}\r\n"
                       "}\r\n"
                       "\r\n");
    m_work.write("Shapes.java", String(printed));
    olv::testing::runPeer({"javac", "-nowarn", "-d", m_work.path("classes").str(), "Shapes.java"},
                          m_work.path().str());
    EXPECT_TRUE(std::filesystem::exists(m_work.path("classes/Shapes.class").str()));
}

// A C++ code model saved as an object archive, its class chosen in the workspace tree and
// printed with the popup's "View Formatted": the C++ text opens in a viewer.
TEST_F(OlvaniSession, ViewsASavedCodeModelFormattedAsCpp)
{
    using namespace codemodel;
    codemodel::testing::registerAll();
    const codemodel::testing::ModelBuilder m = codemodel::testing::cppModel();
    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    auto shape = m.made<ClassC>();
    shape->setName("Shape");
    shape->setDeclarationOnly(false);
    auto sides = m.variable("sides", m.type("int"));
    sides->setScope(kScopePrivate);
    shape->addChild(sides.get());
    auto count = m.made<MethodC>();
    count->setName("count");
    count->setScope(kScopePublic);
    count->setConst(true);
    count->setReturnType(m.type("int").get());
    count->setDeclarationOnly(false);
    count->addChild(codemodel::testing::keywordStatement<ReturnStatementC>(m, m.name("sides")).get());
    shape->addChild(count.get());
    file->addChild(shape.get());
    Archive out("Shape.prs");
    out.writeObject(file.get());
    m_data.writeBytes("Shape.prs", out.takeBytes());

    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Shape.prs > class Shape; popup View Formatted; pause; 57665",
                                {"session-format-cpp.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const std::string& line : session.chunks[0].lines) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
        EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
    }
    EXPECT_THAT(session.transcript(), HasSubstr("View Formatted")) << session.transcript();
}

// A saved code file browsed in the workspace tree: a class opens into its fields node and its
// members, captioned and iconed by kind and access, and a method into its return type,
// modifiers and body; the code tree beside shows the selection.
TEST_F(OlvaniSession, BrowsesASavedCodeFileByClassAndMethod)
{
    codemodel::testing::registerAll();
    Archive out("Demo.prs");
    out.writeObject(codemodel::testing::BrowserModel().file.get());
    m_data.writeBytes("Demo.prs", out.takeBytes());

    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string demo = root + " > Demo.prs > class Demo";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + demo +
                " > make(int x); key Right; pause; " + demo + " > Fields > count; pause; 57665",
            {"session-code-browser.png", "session-code-browser-field.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].last("selected"), HasSubstr("make")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("count")) << session.transcript();
}

// After "Parse", a JDK source and a Qt header list their classes; a class opens on its fields
// and methods, and a method (the Qt one defined outside its class) on its return type and body.
TEST_F(OlvaniSession, ParsesJavaAndCppDeclarationsIntoClassesAndMethods)
{
    m_data.write("src/Runtime.java",
                 olv::testing::runPeer({"unzip", "-p", "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip",
                                        "java.base/java/lang/Runtime.java"})
                     .out);
    m_data.write("src/qpoint.h",
                 olv::testing::runPeer({"cat", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qpoint.h"}).out);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > Runtime.java > class Runtime > exit(int status); key Right; pause; " + src +
                " > qpoint.h > #if > #ifndef QPOINT_H > class QPoint > manhattanLength(); key Right; pause; "
                "57665",
            {"cparser-java-method.png", "cparser-qt-method.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "MethodC exit(int status)") << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaTreeViewer"));
    EXPECT_EQ(session.chunks[1].last("selected"), "MethodC manhattanLength()") << session.transcript();
    for (const char* screen : {"cparser-java-method.png", "cparser-qt-method.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A folder of Java sources opens in the tabbed folder view: "Files" lists them, "ClassView"
// parses them into their statistics and include tree and adds "Diagram", which shows the
// class diagram of the same build.
TEST_F(OlvaniSession, ShowsAFoldersClassViewAndClassDiagram)
{
    m_data.write("shapes/Shape.java", "package shapes;\n\nimport java.util.List;\n\n"
                                      "/* A shape. */\npublic abstract class Shape {\n"
                                      "    abstract double area();\n}\n");
    m_data.write("shapes/Circle.java",
                 "package shapes;\n\n// A circle.\npublic class Circle extends Shape {\n"
                 "    private double radius;\n    double area() { return radius; }\n}\n");
    m_data.write("shapes/notes.txt", "not a source\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > shapes; tab ClassView; key Right; pause; tab Diagram; pause; 57665",
                                {"session-class-view.png", "session-diagram.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("CppJavaClassSetViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("tabs"), HasSubstr("Diagram")) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("GraphViewer")) << session.transcript();
}

// "View Formatted" on a parsed Java class whose print would not be the same program shows the
// text under the notice that says where; "Save Formatted..." of it writes nothing, leaving the
// chosen file as it was, and says so in the log. A class whose print is the same program is
// saved.
TEST_F(OlvaniSession, SaveFormattedRefusesAPrintThatChangesTheProgram)
{
    // An array constructor reference of a wildcard type, which the parser does not keep yet.
    m_data.write("src/Loop.java",
                 "package demo;\n\nclass Loop {\n    Object f(java.util.stream.Stream<Class<?>> s) {\n"
                 "        return s.toArray(Class<?>[]::new);\n    }\n}\n");
    m_data.write("src/Same.java", "package demo;\n\npublic class Same {\n    private int n;\n\n"
                                  "    public int get() {\n        return n;\n    }\n}\n");
    const String kept = m_data.write("saved/Loop.java", "// the user's own file\n");
    const String written = m_data.path("saved/Same.java");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
            " > Loop.java > class Loop; popup View Formatted; pause; " + src +
            " > Loop.java > class Loop; file " + kept.str() + "; ok; popup Save Formatted...; " + src +
            " > Same.java > class Same; file " + written.str() + "; popup Save Formatted...; pause; 57665",
        {"session-format-refused.png", "session-format-saved.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].values("log"),
                Contains(StartsWith("Formatting would change the code at line 5: ")))
        << session.transcript();
    EXPECT_THAT(session.chunks[1].values("log"),
                Contains(StartsWith("Formatting would change the code at line 5: ")))
        << session.transcript();
    EXPECT_EQ(m_data.read("saved/Loop.java"), "// the user's own file\n");
    EXPECT_TRUE(std::filesystem::exists(written.str())) << session.transcript();
    if (std::filesystem::exists(written.str()))
        EXPECT_THAT(m_data.read("saved/Same.java").str(), HasSubstr("public class Same"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-format-refused.png"));
}

// QtCore's qtimer.h parsed: Q_OBJECT and the Q_PROPERTY lines stand alone in the class body, so
// the constructor after "public:" and the slots after "public Q_SLOTS:" are public members of
// class QTimer (the tree's access overlay shows on the screenshots).
TEST_F(OlvaniSession, ShowsQtimersConstructorAndSlotsAsPublicMembers)
{
    m_data.write("src/qtimer.h",
                 olv::testing::runPeer({"cat", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qtimer.h"}).out);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const std::string timer =
        src + " > qtimer.h > #if > #ifndef QTIMER_H > #if > #ifndef QT_NO_QOBJECT > class QTimer : QObject";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + timer +
                " > QTimer(QObject* parent); pause; " + timer + " > start(int msec); pause; 57665",
            {"cparser-qtimer-constructor.png", "cparser-qtimer-slot.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "MethodC QTimer(QObject* parent)") << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "MethodC start(int msec)") << session.transcript();
    for (const char* screen : {"cparser-qtimer-constructor.png", "cparser-qtimer-slot.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A C++ class read from a header prints as it was written: "View Formatted" shows its members in
// their order with their specifiers, in-class bodies and default arguments, no notice above, and
// "Save Formatted..." writes that text, which compiles alone.
TEST_F(OlvaniSession, SavesAFormattedCppClassAsWritten)
{
    m_data.write("src/shape.h",
                 "#define MAXV(a, b) ((a) > (b) ? (a) : (b))\n\n"
                 "class Shape {\npublic:\n    explicit Shape(int w) : w_(w) {}\n"
                 "    virtual ~Shape() = default;\n"
                 "    int width() const noexcept { return MAXV(w_, 0); }\n"
                 "    int area(int h = 2) const { return w_ * h; }\n\nprivate:\n    int w_;\n};\n");
    const String saved = m_data.path("shape-formatted.h");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
                " > shape.h > class Shape; popup View Formatted; pause; " + src +
                " > shape.h > class Shape; file " + saved.str() + "; popup Save Formatted...; 57665",
            {"session-format-cpp-as-written.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_GE(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Formatting would change"), ::testing::IsEmpty());
    ASSERT_TRUE(std::filesystem::exists(saved.str())) << session.transcript();
    const std::string text = m_data.read("shape-formatted.h").str();
    for (const char* kept : {"explicit Shape(", "= default;", "noexcept", "int h = 2", "w_(w)"})
        EXPECT_THAT(text, HasSubstr(kept)) << text;
    m_data.write("check.cpp", String("#define MAXV(a, b) ((a) > (b) ? (a) : (b))\n" + text));
    const auto checked =
        olv::testing::runPeerRaw({"clang++", "-fsyntax-only", "-std=c++17", "check.cpp"}, data);
    EXPECT_EQ(checked.exitCode, 0) << checked.err << text;
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-format-cpp-as-written.png"));
}

} // namespace
} // namespace olv::app::sessiontest
