// The two small windows of a debugging run: "Memory", 4096 bytes of the debuggee's memory from a
// hexadecimal address in the binary viewer, and "Console", the debugger's log with a line that
// is sent to the debugger's input.
#pragma once

#include "build/debugger/DebuggerImpl.h"

#include "platform/ui/BinaryFileViewer.h"
#include "platform/ui/DialogLayout.h"

namespace olv::build {

class Dlg_Memory : public Extends<Dlg_Memory, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_Memory";
    static constexpr int kBytes = 4096;
    static constexpr int ITEM_ADDRESS = 1, ITEM_VIEWER = 2, ITEM_MESSAGE = 3;

    Dlg_Memory();
    ~Dlg_Memory() override;

    // The bytes from the address, read by the running debugger (left as they were without one).
    void loadMemory(std::uint32_t address, int size);
    // Enter in the address field: the field's hexadecimal address, or "Not a hexadecimal address"
    // beside it with the view kept.
    void addressEntered();
    void layout() override;
    ui::BinaryFileViewer* getViewer() const { return m_viewer.get(); }
    std::uint32_t getAddress() const { return m_address; }

private:
    Ref<ui::BinaryFileViewer> m_viewer;
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_address = 0;
};

class Dlg_ConsoleApp : public Extends<Dlg_ConsoleApp, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_ConsoleApp";
    static constexpr int ITEM_COMMAND = 1, ITEM_SEND = 2, ITEM_LOG = 3, kActionSend = 10;

    Dlg_ConsoleApp();
    ~Dlg_ConsoleApp() override;

    // The debugger whose input the lines go to (under its lock) and whose log is shown.
    void setDebugger(DebuggerImpl* debugger);
    // Send (10) or Enter: a non-empty line goes out with CR LF and the field is cleared; a write
    // that fails leaves the window read-only.
    void processAction(int action) override;
    void layout() override;
    bool isReadOnly() const { return !m_input; }

private:
    Ref<DebuggerImpl> m_debugger;
    Ref<OutputStream> m_input;
    Ref<Object> m_logView;
};

// The debuggers' showConsole opens a Dlg_ConsoleApp from now on.
void installDebuggerConsole();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Dlg_Memory>;
extern template class olv::ClassRecord<olv::build::Dlg_ConsoleApp>;
