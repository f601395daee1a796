// Workspace files the pane cannot read: truncated, randomly changed, foreign and missing. Each
// gives "Failed to load ", no workspace in the "Workspace" tab, and leaves the file untouched:
// the next Save asks for a name instead of writing over it.
#include "app/tests/WorkspacePaneSupport.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/DataObject.h"

#include <random>

namespace olv::app::panetest {
namespace {

// A workspace with a folder of two files, as the pane saves it.
std::vector<std::uint8_t> goodWorkspace(const TempDir& dir)
{
    dir.write("src/a.c", "int a;\n");
    dir.write("src/b.h", "#define B 1\n");
    auto root = make<rcs::RootProject>("$/", nullptr);
    Ref<workspace::FileSet> folder = root->getOrCreateFileSet(dir.path("src"));
    EXPECT_TRUE(folder && folder->scanDisk(true, true));
    root->saveObject(dir.path("good.src"));
    return readFileBytes(dir.path("good.src"));
}

bool loads(const String& file)
{
    try {
        return DataObject::loadObject(file, rcs::RootProject::s_className) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

struct BadFile {
    const char* name;
    // The file's bytes made from a good workspace; none: the file does not exist.
    std::optional<std::vector<std::uint8_t>> (*make)(const std::vector<std::uint8_t>& good,
                                                     const TempDir& dir);
};

const BadFile kBadFiles[] = {
    {"TruncatedHalf",
     [](const std::vector<std::uint8_t>& good, const TempDir&) {
         return std::optional(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
     }},
    {"TruncatedLastByte",
     [](const std::vector<std::uint8_t>& good, const TempDir&) {
         return std::optional(std::vector<std::uint8_t>(good.begin(), good.end() - 1));
     }},
    {"RandomlyChanged",
     // The first of a fixed series of random changes that the reader refuses.
     [](const std::vector<std::uint8_t>& good, const TempDir& dir) {
         for (unsigned seed = 1;; ++seed) {
             std::mt19937 random(seed);
             std::vector<std::uint8_t> bytes = good;
             for (int i = 0; i < 6; ++i)
                 bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
             const String probe = dir.writeBytes("probe.src", bytes);
             if (!loads(probe))
                 return std::optional(bytes);
         }
     }},
    {"ForeignText",
     [](const std::vector<std::uint8_t>&, const TempDir&) {
         const std::string text = "[workspace]\nfolder=/tmp\n";
         return std::optional(std::vector<std::uint8_t>(text.begin(), text.end()));
     }},
    {"ForeignObject", // a well-formed archive of another class
     [](const std::vector<std::uint8_t>&, const TempDir&) {
         Archive archive("folder");
         archive.writeObject(make<workspace::FileSet>("src").get());
         return std::optional(archive.takeBytes());
     }},
    {"Empty",
     [](const std::vector<std::uint8_t>&, const TempDir&) {
         return std::optional(std::vector<std::uint8_t>());
     }},
    {"Missing",
     [](const std::vector<std::uint8_t>&, const TempDir&) {
         return std::optional<std::vector<std::uint8_t>>();
     }},
};

class WorkspacePaneFiles : public WorkspacePaneTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(WorkspacePaneFiles, FailsToLoadAndSaveAsksForANameLeavingTheFileAlone)
{
    const std::vector<std::uint8_t> good = goodWorkspace(m_dir);
    const String file = m_dir.path("bad.src");
    const auto bytes = GetParam().make(good, m_dir);
    if (bytes)
        m_dir.writeBytes("bad.src", *bytes);

    withFileDialog(ID_OPEN_WORKSPACE, file);
    EXPECT_EQ(lastLogLine(), "Failed to load " + file.str());
    EXPECT_FALSE(pane->getWorkspace());
    EXPECT_FALSE(pane->load(file));
    if (auto shown = browsed()) {
        EXPECT_EQ(*shown, nullptr);
    }
    EXPECT_TRUE(fileName().isEmpty()) << "an unreadable file is no longer the workspace file";

    std::vector<std::string> asked;
    withFileDialog(ID_SAVE_WORKSPACE, String(), &asked); // the user cancels
    EXPECT_EQ(asked.size(), 1u) << "Save asks for a name";
    if (bytes) {
        EXPECT_EQ(readFileBytes(file), *bytes);
    } else {
        EXPECT_FALSE(globalFileSystem().exists(file));
    }
    // Even told the name, the pane has nothing to write and keeps away from the file.
    EXPECT_FALSE(pane->save(file));
    if (bytes) {
        EXPECT_EQ(readFileBytes(file), *bytes);
    }

    // The same file once mended opens again.
    m_dir.writeBytes("bad.src", good);
    withFileDialog(ID_OPEN_WORKSPACE, file);
    EXPECT_EQ(lastLogLine(), "Opened " + file.str());
    ASSERT_TRUE(pane->getWorkspace());
    EXPECT_EQ(pane->getWorkspace()->getFileSetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Damaged, WorkspacePaneFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

using WorkspacePaneStart = WorkspacePaneTest;

// The workspace file of the settings is unreadable at start: the window opens with none, and
// the first Save does not write over the file.
TEST_F(WorkspacePaneStart, UnreadableFileAtStartIsNotOverwritten)
{
    stop();
    const std::vector<std::uint8_t> good = goodWorkspace(m_dir);
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 20);
    const String file = m_dir.writeBytes("start.src", truncated);
    loadSettings().setWorkspaceFile(file);
    start();
    EXPECT_EQ(lastLogLine(), "Failed to load " + file.str());
    EXPECT_TRUE(fileName().isEmpty());
    std::vector<std::string> asked;
    withFileDialog(ID_SAVE_WORKSPACE, String(), &asked);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(readFileBytes(file), truncated);
}

} // namespace
} // namespace olv::app::panetest
