/*
 * Builds two form dialogs for a debugging run, one showing a block of the debuggee's memory and
 * one passing typed lines to the debugger. The memory dialog asks the global ObjectDebugger for
 * the debugger at each load, while the console holds the debugger given to setDebugger together
 * with its input stream. Both treat Enter in their text field as the command to act. Items are
 * addressed by the ITEM_ numbers, which follow the order the constructors add them in, with the
 * leading label as item 0, so the two must change together.
 */
#include "build/debugger/ui/DebuggerDialogs.h"

#include "build/debugger/DebuggerModel.h"

#include "app/actions/ui/LogViewer.h"

#include "platform/ui/Font.h"

#include <QLineEdit>

#include <charconv>

namespace olv::build {

namespace {

const ui::Font& courier()
{
    static const ui::Font font("Courier New", ui::Font::PLAIN, 10);
    return font;
}

// Null when the item's widget is not a QLineEdit, so callers test the result before using it.
QLineEdit* lineEditOf(ui::DialogLayout& dialog, int item)
{
    return qobject_cast<QLineEdit*>(dialog.getContainer()->getItemWidget(item));
}

} // namespace

Dlg_Memory::Dlg_Memory() : m_viewer(make<ui::BinaryFileViewer>())
{
    setTitle("Memory");
    ui::JFormContainer* form = getContainer();
    form->addLabel("Address:");
    form->addTextField(12);
    m_viewer->setDisplaySetting(4);
    m_viewer->setFont(courier());
    form->addComponent(m_viewer.get());
    form->addLabel("");
    form->setFocusItem(ITEM_ADDRESS);
    if (QLineEdit* field = lineEditOf(*this, ITEM_ADDRESS)) {
        field->setFont(courier().toQFont());
        // The field is also the connection's context object, so Qt drops the handler and its
        // captured this when the field is destroyed.
        QObject::connect(field, &QLineEdit::returnPressed, field, [this] { addressEntered(); });
    }
    loadMemory(0, kBytes);
}

Dlg_Memory::~Dlg_Memory() = default;

void Dlg_Memory::loadMemory(std::uint32_t address, int size)
{
    // Resizing fills new room with zeros, so a first load without a debugger shows zeros.
    m_bytes.resize(static_cast<std::size_t>(std::max(size, 0)));
    if (const Ref<IDebugger> debugger = ObjectDebugger::getGlobal()->getDebugger())
        debugger->readMemory(address, size, m_bytes.data());
    m_address = address;
    m_viewer->setBytes(m_bytes);
}

void Dlg_Memory::addressEntered()
{
    const std::string text = getText(ITEM_ADDRESS).trim().str();
    std::uint32_t address = 0;
    // Base 16 parsing takes no "0x" prefix: "1000" gives 4096, while "0x1000" stops at the x and
    // is refused below because end is not the end of the text. More than 32 bits sets error. The
    // highest address accepted is FFFFF000.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), address, 16);
    // The whole view must lie in the 32-bit address range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        address > UINT32_MAX - (kBytes - 1)) {
        setText(ITEM_MESSAGE, "Not a hexadecimal address");
        return;
    }
    setText(ITEM_MESSAGE, "");
    loadMemory(address, kBytes);
}

void Dlg_Memory::layout()
{
    ui::JFormContainer* form = getContainer();
    form->setDefaultBounds(0);
    form->alignRight(ITEM_ADDRESS, 0, 4);
    form->alignRight(ITEM_MESSAGE, ITEM_ADDRESS, 8);
    form->setItemSize(ITEM_MESSAGE, 120, 10);
    form->alignBelow(ITEM_VIEWER, 0, 8);
    form->setItemSize(ITEM_VIEWER, 330, 200);
    form->moveItem(0, 2, 2);
}

Dlg_ConsoleApp::Dlg_ConsoleApp()
{
    setTitle("Console");
    ui::JFormContainer* form = getContainer();
    form->addLabel("Command:");
    form->addTextField(64);
    form->addButton("Send", true, kActionSend);
    m_logView = ui::createComponent("LogViewer");
    if (const Ref<ui::Component> log = ui::componentOf(m_logView.get())) {
        log->setFont(courier());
        form->addComponent(log.get(), true);
    }
    form->setFocusItem(ITEM_COMMAND);
    if (QLineEdit* field = lineEditOf(*this, ITEM_COMMAND)) {
        field->setFont(courier().toQFont());
        QObject::connect(field, &QLineEdit::returnPressed, field, [this] { processAction(kActionSend); });
    }
}

Dlg_ConsoleApp::~Dlg_ConsoleApp() = default;

void Dlg_ConsoleApp::setDebugger(DebuggerImpl* debugger)
{
    m_debugger = debugger;
    m_input = debugger && debugger->getProcess() ? debugger->getProcess()->getOutputStream() : nullptr;
    if (!debugger)
        return;
    if (auto* viewer = findInterface<app::ILogViewer>(m_logView.get()))
        viewer->setLog(debugger->getLog().getLog(), debugger->getLog().getParent());
}

void Dlg_ConsoleApp::processAction(int action)
{
    const String text = getText(ITEM_COMMAND);
    // m_input is set only from a non-null debugger, so this test also covers the use of m_debugger
    // below.
    if (action != kActionSend || text.isEmpty() || !m_input)
        return;
    if (!m_debugger->writeInput(text + "\r\n")) {
        setEnabled(ITEM_COMMAND, false);
        setEnabled(ITEM_SEND, false);
        // Dropping the stream makes later calls return early and isReadOnly answer true.
        m_input = nullptr;
    }
    setText(ITEM_COMMAND, "");
}

void Dlg_ConsoleApp::layout()
{
    ui::JFormContainer* form = getContainer();
    form->setDefaultBounds(0);
    form->alignBelow(ITEM_COMMAND, 0, 1);
    form->alignRight(ITEM_SEND, ITEM_COMMAND, 8);
    form->alignBelow(ITEM_LOG, ITEM_COMMAND, 16);
    const ui::Rectangle log = form->getItemBounds(ITEM_LOG);
    const ui::Rectangle send = form->getItemBounds(ITEM_SEND);
    // The log runs from its own left edge to Send's right edge: with log.x 2, send.x 300 and a
    // width of 40 it becomes 338 wide. Both bounds must be read after the items are aligned.
    form->setItemSize(ITEM_LOG, send.x + send.width - log.x, 320);
}

void installDebuggerConsole()
{
    DebuggerImpl::setConsoleFactory([](DebuggerImpl& debugger, Object* shown) -> Ref<Object> {
        // A console that is still shown is handed back as it is; a closed one, or none, leads to a
        // new dialog.
        if (auto* open = dynamic_cast<Dlg_ConsoleApp*>(shown); open && open->isShown())
            return Ref<Object>(open);
        auto console = make<Dlg_ConsoleApp>();
        console->setDebugger(&debugger);
        console->doBrowse();
        return console;
    });
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::Dlg_Memory>;
template class olv::ClassRecord<olv::build::Dlg_ConsoleApp>;
