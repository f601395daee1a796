// The Java exports over damaged resources: every truncation and random changes of dialog
// templates, menus, string tables and message tables give a class or a clear error, never a
// crash; a deterministic sample of the classes, with texts full of quotes, backslashes and
// control characters, and tables too large for one class, is compiled by javac with no error
// and no warning. Run under the asan preset, where a read past the bytes stops the test.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/ResourceBytes.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/JavaDialogWriter.h"
#include "resources/ui/JavaSourceFiles.h"
#include "resources/ui/MenuJavaWriter.h"
#include "resources/ui/StringTableJava.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace olv::resources {
namespace {

using namespace ui::win32;
using namespace testing;

std::vector<std::uint8_t> hostileDialog()
{
    DialogDesign d = checkInOptionsDialog();
    d.extended = true;
    d.title = "\"); System.exit(1); //\\";
    d.controls[0].text = "a\"b\\c\x01\x7F";
    d.controls[2].text = "\\u0022 */ /*";
    d.controls.push_back({0, "weird class\"", "", std::nullopt, WS_CHILD | WS_VISIBLE, 0x200, 1, 2, 3, 4, 9});
    return templateBytes(d);
}

std::vector<std::uint8_t> hostileMenu()
{
    ResourceBytes b;
    b.u16(0).u16(0);
    b.u16(0).u16(1).text("top \"item\"\tCtrl+Q"); // an item on the bar itself
    b.u16(0).u16(0).text("");                     // a separator on the bar
    b.u16(0x10).text("&Pop\\\tShift+Ctrl+P");
    b.u16(0x10).text("Inner");
    b.u16(0x80).u16(65535).text("\x01\"\\\tCtrl+\"");
    b.u16(0x80).u16(3).text("last\tCtrl+-"); // ends Inner and Pop
    b.u16(0x80).u16(4).text("end");
    return b.get();
}

std::vector<std::uint8_t> hostileStrings()
{
    ResourceBytes b;
    for (int i = 0; i < 16; ++i) {
        const std::string text = i % 3 == 0 ? std::string("\"\\\r\n\t\x01") + char('a' + i) : std::string();
        b.u16(static_cast<std::uint32_t>(text.size()));
        for (char c : text)
            b.u16(static_cast<unsigned char>(c));
    }
    return b.get();
}

std::vector<std::uint8_t> hostileMessages()
{
    ResourceBytes b;
    b.u32(2).u32(1).u32(2).u32(28).u32(2).u32(2).u32(28 + 24); // block 2 repeats id 2
    for (const char* text : {"One\"\\\0\0\0", "Two\r\n\0\0\0", "Dup\0\0\0\0\0"}) {
        b.u16(12).u16(0);
        for (int i = 0; i < 8; ++i)
            b.u8(static_cast<unsigned char>(text[i]));
    }
    return b.get();
}

struct Kind {
    const char* name;
    int type;
    std::vector<std::uint8_t> bytes;
    // Writes the class named `name`, or throws.
    std::function<void(Object*, const String&, OutputStream*)> write;
};

std::vector<Kind> kinds()
{
    return {
        {"D", 5, hostileDialog(),
         [](Object* o, const String& n, OutputStream* out) {
             exportDialogJava(dynamic_cast<ResourceObject*>(o), n, out);
         }},
        {"M", 4, hostileMenu(),
         [](Object* o, const String& n, OutputStream* out) {
             exportMenuJava(dynamic_cast<MenuResource*>(o), n, out);
         }},
        {"S", 6, hostileStrings(),
         [](Object* o, const String&, OutputStream* out) {
             writeStringTableJava(o, out);
         }},
        {"T", 11, hostileMessages(),
         [](Object* o, const String&, OutputStream* out) {
             writeStringTableJava(o, out);
         }},
    };
}

// The class written from the bytes, renamed when it is a string class so that many share one
// javac run; empty when the export refused the bytes with a message.
std::string exported(const Kind& kind, const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    auto root = make<ObjectVector>("test");
    ParseRES::createResource(root.get(), kind.type, 0, 1, bytes);
    if (root->size() == 0)
        return {};
    const Ref<ByteArrayStream> out = newByteArrayStream();
    try {
        // The resource comes last, after what the parser put before it.
        kind.write(root->get(root->size() - 1), name, out.get());
    } catch (const Throwable& e) {
        EXPECT_FALSE(e.getMessage().isEmpty());
        return {};
    }
    std::string text(out->bytes().begin(), out->bytes().end());
    if (const auto at = text.find("class MyStringTable"); at == 0)
        text.replace(0, 19, "class " + name);
    return text;
}

class JavaExportHostile : public ::testing::Test {
protected:
    // Every `step`-th class goes to javac.
    void keep(const std::string& name, const std::string& text, int index, int step)
    {
        if (!text.empty() && index % step == 0) {
            m_dir.write(name + ".java", text);
            m_files.push_back(name + ".java");
        }
    }
    void compile()
    {
        m_dir.write("FixedDialogLayout.java", fixedDialogLayoutSource().str());
        std::vector<std::string> argv = {"javac", "-Xlint:all", "-Werror",
                                         "-d",    "classes",    "FixedDialogLayout.java"};
        argv.insert(argv.end(), m_files.begin(), m_files.end());
        const auto result = olv::testing::runPeerRaw(argv, m_dir.path().str());
        EXPECT_EQ(result.exitCode, 0) << result.err.substr(0, 4000);
        EXPECT_EQ(result.err.substr(0, 4000), "");
    }

    olv::testing::TempDir m_dir;
    std::vector<std::string> m_files;
};

TEST_F(JavaExportHostile, TruncationsAndRandomChangesGiveCompilableClassesOrErrors)
{
    std::mt19937 random(79);
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string whole = exported(kind, kind.bytes, std::string(kind.name) + "Whole");
        ASSERT_FALSE(whole.empty());
        keep(std::string(kind.name) + "Whole", whole, 0, 1);
        for (std::size_t size = 0; size < kind.bytes.size(); ++size) {
            const std::vector<std::uint8_t> cut(kind.bytes.begin(),
                                                kind.bytes.begin() + static_cast<long>(size));
            const std::string name = std::string(kind.name) + "Cut" + std::to_string(size);
            keep(name, exported(kind, cut, name), static_cast<int>(size), 7);
        }
        for (int round = 0; round < 500; ++round) {
            std::vector<std::uint8_t> bytes = kind.bytes;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
            const std::string name = std::string(kind.name) + "Changed" + std::to_string(round);
            keep(name, exported(kind, bytes, name), round, 25);
        }
    }
    compile();
}

TEST_F(JavaExportHostile, TablesTooLargeForOneClassAreRefusedOrSplit)
{
    // A message table of 9,000 messages: more fields than one constructor can set.
    ResourceBytes b;
    b.u32(1).u32(1).u32(9000).u32(16);
    for (int i = 0; i < 9000; ++i)
        b.u16(8).u16(0).u8('x').u8(0).u8(0).u8(0);
    auto root = make<ObjectVector>("test");
    const std::vector<std::uint8_t> bytes = b.get();
    ParseRES::createResource(root.get(), 11, 0, 1, bytes);
    const Ref<ByteArrayStream> out = newByteArrayStream();
    EXPECT_THROW(writeStringTableJava(root->get(0), out.get()), EFormat);

    // A dialog of 1,001 controls is refused; one of 1,000 compiles.
    DialogDesign d;
    for (int i = 0; i < 1000; ++i)
        d.controls.push_back({kButtonClass, "", "B", std::nullopt, WS_CHILD | WS_VISIBLE, 0, 1, 2, 3, 4, 5});
    auto dialogs = make<ObjectVector>("test");
    const std::vector<std::uint8_t> fits = templateBytes(d);
    d.controls.push_back(d.controls.back());
    const std::vector<std::uint8_t> over = templateBytes(d);
    ParseRES::createResource(dialogs.get(), 5, 0, 1, fits);
    ParseRES::createResource(dialogs.get(), 5, 0, 2, over);
    EXPECT_THROW(exportDialogJava(dynamic_cast<ResourceObject*>(dialogs->get(1)), "Over", out.get()),
                 EFormat);
    const Ref<ByteArrayStream> big = newByteArrayStream();
    exportDialogJava(dynamic_cast<ResourceObject*>(dialogs->get(0)), "Big", big.get());
    m_dir.write("Big.java", std::string(big->bytes().begin(), big->bytes().end()));
    m_files.push_back("Big.java");

    // A string of 65,535 characters beyond ASCII: pieces within a literal's limit.
    ResourceBytes s;
    s.u16(65535);
    for (int i = 0; i < 65535; ++i)
        s.u16(0x4E2D);
    for (int i = 1; i < 16; ++i)
        s.u16(0);
    auto tables = make<ObjectVector>("test");
    const std::vector<std::uint8_t> table = s.get();
    ParseRES::createResource(tables.get(), 6, 0, 1, table);
    const Ref<ByteArrayStream> longText = newByteArrayStream();
    writeStringTableJava(tables->get(0), longText.get());
    m_dir.write("MyStringTable.java", std::string(longText->bytes().begin(), longText->bytes().end()));
    m_files.push_back("MyStringTable.java");
    compile();
}

} // namespace
} // namespace olv::resources
