/*
 * Gives a loaded module its id, the executable's name and folder, its resources and strings, and
 * its message box, wait cursor and trace output. The three output services share one process-wide
 * record of hooks, while each module keeps its own resource provider. A call copies the hook or
 * provider under a mutex and runs it after the mutex is released, so that a callback may call back
 * into this class without deadlock.
 */
#include "CodeModule.h"

#include "ByteCursor.h"
#include "ModuleRegistry.h"
#include "UnicodeString.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace olv {

namespace {

struct Hooks {
    // Guards the three hooks and the depth below, for all modules together.
    std::mutex mutex;
    CodeModule::MessageBoxHook messageBox;
    CodeModule::WaitCursorHook waitCursor;
    CodeModule::TraceHook trace;
    // How many setWaitCursor(true) calls are still open; it counts even while no hook is
    // installed.
    int waitDepth = 0;
};

// Built on the first call, so it can be used at any point of static initialisation.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

std::mutex& resourceMutex()
{
    static std::mutex m;
    return m;
}

String executablePath()
{
    char buf[4096];
    // readlink does not terminate the text, so the length it returns bounds the string; a failure
    // gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? String(buf, static_cast<std::size_t>(n)) : String();
}

// A string-table block holds 16 entries, each a 16-bit length and that many UTF-16 units.
// Entries that run past the block are treated as absent.
String stringTableEntry(const std::vector<std::uint8_t>& block, int index)
{
    ByteCursor c(block);
    // Entries vary in length, so the ones before `index` must be read through to reach it; an
    // empty entry takes up just its two length bytes.
    for (int i = 0; i <= index; ++i) {
        if (c.remaining() < 2)
            return String();
        const std::size_t len = c.readU16();
        if (c.remaining() / 2 < len)
            return String();
        const auto units = c.readBytes(2 * len);
        if (i == index)
            return UnicodeString::fromLittleEndian(units.data(), static_cast<int>(len)).toUtf8();
    }
    return String();
}

} // namespace

CodeModule::CodeModule(String name) : m_name(std::move(name)) {}

// Not inlined: its return address must lie in the caller's module.
[[gnu::noinline]] void CodeModule::init(std::intptr_t handle)
{
    static std::atomic<std::intptr_t> next{1};
    if (handle == 0)
        handle = moduleLoadAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
    // When no load address is found either, the module gets a small number from a counter shared
    // by all modules, so the id is not left at 0.
    m_id = handle != 0 ? handle : next.fetch_add(1);
}

void CodeModule::exit()
{
    globalModuleRegistry().unregisterModule(*this);
}

String CodeModule::getFilename() const
{
    const String path = executablePath();
    return path.substring(path.lastIndexOf('/') + 1);
}

String CodeModule::getFullPath() const
{
    // For "/usr/bin/olvani" the last slash is at 8, which gives "/usr/bin". For a program directly
    // in the root the cut would be empty, hence the "/" below.
    const String path = executablePath();
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return String();
    return slash == 0 ? String("/") : path.substring(0, slash);
}

void CodeModule::setResourceProvider(ResourceProvider provider)
{
    std::lock_guard lock(resourceMutex());
    m_resources = std::move(provider);
}

SharedBytes CodeModule::findResource(int type, int id, int language) const
{
    ResourceProvider provider;
    {
        std::lock_guard lock(resourceMutex());
        provider = m_resources;
    }
    return provider ? provider(type, id, language) : nullptr;
}

String CodeModule::loadString(int id) const
{
    if (id < 0 || id > 0xFFFF)
        return String();
    // Blocks are numbered from 1 with 16 strings each: id 35 lies in block (35 >> 4) + 1 = 3, at
    // index 35 & 15 = 3.
    const SharedBytes block = findResource(kResourceString, (id >> 4) + 1, 0);
    return block ? stringTableEntry(*block, id & 15) : String();
}

int CodeModule::messageBox(const String& text, int type) const
{
    MessageBoxHook hook;
    {
        std::lock_guard lock(hooks().mutex);
        hook = hooks().messageBox;
    }
    if (hook)
        return hook(m_name, text, type);
    std::fprintf(stderr, "%s: %s\n", m_name.c_str(), text.c_str());
    // The low four bits select the buttons and higher bits are ignored: 0x24 counts as kMbYesNo
    // and answers No.
    switch (type & 0xF) {
    case kMbOk:
        return kIdOk;
    case kMbYesNo:
        return kIdNo;
    default:
        return kIdCancel;
    }
}

void CodeModule::setWaitCursor(bool waiting)
{
    WaitCursorHook hook;
    bool changed = false;
    {
        std::lock_guard lock(hooks().mutex);
        int& depth = hooks().waitDepth;
        // The hook hears just the outermost pair: for true, true, false, false the depth goes 1,
        // 2, 1, 0 and the hook is called at the first and the last. A false at depth 0 changes
        // nothing.
        if (waiting)
            changed = depth++ == 0;
        else if (depth > 0)
            changed = --depth == 0;
        hook = hooks().waitCursor;
    }
    if (changed && hook)
        hook(waiting);
}

void CodeModule::trace(const String& text) const
{
    TraceHook hook;
    {
        std::lock_guard lock(hooks().mutex);
        hook = hooks().trace;
    }
    if (hook)
        hook(text);
    else
        std::fputs(text.c_str(), stderr);
}

void CodeModule::trace(int value) const
{
    trace(String::valueOf(value));
}

// Hands back the previous hook so that the caller can reinstate it later; an empty hook brings
// back the answers given without one.
CodeModule::MessageBoxHook CodeModule::setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(hooks().mutex);
    return std::exchange(hooks().messageBox, std::move(hook));
}

CodeModule::WaitCursorHook CodeModule::setWaitCursorHook(WaitCursorHook hook)
{
    std::lock_guard lock(hooks().mutex);
    return std::exchange(hooks().waitCursor, std::move(hook));
}

CodeModule::TraceHook CodeModule::setTraceHook(TraceHook hook)
{
    std::lock_guard lock(hooks().mutex);
    return std::exchange(hooks().trace, std::move(hook));
}

CodeModule& globalCodeModule()
{
    static CodeModule module("Olvani Vantrel");
    return module;
}

} // namespace olv
