/*
 * Shows message boxes and the busy cursor through Qt, or lets a hook answer in place of the user.
 * messageBox asks the hook first, refuses to open a box on a platform without a display, and
 * otherwise translates the type to Qt's buttons and icon and the pressed button back to an answer
 * number. installRuntimeHooks leads the runtime's messages into the same path.
 */
#include "platform/ui/MessageBox.h"

#include "platform/os/ProgramResources.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/Font.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace olv::ui {

// One object for the whole process, created on first use. The reference lets callers replace the
// hooks in place, as ScopedModalHooks does.
ModalHooks& modalHooks()
{
    static ModalHooks hooks;
    return hooks;
}

bool isHeadlessPlatform()
{
    const QString name = QGuiApplication::platformName();
    return name == "offscreen" || name == "minimal";
}

int messageBox(const String& text, const String& caption, int type)
{
    if (modalHooks().messageBox)
        return modalHooks().messageBox(text, caption, type);
    if (isHeadlessPlatform())
        throw IllegalStateException("message box \"" + text + "\" shown without a test hook");

    using B = QMessageBox::StandardButton;
    QMessageBox::StandardButtons buttons;
    // The low four bits choose the buttons and the next four the icon: 0x24 is MB_YESNO with
    // MB_ICONQUESTION. An unknown button value gives OK alone.
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        buttons = B::Ok | B::Cancel;
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = B::Abort | B::Retry | B::Ignore;
        break;
    case MB_YESNOCANCEL:
        buttons = B::Yes | B::No | B::Cancel;
        break;
    case MB_YESNO:
        buttons = B::Yes | B::No;
        break;
    case MB_RETRYCANCEL:
        buttons = B::Retry | B::Cancel;
        break;
    default:
        buttons = B::Ok;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & 0xF0) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox box(icon, toQString(caption), toQString(text), buttons, QApplication::activeWindow());
    switch (box.exec()) {
    case B::Ok:
        return IDOK;
    case B::Abort:
        return IDABORT;
    case B::Retry:
        return IDRETRY;
    case B::Ignore:
        return IDIGNORE;
    case B::Yes:
        return IDYES;
    case B::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

void setWaitCursor(bool on)
{
    if (!QGuiApplication::instance())
        return;
    // Qt stacks override cursors, so two calls with true need two with false. A false too many
    // finds no override and does nothing.
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void beep()
{
    if (QApplication::instance())
        QApplication::beep();
}

void installRuntimeHooks()
{
    Throwable::setMessageHook(
        [](const String& text) { messageBox(text, "Olvani Vantrel", MB_OK | MB_ICONERROR); });
    // The module passes the caption first, messageBox takes the text first.
    CodeModule::setMessageBoxHook(
        [](const String& caption, const String& text, int type) { return messageBox(text, caption, type); });
    CodeModule::setWaitCursorHook([](bool waiting) { setWaitCursor(waiting); });
    os::installProgramResources(globalCodeModule());
}

} // namespace olv::ui
