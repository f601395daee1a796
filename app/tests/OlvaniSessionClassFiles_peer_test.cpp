// Java class files in a session: a class file's tree, alone and in a jar, a method's decompiled
// body, and a class decompiled into Java that runs alike.
#include "app/tests/OlvaniSession.h"

#include "app/tests/FileKindFiles.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A class file compiled by javac parses into a code file: its node lists the pool's groups,
// the imports and the class, whose node lists the fields and methods with their types. The
// class inside a jar opens on the same tree.
TEST_F(OlvaniSession, ReadsAClassFileIntoItsClassTree)
{
    kinds::makeKindFile(m_data, "H.class");
    kinds::makeKindFile(m_data, "a.jar");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > H.class; tab Objects; pause; " + root + " > H.class > class H : Object; pause; " + root +
                " > a.jar > a.jar (2) > H.class; tab Objects; pause; 57665",
            {"classfile-objects.png", "classfile-class-tree.png", "classfile-in-jar.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("class H : Object")) << session.transcript();
    // The same class inside a jar parses the same way.
    EXPECT_EQ(session.chunks[2].last("selected"), "ZipDataFile a.jar/H.class") << session.transcript();
    EXPECT_EQ(session.chunks[2].last("tab"), "Objects") << session.transcript();
}

// A class file's method opens on its decompiled body: main's call of println on System.out
// with its string constant.
TEST_F(OlvaniSession, ShowsTheDecompiledBodyOfAClassFilesMethod)
{
    kinds::makeKindFile(m_data, "H.class");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string cls = root + " > H.class > class H : Object";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > H.class; tab Objects; " + cls + "; " + cls + " > H::main(String[] param_1); pause; 57665",
            {"classfile-decompiled-method.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const std::string& line : session.chunks[0].lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_THAT(session.chunks[0].last("selected"), HasSubstr("H::main(String[] param_1)"))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/classfile-decompiled-method.png"));
}

// A class file javac wrote, with its nested classes beside it, decompiled: "Format as Java" in
// the file's Tools popup writes Java that javac compiles and that runs as the original does, and
// "View Formatted" on the class's node shows the same source.
TEST_F(OlvaniSession, DecompilesAClassFileIntoJavaThatRunsAlike)
{
    m_work.write("Tally.java",
                 "import java.util.ArrayList;\nimport java.util.List;\n"
                 "public class Tally {\n"
                 "    static class Counter { int n; void add(int k) { n += k; } }\n"
                 "    enum Kind { ODD, EVEN }\n"
                 "    static String name(String s) {\n"
                 "        switch (s) { case \"a\": return \"first\"; case \"b\": return \"second\"; default: "
                 "return s; }\n"
                 "    }\n"
                 "    public static void main(String[] args) {\n"
                 "        Counter c = new Counter();\n"
                 "        List<Integer> seen = new ArrayList<>();\n"
                 "        for (int i = 0; i < 10; i++) {\n"
                 "            if (i % 3 == 0) continue;\n"
                 "            c.add(i);\n"
                 "            seen.add(i);\n"
                 "        }\n"
                 "        seen.removeIf(x -> x > 7);\n"
                 "        try {\n"
                 "            System.out.println(c.n + \" \" + seen + \" \" + name(\"a\") + name(\"z\"));\n"
                 "        } finally {\n"
                 "            System.out.println(c.n % 2 == 0 ? Kind.EVEN : Kind.ODD);\n"
                 "        }\n"
                 "    }\n"
                 "}\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"javac", "-nowarn", "-d", data, m_work.path("Tally.java").str()});
    const std::string expected = olv::testing::runPeer({"java", "-cp", data, "Tally"}).out;

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Tally.class; popup Tools > Format as Java; pause; " + root +
                                    " > Tally.class; tab Objects; " + root +
                                    " > Tally.class > class Tally : Object; "
                                    "popup View Formatted; pause; 57665",
                                {"session-decompiled-file.png", "session-decompiled-class.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("formatJava Tally.class")))
        << session.transcript();

    std::string printed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_config.path().str()))
        if (entry.path().filename() == "Tally.class.java")
            printed =
                m_config.read(String(std::filesystem::relative(entry.path(), m_config.path().str()).string()))
                    .str();
    ASSERT_THAT(printed, HasSubstr("static class Counter")) << printed;
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("goto")));
    m_work.write("decompiled/Tally.java", String(printed));
    olv::testing::runPeer(
        {"javac", "-nowarn", "-d", m_work.path("recompiled").str(), "decompiled/Tally.java"},
        m_work.path().str());
    EXPECT_EQ(olv::testing::runPeer({"java", "-cp", m_work.path("recompiled").str(), "Tally"}).out, expected);
    for (const char* screen : {"session-decompiled-file.png", "session-decompiled-class.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app::sessiontest
