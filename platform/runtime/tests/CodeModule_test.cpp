/*
 * Exercises the object that stands for a loaded program module: its name and load address, the
 * user-interface hooks it calls and the strings it finds in resource blocks. The hooks are
 * process-wide, so tests that touch them install their own through a scope object and collect the
 * calls in local vectors. String tests build blocks in memory and serve them through a resource
 * provider, so no real resource file is needed.
 */
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv {
namespace {

// Installs hooks for one test and puts the previous ones back.
struct HookScope {
    // Each setter returns the hook it replaces. The constructor keeps those here, and the
    // destructor hands them back even when a test leaves early.
    CodeModule::MessageBoxHook oldBox;
    CodeModule::WaitCursorHook oldCursor;
    CodeModule::TraceHook oldTrace;
    HookScope(CodeModule::MessageBoxHook box, CodeModule::WaitCursorHook cursor, CodeModule::TraceHook trace)
        : oldBox(CodeModule::setMessageBoxHook(std::move(box))),
          oldCursor(CodeModule::setWaitCursorHook(std::move(cursor))),
          oldTrace(CodeModule::setTraceHook(std::move(trace)))
    {}
    ~HookScope()
    {
        CodeModule::setMessageBoxHook(std::move(oldBox));
        CodeModule::setWaitCursorHook(std::move(oldCursor));
        CodeModule::setTraceHook(std::move(oldTrace));
    }
};

TEST(CodeModule, TheProgramModuleKnowsItsNameAndExecutable)
{
    CodeModule& module = globalCodeModule();
    EXPECT_EQ(module.getName(), "Olvani Vantrel");
    // This is the file name of the test executable, so renaming the build target means changing it
    // here too.
    EXPECT_EQ(module.getFilename(), "runtime_system_hostile_tests");
    // The full path is the directory that holds the executable, so the file itself is reached by
    // joining the two with a slash.
    EXPECT_EQ(globalFileSystem().getAttributes(module.getFullPath()) & kAttrDirectory, kAttrDirectory);
    EXPECT_TRUE(globalFileSystem().exists(module.getFullPath() + "/" + module.getFilename()));

    // A module is named by where the object that holds its code is loaded: both here, in
    // the test program.
    CodeModule a("a"), b("b");
    a.init();
    b.init();
    EXPECT_EQ(a.getId(), b.getId());
    EXPECT_EQ(a.getId(), moduleLoadAddress(reinterpret_cast<const void*>(&moduleLoadAddress)));
    EXPECT_NE(a.getId(), 0);
    // An id passed in is taken as it is, without looking up a load address.
    b.init(0x10000);
    EXPECT_EQ(b.getId(), 0x10000);
}

TEST(CodeModule, MessageBoxesWaitCursorAndTraceGoThroughTheHooks)
{
    std::vector<std::string> boxes, traces;
    std::vector<bool> cursor;
    // Declared after the vectors its lambdas refer to, so the old hooks are back before those
    // vectors are destroyed.
    HookScope hooks(
        [&](const String& caption, const String& text, int type) {
            boxes.push_back(caption.str() + "|" + text.str() + "|" + std::to_string(type));
            return kIdYes;
        },
        [&](bool waiting) { cursor.push_back(waiting); },
        [&](const String& text) { traces.push_back(text.str()); });

    CodeModule module("Olvani Vantrel");
    EXPECT_EQ(module.messageBox("Are you sure ?", kMbYesNoCancel), kIdYes);
    EXPECT_EQ(boxes, std::vector<std::string>{"Olvani Vantrel|Are you sure ?|3"});

    // Nested requests show the cursor once and remove it when the outermost ends.
    {
        WaitCursor outer(module);
        WaitCursor inner(module);
    }
    // Both scopes have ended, so this request has no partner. It must not reach the hook, and the
    // recorded list stays at two entries.
    module.setWaitCursor(false); // one too many changes nothing
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));

    module.trace("count ");
    module.trace(42);
    EXPECT_EQ(traces, (std::vector<std::string>{"count ", "42"}));
}

TEST(CodeModule, WithoutAHookTheAnswerChangesNothing)
{
    HookScope hooks(nullptr, nullptr, nullptr);
    CodeModule module("m");
    // With no one to ask, the answer is the one that declines: Cancel where the box offers it, No
    // for a yes-or-no box, and OK only where nothing else can be chosen.
    EXPECT_EQ(module.messageBox("File Close"), kIdOk);
    EXPECT_EQ(module.messageBox("Delete?", kMbYesNoCancel), kIdCancel);
    EXPECT_EQ(module.messageBox("Delete?", kMbYesNo), kIdNo);
    EXPECT_EQ(module.messageBox("Go on?", kMbOkCancel), kIdCancel);
}

// Appends one UTF-16 unit with its low byte first: 0xD83D becomes 3D D8.
void putUnit(std::vector<std::uint8_t>& out, std::uint16_t unit)
{
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// A string-table block: 16 entries of a 16-bit length and UTF-16 units.
std::vector<std::uint8_t> stringBlock(const std::vector<std::u16string>& entries)
{
    std::vector<std::uint8_t> block;
    for (std::size_t i = 0; i < 16; ++i) {
        // Entries not given are written with length zero, since an entry is found only by stepping
        // over those before it. A block with no texts is therefore 32 bytes.
        const std::u16string text = i < entries.size() ? entries[i] : u"";
        putUnit(block, static_cast<std::uint16_t>(text.size()));
        for (char16_t c : text)
            putUnit(block, c);
    }
    return block;
}

TEST(CodeModule, LoadsStringsFromTheStringTable)
{
    CodeModule module("m");
    EXPECT_EQ(module.loadString(17), ""); // no resources at all

    std::vector<std::u16string> second(16);
    second[1] = u"Unable to read from stream.";
    second[2] = u"caf\u00e9 \U0001F600";
    second[3] = u"lone \xD800 surrogate";
    std::vector<std::uint8_t> truncated = stringBlock({u"ok", u"cut here"});
    // The whole block is 52 bytes: 32 for the lengths, 4 for "ok" and 16 for "cut here". The 12
    // that remain hold "ok", the second length of 8 and only two of its eight units.
    truncated.resize(truncated.size() - 40);
    std::vector<std::vector<std::uint8_t>> blocks{stringBlock({}), stringBlock(second), truncated};
    int asked = -1;
    module.setResourceProvider([&](int type, int id, int) -> SharedBytes {
        asked = id;
        // Block ids start at 1. Returning null stands for a resource that does not exist.
        if (type != kResourceString || id < 1 || id > static_cast<int>(blocks.size()))
            return nullptr;
        return std::make_shared<const std::vector<std::uint8_t>>(blocks[static_cast<std::size_t>(id - 1)]);
    });

    // Id 17 is entry 1 of block 2: 17 / 16 + 1 = 2 and 17 % 16 = 1.
    EXPECT_EQ(module.loadString(17), "Unable to read from stream.");
    EXPECT_EQ(asked, 2); // ids 16 to 31 share block 2
    EXPECT_EQ(module.loadString(18), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    // Half a surrogate pair has no UTF-8 form, so U+FFFD takes its place and the text around it is
    // kept.
    EXPECT_EQ(module.loadString(19), "lone \xEF\xBF\xBD surrogate");
    EXPECT_EQ(module.loadString(20), "");
    EXPECT_EQ(module.loadString(32), "ok");
    EXPECT_EQ(module.loadString(33), ""); // runs past the end of the block
    EXPECT_EQ(module.loadString(47), "");
    // 48 / 16 + 1 is block 4, and the provider has three.
    EXPECT_EQ(module.loadString(48), ""); // no such block
    EXPECT_EQ(module.loadString(-1), "");
}

} // namespace
} // namespace olv
