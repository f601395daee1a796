// The two small windows of a debugging run: "Memory" on a debugger of the test's own, and
// "Console" on the jdb driver talking to the fake jdb, whose script checks each byte sent.
#include "build/debugger/tests/DebugWindowSupport.h"
#include "build/debugger/tests/JdbDriverSupport.h"
#include "build/debugger/ui/DebuggerDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gmock/gmock.h>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class MemoryAndConsole : public testing::JdbFixture {
protected:
    MemoryAndConsole()
    {
        ui::testing::app();
        app::registerPlatformClasses();
        app::registerActionProviders();
    }
    ~MemoryAndConsole() override { ui::testing::closeFrames(); }

    ui::ScopedModalHooks hooks;
};

TEST_F(MemoryAndConsole, TheMemoryWindowReadsFromAHexadecimalAddress)
{
    auto fake = make<testing::FakeDebugger>();
    fake->flags = 0x08;
    ObjectDebugger::getGlobal()->setDebugger(fake.get());
    auto memory = make<Dlg_Memory>();
    EXPECT_THAT(fake->takeCalls(), ::testing::ElementsAre("readMemory 0"));
    memory->setText(Dlg_Memory::ITEM_ADDRESS, "400000");
    memory->addressEntered();
    EXPECT_EQ(memory->getAddress(), 4194304u);
    EXPECT_THAT(fake->takeCalls(), ::testing::ElementsAre("readMemory 4194304"));
    ASSERT_EQ(memory->getViewer()->getBytes().size(), 4096u);
    EXPECT_EQ(memory->getViewer()->getBytes()[1], 1);
    EXPECT_EQ(memory->getText(Dlg_Memory::ITEM_MESSAGE), "");

    // What is not an address in range says so and keeps the view.
    for (const char* text : {"xyz", "", "-1", "0x10", "100000000", "FFFFF001", "12 34"}) {
        memory->setText(Dlg_Memory::ITEM_ADDRESS, text);
        memory->addressEntered();
        EXPECT_EQ(memory->getText(Dlg_Memory::ITEM_MESSAGE), "Not a hexadecimal address") << text;
        EXPECT_EQ(memory->getAddress(), 4194304u) << text;
    }
    EXPECT_THAT(fake->takeCalls(), ::testing::IsEmpty());
    memory->setText(Dlg_Memory::ITEM_ADDRESS, " fffff000 ");
    memory->addressEntered();
    EXPECT_EQ(memory->getAddress(), 0xFFFFF000u) << "the last full view of the range";
    EXPECT_EQ(memory->getText(Dlg_Memory::ITEM_MESSAGE), "");

    // A debugger that reads nothing leaves the bytes as they were.
    ObjectDebugger::getGlobal()->clearDebugger(fake.get());
    memory->setText(Dlg_Memory::ITEM_ADDRESS, "10");
    memory->addressEntered();
    EXPECT_EQ(memory->getViewer()->getBytes()[1], 1);
}

TEST_F(MemoryAndConsole, TheConsoleSendsLinesWithCrLfAndBecomesReadOnlyWhenJdbIsGone)
{
    installDebuggerConsole();
    useFakeJdb(
        "out Initializing jdb ...\\n> \nexpect run\nout > \\n\n"
        "out Breakpoint hit: \"thread=main\", A.main(), line=1 bci=0\\n1 class A {}\\n\\nmain[1] \n"
        "expectcrlf print a\nout  a = 7\\nmain[1] \nexpect where\nout   [1] A.main (A.java:1)\\nmain[1] \n"
        "expectcrlf locals\nout No local variables\\nmain[1] \nsleep 200\nexit 0\n");
    ASSERT_TRUE(startOn(add("A.java", "class A {}\n")));
    ASSERT_TRUE(listener->waitFor(listener->started, 1));
    debugger->showConsole();
    debugger->showConsole();
    std::vector<QWidget*> consoles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Console")
            consoles.push_back(w);
    EXPECT_EQ(consoles.size(), 1u) << "a console that is shown is not opened again";
    auto own = make<Dlg_ConsoleApp>();
    own->setDebugger(debugger.get());
    ASSERT_TRUE(waitSuspended(1));

    // An empty line sends nothing (the fake would stop at it); the others go with CR LF.
    own->processAction(Dlg_ConsoleApp::kActionSend);
    own->setText(Dlg_ConsoleApp::ITEM_COMMAND, "print a");
    own->processAction(5);
    EXPECT_EQ(own->getText(Dlg_ConsoleApp::ITEM_COMMAND), "print a") << "only action 10 sends";
    own->processAction(Dlg_ConsoleApp::kActionSend);
    EXPECT_EQ(own->getText(Dlg_ConsoleApp::ITEM_COMMAND), "");
    EXPECT_THAT(lines(), Contains(HasSubstr("a = 7"))) << "the reply is read before the send returns";
    // The window's next request gets its own reply, not the console's.
    const Ref<ObjectGroup> stack = debugger->getCallStack();
    ASSERT_TRUE(stack);
    ASSERT_EQ(stack->size(), 1);
    EXPECT_EQ(dynamic_cast<CallStackItem*>(stack->get(0))->m_strMethodName, "main");
    own->setText(Dlg_ConsoleApp::ITEM_COMMAND, "locals");
    own->processAction(Dlg_ConsoleApp::kActionSend);
    ASSERT_TRUE(waitEnded());
    EXPECT_THAT(lines(), Contains(HasSubstr("No local variables")));
    EXPECT_THAT(lines(), ::testing::Not(Contains(HasSubstr("fake jdb: expected"))));

    // jdb is gone: the next line cannot go, and the window only shows the log from now on.
    EXPECT_FALSE(own->isReadOnly());
    own->setText(Dlg_ConsoleApp::ITEM_COMMAND, "cont");
    own->processAction(Dlg_ConsoleApp::kActionSend);
    EXPECT_TRUE(own->isReadOnly());
    auto* field = qobject_cast<QLineEdit*>(own->getContainer()->getItemWidget(Dlg_ConsoleApp::ITEM_COMMAND));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_FALSE(own->getContainer()->getItemWidget(Dlg_ConsoleApp::ITEM_SEND)->isEnabled());
    EXPECT_EQ(own->getText(Dlg_ConsoleApp::ITEM_COMMAND), "");
    for (QWidget* w : consoles)
        w->close();
}

} // namespace
} // namespace olv::build
