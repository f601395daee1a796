// Project and workspace files that are cut, damaged, huge, nested without end, in other
// encodings, or that name themselves, devices, folders and files outside the workspace: each
// gives a tree or a comment saying what went wrong, never a crash or a hang.
#include "build/tests/DspTestSupport.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define OLV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OLV_SANITIZED 1
#endif
#endif

namespace olv::build {
namespace {

using codemodel::ObjectComment;
using testing::commentTexts;
using testing::crlf;

bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// The samples copied to a folder of their own, so that a test may put workspaces beside them.
class SampleCopy {
public:
    SampleCopy()
    {
        for (const String& name : testing::sampleProjects())
            m_dir.write(name, testing::sampleText(name));
        m_dir.write("Samples.dsw", testing::sampleText("Samples.dsw"));
    }
    const ::olv::testing::TempDir& dir() const { return m_dir; }

private:
    ::olv::testing::TempDir m_dir;
};

// Which cuts of a project text are read: all but those inside a run of letters and digits (the
// first and last three cuts of each run stay), where the reader meets the same line with a
// shorter word, which it reads as it reads the run's first cuts.
std::vector<bool> cutsOutsideWords(const std::string& text)
{
    std::vector<bool> read(text.size() + 1, true);
    const auto isWordByte = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    };
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = begin;
        while (end < text.size() && isWordByte(text[end]))
            ++end;
        for (std::size_t n = begin + 4; n + 3 < end; ++n)
            read[n] = false;
        begin = end + 1;
    }
    return read;
}

// A workspace's project files served empty: the workspace's own lines are what is cut here.
Ref<BuildWorkspace> readWorkspaceText(const std::string& text)
{
    auto parser = make<ParserDsw>();
    parser->setTokenInput(testing::tokenizeDsp(text).get());
    parser->setName("Cut.dsw");
    parser->setProjectFileSource([](const String&) { return ProjectFileRead{}; });
    return ref_cast<BuildWorkspace>(parser->parse());
}

TEST(DspReaderHostile, EveryTruncationOfEverySample)
{
    for (const String& name : testing::sampleProjects()) {
        SCOPED_TRACE(name.str());
        const std::string text = testing::sampleText(name);
        const std::vector<bool> cuts = cutsOutsideWords(text);
        for (std::size_t n = 0; n <= text.size(); ++n) {
            if (!cuts[n])
                continue;
            const Ref<BuildProject> project = testing::readProject(std::string_view(text).substr(0, n));
            ASSERT_NE(project, nullptr) << n;
        }
    }
    const std::string workspace = testing::sampleText("Samples.dsw");
    for (std::size_t n = 0; n <= workspace.size(); ++n) {
        const Ref<BuildWorkspace> read = readWorkspaceText(workspace.substr(0, n));
        ASSERT_NE(read, nullptr) << n;
    }
    // The whole workspace lists all four projects, each section closed by its line of "#".
    const Ref<BuildWorkspace> whole = readWorkspaceText(workspace);
    ASSERT_EQ(whole->getProjectCount(), 4);
    EXPECT_EQ(whole->getProjectAt(0)->getDependencies()->size(), 2);
    EXPECT_EQ(whole->getProjectAt(0)->getState(), 0);
}

TEST(DspReaderHostile, RandomByteChanges)
{
    std::mt19937 random(106);
    std::vector<String> names = testing::sampleProjects();
    names.push_back("Samples.dsw");
    // Bytes that change what a line is (operators and keywords' letters), besides any byte.
    const std::string telling = "#!/\\:\"'()=$-{}\r\n EIFND";
    for (const String& name : names) {
        SCOPED_TRACE(name.str());
        const bool workspace = name.endsWith(".dsw");
        const std::string text = testing::sampleText(name);
        for (int round = 0; round < 2000; ++round) {
            std::string changed = text;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < changes; ++k) {
                const std::size_t at = random() % changed.size();
                changed[at] =
                    random() % 2 ? static_cast<char>(random() % 256) : telling[random() % telling.size()];
            }
            if (workspace)
                ASSERT_NE(readWorkspaceText(changed), nullptr) << round;
            else
                ASSERT_NE(testing::readProject(changed), nullptr) << round;
        }
    }
}

TEST(DspReaderHostile, DeepNestingStopsWithAComment)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "# Begin Group \"g\"\r\n";
    text += "# Begin Source File\r\nSOURCE=deep.c\r\n# End Source File\r\n";
    const Ref<BuildProject> project = testing::readProject(text);
    ASSERT_NE(project, nullptr);
    const std::vector<std::string> notes = commentTexts(*project);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Error: blocks nested deeper than 200 at line 201");
    // What was read stays: the groups down to the bound.
    int depth = 0;
    for (const Object* group = project->getGroups()->get(0); group;) {
        ++depth;
        const auto* g = static_cast<const BuildGroup*>(group);
        group = g->getChildCount() > 0 ? g->getChild(0) : nullptr;
    }
    EXPECT_EQ(depth, ParserDsp::kMaxNesting);

    std::string configs;
    for (int i = 0; i < 1000; ++i)
        configs += "!IF \"$(CFG)\" == \"c\"\r\n";
    EXPECT_TRUE(anyContains(commentTexts(*testing::readProject(configs)), "blocks nested deeper than 200"));
    std::string parentheses = "# ADD CPP /D ";
    parentheses += std::string(100000, '(');
    EXPECT_EQ(testing::readProject(parentheses)->getPropertyCount(), 1);
}

TEST(DspReaderHostile, HugeSingleLine)
{
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const std::size_t size = std::size_t{200} << 20;
    std::string text = "# PROP Output_Dir \"";
    text.append(size, 'x');
    text += "\" and more";
    const Ref<BuildProject> project = testing::readProject(text);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->getPropertyValue("Output_Dir", false).size(), size + 10);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
#ifndef OLV_SANITIZED
    // The text, its copy in the tokenizer, the word and the value: a few times the file.
    EXPECT_LT(static_cast<std::size_t>(after.ru_maxrss - before.ru_maxrss) * 1024, 8 * size);
#endif
}

TEST(DspReaderHostile, OtherEncodingsReadTheSame)
{
    for (const String& name : testing::sampleProjects()) {
        SCOPED_TRACE(name.str());
        const std::string text = testing::sampleText(name);
        const std::string expected = testing::dump(testing::readProject(text).get());
        std::string le = "\xFF\xFE";
        for (const char c : text) {
            le += c;
            le += '\0';
        }
        EXPECT_EQ(testing::dump(testing::readProject(le).get()), expected);
        EXPECT_EQ(testing::dump(testing::readProject("\xEF\xBB\xBF" + text).get()), expected);
    }
    // A name in the writer's code page comes out as the same characters.
    const Ref<BuildProject> cp1252 = testing::readProject(crlf("# Begin Group \"Donn\xE9"
                                                               "es \x80\"\n# End Group\n"));
    ASSERT_EQ(cp1252->getGroups()->size(), 1);
    EXPECT_EQ(static_cast<const BuildGroup*>(cp1252->getGroups()->get(0))->getName(), "Donn\xC3\xA9"
                                                                                      "es \xE2\x82\xAC");
}

TEST(DspReaderHostile, WorkspacesNamingWhatTheyShouldNot)
{
    SampleCopy copy;
    const ::olv::testing::TempDir& dir = copy.dir();
    dir.mkdir("folder.dsp");
    const String workspacePath =
        dir.write("w/Hostile.dsw", crlf(R"dsp(Project: "Self"=.\Hostile.dsw - Package Owner=<4>
###
Project: "App"=..\App\App.dsp - Package Owner=<4>
###
Project: "Again"=../App/../App/App.dsp - Package Owner=<4>
###
Project: "Folder"=..\folder.dsp - Package Owner=<4>
###
Project: "Zero"=/dev/zero - Package Owner=<4>
###
Project: "Missing"=missing.dsp - Package Owner=<4>
###
Project: "Up"=..\..\x.dsp - Package Owner=<4>
###
Project: "Inside"=.\sub\in.dsp - Package Owner=<4>
###
)dsp"));
    dir.write("w/sub/in.dsp", crlf("# PROP Output_Dir \"In\"\n"));
    const Ref<BuildWorkspace> workspace = testing::readWorkspace(workspacePath);
    ASSERT_EQ(workspace->getProjectCount(), 8);
    struct Expected {
        const char* name;
        const char* note;
        bool outside;
        int properties;
    };
    const Expected expected[] = {
        {"Self", "is the workspace itself", false, 0},
        {"App", nullptr, true, -1},
        {"Again", "was read before in this workspace", true, 0},
        {"Folder", "it is a folder", true, 0},
        {"Zero", "it is not a regular file", true, 0},
        {"Missing", "Cannot read the project file", false, 0},
        {"Up", "Cannot read the project file", true, 0},
        {"Inside", nullptr, false, 1},
    };
    for (int i = 0; i < 8; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        const BuildProject* project = workspace->getProjectAt(i);
        EXPECT_EQ(project->getName(), e.name);
        const std::vector<std::string> notes = commentTexts(*project);
        if (e.note)
            EXPECT_TRUE(anyContains(notes, e.note));
        else
            EXPECT_FALSE(anyContains(notes, "Cannot read"));
        EXPECT_EQ(anyContains(notes, "outside the workspace folder"), e.outside);
        if (e.properties >= 0)
            EXPECT_EQ(project->getPropertyCount(), e.properties);
        EXPECT_EQ(project->getWorkspace(), workspace.get());
    }
    EXPECT_EQ(workspace->getProjectAt(1)->getTargetCount(), 3);
    EXPECT_EQ(workspace->getProjectAt(4)->getFileName(), "/dev/zero");
}

TEST(DspReaderHostile, ProjectFilesTheReaderWillNotOpen)
{
    ::olv::testing::TempDir dir;
    const String fifo = dir.path("pipe.dsp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const String workspace = dir.write("w.dsw", crlf("Project: \"P\"=pipe.dsp - x\n"));
    const Ref<BuildWorkspace> read = testing::readWorkspace(workspace);
    ASSERT_EQ(read->getProjectCount(), 1);
    EXPECT_TRUE(anyContains(commentTexts(*read->getProjectAt(0)), "it is not a regular file"));
}

} // namespace
} // namespace olv::build
