// Message boxes, the wait cursor, and the hooks through which tests answer every modal
// dialog, message box and popup menu, so that no test waits for a user.
#pragma once

#include "platform/runtime/String.h"

#include <functional>
#include <utility>

namespace olv::ui {

class DialogLayout;
struct Menu;
struct FileDialog;

// Buttons and icons of a message box (the type argument), and the answers.
inline constexpr int MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
                     MB_RETRYCANCEL = 5;
inline constexpr int MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                     MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct ModalHooks {
    // Acts on a dialog just shown modally: fills its items, presses its buttons. A dialog
    // still open when the hook returns is cancelled.
    std::function<void(DialogLayout& dialog)> dialog;
    // Answers a message box (IDOK, IDYES, ...) in place of showing it.
    std::function<int(const String& text, const String& caption, int type)> messageBox;
    // The command id chosen from a popup menu, 0 for none, in place of showing it.
    std::function<int(Menu& menu)> popupMenu;
    // The full path chosen in a file dialog, empty for Cancel, in place of showing it.
    std::function<String(FileDialog& dialog)> fileDialog;
    // The folder chosen in a folder dialog that starts at `start`, empty for Cancel.
    std::function<String(const String& start)> dirDialog;
};

// The hooks in force. Without a hook, a modal window on a display-less platform (offscreen,
// minimal) throws IllegalStateException rather than wait for ever.
ModalHooks& modalHooks();
bool isHeadlessPlatform();

// Installs hooks for the life of a scope, restoring the previous ones at its end:
//     ScopedModalHooks hooks;
//     hooks->dialog = [](DialogLayout& d) { d.pressButton(0); };
class ScopedModalHooks {
public:
    ScopedModalHooks() : m_saved(std::exchange(modalHooks(), ModalHooks())) {}
    ~ScopedModalHooks() { modalHooks() = std::move(m_saved); }
    ScopedModalHooks(const ScopedModalHooks&) = delete;
    ScopedModalHooks& operator=(const ScopedModalHooks&) = delete;
    ModalHooks* operator->() { return &modalHooks(); }

private:
    ModalHooks m_saved;
};

// Shows a message box over the active window and answers the button pressed.
int messageBox(const String& text, const String& caption = "Olvani Vantrel", int type = MB_OK);
// Shows or takes away the busy cursor; calls nest.
void setWaitCursor(bool on);
void beep();

// Routes the runtime's error messages (Throwable::showErrorMessage) and the program module's
// message boxes and wait cursor to the window library, and gives the module the program's
// embedded resources.
void installRuntimeHooks();

} // namespace olv::ui
