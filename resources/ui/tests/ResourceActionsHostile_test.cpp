// Every command of every resource of damaged .res files (cut at many lengths, bytes changed at
// random) through the handlers: each one does its work, says why it cannot in the project log,
// or does nothing; none reads outside the bytes (run under the asan preset: each parse gets a
// copy of exactly its bytes), crashes or hangs.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"
#include "resources/tests/ResFileBytes.h"
#include "resources/ui/ResourceCommands.h"
#include "resources/ui/tests/ResourceActionsSupport.h"

#include "platform/os/ResourceFile.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <stdlib.h>

namespace olv::resources {
namespace {

// The first resources of the peer file, up to about 3 KB, so each parse stays small.
std::vector<std::uint8_t> smallRes()
{
    const testing::PeerResources& peer = testing::parserPeerResources();
    testing::ResFileBytes small;
    const os::ResourceFile file(peer.res);
    for (const os::ResourceEntry& e : file.entries())
        if (e.type.isNumber() && e.name.isNumber() && e.data.size() < 700)
            small.add(*e.type.number, *e.name.number, e.language,
                      std::vector<std::uint8_t>(e.data.begin(), e.data.end()));
    return small.get();
}

void collect(Object* object, std::vector<Ref<Object>>& out, int depth = 0)
{
    if (!object || depth > 32)
        return;
    out.emplace_back(object);
    if (auto* collection = dynamic_cast<ObjectCollection*>(object)) {
        if (collection->hasChildren())
            if (const Ref<VectorObject> children = collection->getChildren())
                for (const Ref<Object>& child : *children)
                    collect(child.get(), out, depth + 1);
        if (collection->hasProperties())
            if (const Ref<VectorObject> properties = collection->getProperties())
                for (const Ref<Object>& p : *properties)
                    collect(p.get(), out, depth + 1);
    }
    if (auto* vector = dynamic_cast<VectorObject*>(object))
        for (const Ref<Object>& child : *vector)
            collect(child.get(), out, depth + 1);
}

class ResourceActionsHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::registerCommandViewers();
        registerResourceObjectUI(m_actions.get());
        m_hooks->popupMenu = [](ui::Menu&) {
            return 0;
        };
        m_hooks->messageBox = [](const String&, const String&, int) {
            return ui::IDOK;
        };
        m_hooks->fileDialog = [this](ui::FileDialog&) {
            return String(m_out + "/out.bin");
        };
    }
    void TearDown() override
    {
        testing::closeAllWindows();
        if (m_out != m_dir.path().str())
            std::filesystem::remove_all(m_out);
    }

    // Every save is flushed to its disk before it replaces the file: the many saves of these
    // runs go to memory when the machine has a memory file system.
    std::string outputFolder() const
    {
        std::string pattern = "/dev/shm/olv-resource-actions-XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && ::mkdtemp(pattern.data()))
            return pattern;
        return m_dir.path().str();
    }

    // Parses a copy of exactly these bytes and runs every command the menus offer on every
    // object, with its viewer and icon; answers how many commands ran.
    int runAll(const std::vector<std::uint8_t>& bytes)
    {
        auto copy = Ref<IByteArray>(new MemoryInputStream(bytes));
        ParseRES parser;
        parser.setSource(copy.get());
        const Ref<Object> root = parser.parseResFile("damaged.res");
        if (!root)
            return 0;
        std::vector<Ref<Object>> objects;
        collect(root.get(), objects);
        int ran = 0;
        for (const Ref<Object>& object : objects) {
            app::ActionContext context = m_actions->makeContext(object.get());
            m_actions->getIconIndex(context, 0);
            if (m_actions->getPopupMenu(context))
                for (int command = kResShow; command <= kResViewData; ++command) {
                    app::ActionContext run = m_actions->makeContext(object.get());
                    if (m_actions->getObjectCommandState(run, String::valueOf(command)) == 1) {
                        m_actions->doCommand(run, command);
                        ++ran;
                    }
                }
            if (dynamic_cast<DialogResource*>(object.get()) || dynamic_cast<BitmapResource*>(object.get()))
                m_actions->createViewer(object.get());
        }
        testing::closeAllWindows();
        return ran;
    }

    Ref<app::ObjectActions> m_actions = make<app::ObjectActions>();
    ui::ScopedModalHooks m_hooks;
    olv::testing::TempDir m_dir;
    std::string m_out = outputFolder();
};

TEST_F(ResourceActionsHostile, EveryTruncationAndRandomChanges)
{
    const std::vector<std::uint8_t> sound = smallRes();
    EXPECT_GT(runAll(sound), 0);
    // The undamaged file fails only where GIF cannot follow: its bitmap has 24 bits per pixel,
    // and these actions have no image list to take an icon from.
    for (const std::string& line : testing::logLines(*m_actions))
        EXPECT_TRUE(line.find("cannot be written as GIF") != std::string::npos ||
                    line.find("no icon to save") != std::string::npos)
            << line;
    // Each run opens the viewers and previews of every resource, so the cuts and changes are sampled.
    const std::size_t step = std::max<std::size_t>(1, sound.size() / 80);
    for (std::size_t n = 0; n < sound.size(); n += step)
        runAll(std::vector<std::uint8_t>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(n)));
    std::mt19937 random(78);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> bad = sound;
        for (int c = 0, changes = 1 + static_cast<int>(random() % 4); c < changes; ++c)
            bad[random() % bad.size()] = random() % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
        runAll(bad);
    }
    // What failed said so: every log line names what could not be done.
    for (const std::string& line : testing::logLines(*m_actions))
        EXPECT_TRUE(line.find("cannot") != std::string::npos || line.find("bitmap") != std::string::npos ||
                    line.find("dialog") != std::string::npos || line.find("Error") != std::string::npos)
            << line;
}

// A bitmap whose header claims more than its bytes hold, and one with no bytes at all: "Show..."
// says why in the log; "Save As BMP..." writes nothing when the headers do not fit, and copies
// the bytes as they are behind a fitting header, whatever the pixels.
TEST_F(ResourceActionsHostile, BitmapHeadersThatLie)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool saved;
    };
    auto header = [](std::uint32_t size, std::int32_t width, std::int32_t height, std::uint16_t bits,
                     std::uint32_t used) {
        testing::ResourceBytes b;
        b.u32(size)
            .u32(static_cast<std::uint32_t>(width))
            .u32(static_cast<std::uint32_t>(height))
            .u16(1)
            .u16(bits);
        b.u32(0).u32(0).u32(0).u32(0).u32(used).u32(0);
        return b.get();
    };
    const Case cases[] = {
        {"header size past the bytes", header(0x7FFFFFFF, 2, 2, 8, 0), false},
        {"colour table past the bytes", header(40, 2, 2, 8, 0xFFFFFF), false},
        {"huge image", header(40, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0), true},
        {"cut header", {40, 0, 0, 0, 2}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = make<ObjectVector>("x");
        ParseRES::createResource(root.get(), 2, 0, 1, c.bytes);
        auto* bitmap = dynamic_cast<BitmapResource*>(root->get(0));
        ASSERT_NE(bitmap, nullptr);
        const std::size_t logged = testing::logLines(*m_actions).size();
        app::ActionContext show = m_actions->makeContext(bitmap);
        m_actions->doCommand(show, kResShow);
        EXPECT_EQ(testing::logLines(*m_actions).size(), logged + 1);
        const std::string out = m_out + "/out.bin";
        std::filesystem::remove(out);
        app::ActionContext save = m_actions->makeContext(bitmap);
        m_actions->doCommand(save, kResSaveAsBmp);
        EXPECT_EQ(std::filesystem::exists(out), c.saved);
        BitmapResourceUI handler;
        app::ActionContext view = m_actions->makeContext(bitmap);
        EXPECT_EQ(handler.createViewer(view), nullptr);
        testing::closeAllWindows();
    }
}

} // namespace
} // namespace olv::resources
