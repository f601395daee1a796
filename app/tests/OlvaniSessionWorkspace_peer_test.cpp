// The workspace in a session: a workspace built, saved and reopened, every kind of file reached on
// its tab, a large source file at its last page, find in files, renaming through "Properties...",
// and what a new user meets tab by tab.
#include "app/tests/OlvaniSession.h"

#include "app/tests/FileKindFiles.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SampleObjectFile.h"

#include "platform/runtime/ObjectProps.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A folder added to a new workspace and scanned; a folder, a C file, a BMP and a binary file
// shown; the workspace saved, and a second start opens it again.
TEST_F(OlvaniSession, BuildsSavesAndReopensAWorkspace)
{
    m_data.write("sub/hello.c", "#include <stdio.h>\n\nint main(void)\n{\n    /* greet */\n"
                                "    return printf(\"hello\\n\") < 0;\n}\n");
    m_data.mkdir("img");
    olv::testing::runPeer({"/usr/bin/convert", "-size", "64x48", "gradient:red-blue", "BMP3:picture.bmp"},
                          m_data.path("img").str());
    std::vector<std::uint8_t> binary(4096);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<std::uint8_t>(i * 7 + 3);
    m_data.writeBytes("blob.bin", binary);

    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string saved = m_work.path("session.src").str();
    const std::string root = "select $/ > " + top;
    const Session first = run("select $/; pause; folder " + data + "; 1410; 2201; " + root + "; 1412; " +
                                  root + " > sub; pause; " + root + " > sub > hello.c; pause; " + root +
                                  " > img > picture.bmp; pause; " + root + " > blob.bin; pause; file " +
                                  saved + "; 57604; pause; 57665",
                              {"session-1-workspace.png", "session-2-folder.png", "session-3-c-file.png",
                               "session-4-bmp.png", "session-5-binary.png", "session-6-saved.png"});
    EXPECT_EQ(first.exitCode, 0) << first.transcript();
    ASSERT_EQ(first.chunks.size(), 7u) << first.transcript();
    for (const Chunk& chunk : first.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }

    EXPECT_THAT(first.chunks[0].last("selected"), StartsWith("RootProject"));
    EXPECT_THAT(first.chunks[0].values("log"), ::testing::Not(Contains(HasSubstr("Failed to load"))));

    EXPECT_EQ(first.chunks[1].last("selected"), "Project " + data + "/sub");
    EXPECT_THAT(first.chunks[1].last("view"), HasSubstr("FileSetTableViewer"));

    EXPECT_EQ(first.chunks[2].last("selected"), "SourceFile " + data + "/sub/hello.c");
    EXPECT_THAT(first.chunks[2].last("view"), HasSubstr("TextFileEditor"));
    EXPECT_THAT(first.chunks[2].values("log"), Contains(HasSubstr("tokenize")));

    EXPECT_EQ(first.chunks[3].last("selected"), "SourceFile " + data + "/img/picture.bmp");
    EXPECT_THAT(first.chunks[3].last("view"), HasSubstr("ImageViewer"));

    EXPECT_EQ(first.chunks[4].last("selected"), "SourceFile " + data + "/blob.bin");
    EXPECT_THAT(first.chunks[4].last("view"), HasSubstr("BinaryFileViewer"));

    EXPECT_THAT(first.chunks[5].values("log"), Contains("Saved " + saved));
    ASSERT_TRUE(std::filesystem::exists(saved));

    // The second start opens the workspace the settings name, with the same tree.
    const Session second = run(root + " > sub > hello.c; " + root + " > img > picture.bmp; " + root +
                                   " > blob.bin; " + root + " > sub; pause; 57665",
                               {"session-7-reopened.png"});
    EXPECT_EQ(second.exitCode, 0) << second.transcript();
    ASSERT_EQ(second.chunks.size(), 2u) << second.transcript();
    EXPECT_THAT(second.chunks[0].values("log"), Contains("Opened " + saved));
    // Each item of the first session is there again; the pause reports the last once more.
    EXPECT_EQ(second.chunks[0].values("selected"),
              (std::vector<std::string>{"SourceFile " + data + "/sub/hello.c",
                                        "SourceFile " + data + "/img/picture.bmp",
                                        "SourceFile " + data + "/blob.bin", "Project " + data + "/sub",
                                        "Project " + data + "/sub"}));
    EXPECT_THAT(second.chunks[0].last("view"), HasSubstr("FileSetTableViewer"));
}

// Each kind of file the engines read, made by its own tool, selected in the workspace and shown
// on its structure tab; the folder's parse; an edit kept across files, saved, and an exit that
// has nothing left to ask.
// A code file saved through the object archive as the parse cache saves a source file's model.
void writeCodeFile(const std::string& file)
{
    codemodel::testing::registerAll();
    codemodel::testing::sampleObjectFile(codemodel::testing::cppModel())->saveObject(String(file));
}

TEST_F(OlvaniSession, ReachesEveryKindOfFileOnItsTab)
{
    for (const std::string& file : kinds::kindFiles())
        kinds::makeKindFile(m_data, file);
    writeCodeFile(m_data.path("shapes.prs").str());
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;

    struct Kind {
        std::string file;
        std::string step; // what the kind's structure is reached by
        std::string ext;
    };
    const std::vector<Kind> kinds = {
        {"hello.exe", "tab Objects", "exe"},
        {"hello.o", "tab Objects", "o"},
        {"hello.res", "tab Objects", "res"},
        {"H.class", "tab Binary", "class"},
        {"pic.png", "tab Custom", "png"},
        {"a.zip", "tab Objects", "zip"},
        {"a.jar", "tab Objects", "jar"},
        {"a.tar", "tab Objects", "tar"},
        {"a.tar.gz", "popup Tools > View Decompressed", "tar.gz"},
        {"a.gz", "popup Tools > View Decompressed", "gz"},
        {"a.stg", "tab Objects", "stg"},
        {"hello.c,v", "tab View", "c,v"},
        {"shapes.prs", "tab Objects", "prs"},
    };
    // The folder's parse first, while no file's parse is cached: a timed line for each file.
    std::string script = "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; pause";
    std::vector<std::string> screens = {"session-kind-parse.png"};
    for (const Kind& kind : kinds) {
        script += "; " + root + " > " + kind.file + "; " + kind.step + "; pause";
        // A decompressed file opens in a frame of its own, closed again after its picture.
        if (kind.step.rfind("popup", 0) == 0)
            script += "; 2206";
        screens.push_back("session-kind-" + kind.ext + ".png");
    }
    // An edit that survives another file, keeps the program open when its exit question is
    // cancelled, and is saved.
    script += "; " + root + " > src > hello.c; tab View; type // edited; " + root + " > readme.txt; " + root +
              " > src > hello.c; pause; cancel; 57665; pause; tab View; 57856; pause; 57665";
    for (const char* name :
         {"session-kind-modified.png", "session-kind-exit-question.png", "session-kind-saved.png"})
        screens.push_back(name);

    const Session session = run(script, screens);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), kinds.size() + 5) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    // One timed line of the folder's parse for each file of the folder.
    const std::vector<std::string> parseLog = session.chunks[0].values("log");
    EXPECT_THAT(parseLog, Contains(StartsWith("parse Folder " + top)));
    for (const Kind& kind : kinds)
        EXPECT_THAT(parseLog, Contains(StartsWith("parse " + kind.file + " ("))) << kind.file;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].file);
        const Chunk& chunk = session.chunks[i + 1];
        EXPECT_THAT(chunk.values("selected"), Contains("SourceFile " + data + "/" + kinds[i].file));
        EXPECT_THAT(chunk.last("view"), StartsWith("TabDataFileViewer"));
        if (kinds[i].step.rfind("tab ", 0) == 0) {
            EXPECT_EQ(chunk.last("tab"), kinds[i].step.substr(4));
        }
        EXPECT_THAT(chunk.values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
    }
    // The edit stays listed while another file is shown and after coming back; Save ends it,
    // and the exit then has nothing to ask.
    const std::string edited = "SourceFile " + data + "/src/hello.c";
    EXPECT_THAT(session.chunks[kinds.size() + 1].values("modified"), ::testing::Each(edited));
    EXPECT_EQ(session.chunks[kinds.size() + 1].values("modified").size(), 4u);
    // Exit asks about the unsaved file; Cancel keeps the program and the edit.
    const Chunk& asked = session.chunks[kinds.size() + 2];
    EXPECT_THAT(asked.values("message"),
                ::testing::ElementsAre("Save changes to 1 modified file(s)? -> cancel"));
    EXPECT_THAT(asked.values("modified"), Contains(edited));
    const std::vector<std::string>& afterSave = session.chunks[kinds.size() + 3].lines;
    const auto saved = std::find_if(afterSave.begin(), afterSave.end(), [](const std::string& line) {
        return line.find(": 57856") != std::string::npos;
    });
    ASSERT_NE(saved, afterSave.end());
    EXPECT_TRUE(std::none_of(saved, afterSave.end(),
                             [](const std::string& line) { return line.rfind("olvani: modified", 0) == 0; }));
    EXPECT_THAT(m_data.read("src/hello.c").str(), HasSubstr("// edited"));
    EXPECT_THAT(session.chunks[kinds.size() + 4].lines,
                ::testing::Not(Contains(StartsWith("olvani: message"))));
}

// A 2 MB C file opens on its "View" tab at once, and Ctrl+End there shows its last page.
TEST_F(OlvaniSession, OpensALargeSourceFileAtItsLastPage)
{
    constexpr int kRows = 70000;
    std::string text;
    for (int r = 1; r < kRows; ++r)
        text += "static int value" + std::to_string(r) + " = " + std::to_string(r) + "; /* row */\n";
    text += "int main(void) { return \"end\"[0]; } // the last row\n";
    m_data.write("big.c", text);
    ASSERT_GE(text.size(), 2000000u);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > big.c; tab View; key Ctrl+End; pause; 57665",
                                {"session-large-source-end.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const std::string& line : session.chunks[0].lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/big.c");
    EXPECT_EQ(session.chunks[0].last("tab"), "View");
    // The caret on the last row (the empty one after the final line end), the page ending there.
    const std::string shown = session.chunks[0].last("text");
    const std::string caret = "row " + std::to_string(kRows + 1) + " of " + std::to_string(kRows + 1);
    ASSERT_THAT(shown, StartsWith(caret + ", top row ")) << session.transcript();
    const int top = std::stoi(shown.substr(caret.size() + 10));
    EXPECT_GT(top, kRows - 100);
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-large-source-end.png"));
}

// Find in files: Ctrl+F's command on the workspace folder, the find dialog answered by the
// script, the hits and the count in the log, and F4 opening the first hit at its line.
TEST_F(OlvaniSession, FindsTextInTheWorkspaceFolder)
{
    m_data.write("src/hello.c", "int count = 0;\n/* count\n   the count */\nint next = count + 1;\n");
    m_data.write("src/notes.txt", "nothing here\n");
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    "; find count; 57636; pause; 58128; 58128; pause; 57665",
                                {"session-find-log.png", "session-find.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    const std::string hello = data + "/src/hello.c";
    const std::vector<std::string> log = session.chunks[0].values("log");
    EXPECT_THAT(log, Contains(StartsWith("Searching for 'count' in " + top + "... (")));
    EXPECT_THAT(log, Contains(hello + "(1, 4):int count = 0;"));
    EXPECT_THAT(log, Contains(hello + "(2, 3):/* count"));
    EXPECT_THAT(log, Contains(hello + "(3, 7):   the count */"));
    EXPECT_THAT(log, Contains(hello + "(4, 11):int next = count + 1;"));
    EXPECT_THAT(log, Contains("4 occurrences have been found"));
    EXPECT_EQ(session.chunks[1].last("selected"), "SourceFile " + hello) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("TextFileEditor"));
}

// "Properties..." from the popup of the "Files" tree: a file renamed through its dialog (the
// disk as find lists it follows) and a folder's dialog; then a node of a parsed file shows its
// fields in the data-object dialog.
TEST_F(OlvaniSession, RenamesThroughPropertiesAndInspectsAnObjectsFields)
{
    m_data.write("a.txt", "alpha\n");
    m_data.write("sub/inner.c", "int x;\n");
    m_data.write("code/hello.c", "int counter;\nint main(void) { return counter; }\n");
    const std::string data = m_data.path().str();
    std::string files = "select MyComputer > /";
    for (const auto& part : std::filesystem::path(data).relative_path())
        files += " > " + part.string();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("pane Files; " + files + " > a.txt; form 3=renamed.txt, pause; popup Properties...; " + files +
                " > sub; form pause, cancel; popup Properties...; pane Workspace; select $/; folder " + data +
                "; 1410; 2201; " + root + "; 1412; " + root +
                " > code > hello.c; tab ClassView; key Down; form pause; popup Properties...; 57665",
            {"session-properties.png", "session-directory-properties.png", "session-inspector.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const std::string transcript = session.transcript();
    EXPECT_THAT(transcript, HasSubstr("form File Properties -> ok"));
    EXPECT_THAT(transcript, HasSubstr("form Directory Properties -> cancel"));
    EXPECT_THAT(transcript, HasSubstr("form DataObject -> ok"));
    const std::string listed = olv::testing::runPeer({"find", data, "-maxdepth", "1", "-printf", "%P\n"}).out;
    EXPECT_THAT(listed, HasSubstr("renamed.txt\n"));
    EXPECT_THAT(listed, ::testing::Not(HasSubstr("a.txt\n")));
    for (const char* screen :
         {"session-properties.png", "session-directory-properties.png", "session-inspector.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// The file:line places of grep's output lines ("path:line:text").
std::set<std::string> grepPlaces(const std::string& out)
{
    std::set<std::string> places;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (second != std::string::npos)
            places.insert(line.substr(0, second));
    }
    return places;
}

// Whether two boxes "left top width height" intersect.
bool boxesIntersect(const std::vector<int>& a, const std::vector<int>& b)
{
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// What a new user meets, tab by tab: a GIF's and a class file's "Binary" tab with text in their
// rows, a ",v" file of a plain folder with its tabs and no "Revisions", a compiled resource's
// fields under their own titles, a find in files (whole words, match case) that finds what
// grep -rnwF finds in comments of both forms and strings, and a diagram of three classes whose
// boxes do not meet.
TEST_F(OlvaniSession, ShowsEveryTabsDataAsANewUserWould)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "32x24", "gradient:red-blue", "a.gif"},
                          m_data.path().str());
    m_data.write("H.java", "public class H { int x; int f() { return x; } }\n");
    olv::testing::runPeer({"javac", "H.java"}, m_data.path().str());
    m_data.write("r.c", "int main(void) { return 0; }\n");
    const olv::testing::PeerEnv env{{"LOGNAME", "alice"}, {"TZ", "UTC"}};
    olv::testing::runPeer({"ci", "-q", "-i", "-t-", "-mfirst", "r.c"}, m_data.path().str(), env);
    m_work.write("s.rc", std::string("LANGUAGE 9, 1\n") + kFindTextDialog);
    olv::testing::runPeer(
        {"x86_64-w64-mingw32-windres", "-O", "res", "-i", "s.rc", "-o", m_data.path("s.res").str()},
        m_work.path().str());
    m_data.write("src/a.c", "int count = 0; /* count here */\n/** count\n * of things */\n"
                            "const char* s = \"a count\";\n// count in a line\nint counter;\n"
                            "#define count_max 3\nchar c = 'x'; /*count*/\n");
    m_data.write("src/B.java", "class B {\n    int count; /* the count */\n    String s = \"count\";\n"
                               "    // count\n    int counts;\n}\n");
    m_data.write("shapes/Shape.java",
                 "package shapes;\npublic abstract class Shape {\n    abstract double area();\n}\n");
    m_data.write("shapes/Square.java",
                 "package shapes;\npublic class Square extends Shape {\n"
                 "    private double side;\n    double area() { return side * side; }\n}\n");
    m_data.write("shapes/Circle.java",
                 "package shapes;\npublic class Circle extends Shape {\n"
                 "    private double radius;\n    double area() { return radius; }\n}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > a.gif; tab Binary; pause; " + root + " > H.class; tab Binary; pause; " + root +
                " > r.c,v; pause; " + root + " > s.res > 5 - 101; pause; " + root +
                " > src; find count; 57636; pause; " + root +
                " > shapes; tab ClassView; tab Diagram; pause; 57665",
            {"session-new-user-gif-binary.png", "session-new-user-class-binary.png",
             "session-new-user-rcs-tabs.png", "session-new-user-res-fields.png", "session-new-user-find.png",
             "session-new-user-diagram.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 7u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }

    // Files of other kinds than a probe looks for leave nothing on the terminal.
    EXPECT_THAT(session.errors, ::testing::Not(HasSubstr(data))) << session.errors;

    // The records of the two files, each row with its text.
    EXPECT_EQ(session.chunks[0].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[0].values("row"), Contains(StartsWith("File Header"))) << session.transcript();
    EXPECT_THAT(session.chunks[0].values("row"), ::testing::Each(::testing::Not(StartsWith(" |"))));
    EXPECT_THAT(session.chunks[1].values("row"), Contains(StartsWith("magic | 3405691582 | 0xcafebabe")))
        << session.transcript();
    // A ",v" file of a plain folder opens as text, with no "Revisions".
    EXPECT_EQ(session.chunks[2].last("tabs"), "View");
    // The resource's fields under their own titles, not the file table's.
    EXPECT_THAT(session.chunks[3].values("columns"), Contains(StartsWith("m_name | m_value")))
        << session.transcript();
    EXPECT_THAT(session.chunks[3].values("columns"), ::testing::Not(Contains(HasSubstr("Diff"))));

    // Every line grep -rnwF finds, and no other.
    std::set<std::string> found;
    for (const std::string& line : session.chunks[4].values("log")) {
        const auto open = line.find('(');
        if (open != std::string::npos && line.rfind(data + "/src/", 0) == 0)
            found.insert(line.substr(0, open) + ":" + line.substr(open + 1, line.find(',', open) - open - 1));
    }
    const std::set<std::string> grep =
        grepPlaces(olv::testing::runPeer({"grep", "-rnwF", "count", data + "/src"}).out);
    EXPECT_EQ(grep.size(), 8u);
    EXPECT_EQ(found, grep) << session.transcript();

    // Three classes, each boxed with its caption, no box on another.
    std::map<std::string, std::vector<int>> boxes;
    for (const std::string& node : session.chunks[5].values("node")) {
        std::istringstream fields(node);
        std::string name;
        std::vector<int> box(4);
        fields >> name >> box[0] >> box[1] >> box[2] >> box[3];
        boxes[name] = box;
    }
    ASSERT_EQ(boxes.size(), 3u) << session.transcript();
    for (const char* name : {"Shape", "Square", "Circle"})
        EXPECT_TRUE(boxes.count(name)) << name;
    for (auto a = boxes.begin(); a != boxes.end(); ++a)
        for (auto b = std::next(a); b != boxes.end(); ++b)
            EXPECT_FALSE(boxesIntersect(a->second, b->second)) << a->first << " on " << b->first;
}

// What a new user meets on files of other kinds than a probe looks for: a COBOL program opens
// as COBOL under ".cob" as under ".CBL" and ".COB"; a ",v" file of a plain folder, a progressive
// JPEG and a region of "Process > Virtual Memory" leave no error line in the log and nothing on
// the terminal (run() holds every session to no "not an object archive"); an object archive
// cut short is one line in the log.
TEST_F(OlvaniSession, KeepsFilesOfOtherKindsQuietAndOpensCobolUnderEveryName)
{
    const std::string program = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. TAX.\n"
                                "       PROCEDURE DIVISION.\n       MAIN-PARA.\n"
                                "           DISPLAY \"TAX\"\n           GOBACK.\n";
    for (const char* name : {"cobol/tax.cob", "cobol/RATE.COB", "cobol/PAY.CBL"})
        m_data.write(name, program);
    const std::string data = m_data.path().str();
    m_data.write("notes/hello.c", "int main(void) { return 0; }\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-", "-mfirst", "hello.c"}, data + "/notes",
                          {{"LOGNAME", "alice"}, {"TZ", "UTC"}});
    olv::testing::runPeer({"convert", "-size", "32x24", "gradient:red-blue", "src.ppm"}, data);
    olv::testing::runPeer({"cjpeg", "-progressive", "-outfile", "prog.jpg", "src.ppm"}, data);
    std::filesystem::remove(data + "/src.ppm");
    registerRuntimeClasses();
    auto list = make<VectorObject>();
    list->add(make<ObjectString>("first"));
    list->add(make<ObjectString>("second"));
    Archive saved("cut.data");
    saved.writeObject(list.get());
    std::vector<std::uint8_t> cut = saved.takeBytes();
    cut.resize(cut.size() - 4);
    m_data.writeBytes("cut.data", cut);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string cobol = root + " > cobol";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + cobol +
                " > tax.cob; tab Objects; key End; key Right; pause; " + cobol + " > RATE.COB; " + cobol +
                " > PAY.CBL; pause; " + root + " > notes > hello.c,v; " + root +
                " > prog.jpg; tab Custom; pause; " + root +
                " > cut.data; pause; pane Process; select Virtual Memory > All; key Right; key Down; "
                "key Down; key Down; key Down; key Down; pause; 57665",
            {"quiet-cobol-cob.png", "quiet-cobol-upper-case.png", "quiet-progressive-jpeg.png",
             "quiet-cut-archive.png", "quiet-virtual-memory.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    // The ".cob" program as its tree: its paragraph as a method.
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("item"), Contains("MAIN-PARA()")) << session.transcript();
    // Each name of a COBOL file opens on the tabs of a COBOL file.
    EXPECT_THAT(session.chunks[1].values("tabs"), ::testing::Each(HasSubstr("Objects")))
        << session.transcript();
    EXPECT_THAT(session.chunks[1].values("selected"),
                ::testing::IsSupersetOf(
                    {"SourceFile " + data + "/cobol/RATE.COB", "SourceFile " + data + "/cobol/PAY.CBL"}))
        << session.transcript();
    EXPECT_THAT(session.errors, ::testing::Not(HasSubstr("progressive"))) << session.errors;
    // The archive cut short is the one line in the log that names it.
    std::vector<std::string> told;
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.values("log"))
            if (line.find("cut.data") != std::string::npos && line.find("Exception") != std::string::npos)
                told.push_back(line);
    EXPECT_EQ(told.size(), 1u) << session.transcript();
    // Regions of the program's own address space, the free one at 0 and those above it.
    EXPECT_THAT(session.chunks[4].values("item"), Contains(StartsWith("null, Size = ")))
        << session.transcript();
    EXPECT_THAT(session.chunks[4].last("item"), HasSubstr(", Size = ")) << session.transcript();
    for (const char* screen :
         {"quiet-cobol-cob.png", "quiet-cobol-upper-case.png", "quiet-progressive-jpeg.png",
          "quiet-cut-archive.png", "quiet-virtual-memory.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app::sessiontest
