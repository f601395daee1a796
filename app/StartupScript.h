// The start-up script of test automation: what the program does, step by step, once its main
// window is shown, read from OLVANI_STARTUP_COMMAND. The script only names commands, tree
// items and dialog answers; nothing in it is run by a shell.
//
// Steps are separated by ';' or line ends; blanks around a step are ignored, empty steps
// skipped. Each step is one of:
//   57604                send the command id as its menu item would
//   select $/ > w > a.c  select the workspace tree's item reached through these item
//                        captions (or names of their objects), from a top item down,
//                        separated by '>'
//   tab Objects          select the tab of that caption in the view beside the tree, with
//                        the focus in it as after a click (a tree there gets its first item
//                        selected when none is); blanks around a caption never count
//   pane Archives        show the workspace pane's tab of that caption (the select steps
//                        after it work in that tab's tree)
//   popup Tools > Parse  open the popup menu of the selection where the focus is (the tree's
//                        after select, the tab's after tab) and choose the item reached
//                        through these captions, separated by '>'; an item's '&' and its
//                        key after a tab are not part of its caption; a path that ends at a
//                        sub-menu shows the menu open at it, waits as "pause" does, and
//                        chooses nothing
//   type int x = 1       type the text into the control that has the focus, key by key (a
//                        ';' or line end ends the step, so the text holds neither)
//   key Ctrl+End         press the key, named as Qt names key sequences, in the control that
//                        has the focus
//   line 4               put the caret of the text view shown beside the tree at the start of
//                        that line (from 1), with the focus in it
//   frame 2              select that frame (from 1) of the debug window's call stack, as a
//                        click on its row does
//   file /tmp/w.src      the answer of the next file dialog; "file" alone cancels it
//   folder /tmp/w        the answer of the next folder dialog; "folder" alone cancels it
//   yes, no, ok, cancel  the answer of the next message box
//   find size_t          the answer of the next find dialog: the text, then OK (the dialog's
//                        other choices as they stand); "find" alone cancels it
//   form page User, 3=jim, 7=local, pause
//                        the answer of the next form dialog, its items separated by ',':
//                        "N=text" fills control N (a choice by an entry's text, a check box
//                        with 1 or 0), "press N" presses button N, "page X" turns a tabbed
//                        dialog to its page X, "pause"
//                        waits as the step does with the dialog open, "cancel" ends with
//                        Cancel; it ends with OK otherwise
//   dialog 139           show a preview of dialog template 139 of the program's resources
//   dialog 101 /tmp/a.res  ... or of dialog template 101 of a compiled resource file
//   wait Breakpoint hit: 30
//                        wait until a line of the project log contains the text (blanks
//                        around it aside), for at most the seconds of a last word of digits
//                        (60 without one); a wait that runs out fails the script
//   pause                wait for a line on standard input (a screenshot is taken meanwhile)
// Answers wait in order of their kind until a dialog asks for one. "57665" alone is the
// script that shows the window and exits.
#pragma once

#include "platform/runtime/String.h"

#include <string_view>
#include <vector>

namespace olv::app {

struct StartupStep {
    enum class Kind {
        Command,
        Select,
        Tab,
        Pane,
        Popup,
        Type,
        Key,
        FileAnswer,
        FolderAnswer,
        FindAnswer,
        MessageAnswer,
        FormAnswer,
        Pause,
        Dialog,
        Wait,
        Line,
        Frame
    };
    enum class Button { Ok, Cancel, Yes, No };
    Kind kind = Kind::Command;
    // The step as written, for the report.
    String text;
    // Command: the id; Dialog: the template's id; Wait: the seconds; Line: the line; Frame:
    // the frame.
    int command = 0;
    // MessageAnswer: the button pressed.
    Button button = Button::Ok;
    // FileAnswer, FolderAnswer: the name, empty for Cancel. FindAnswer: the text, empty for Cancel.
    // Tab, Pane: the caption. Type, Wait: the text. Key: the key's name.
    // Dialog: the resource file, empty for the program's own resources.
    String name;
    // Select: the captions from a top item down. Popup: from the menu down to the item.
    // FormAnswer: the items.
    std::vector<String> path;
};

// The steps of a script. Throws IllegalArgumentException naming the step (counted from 1)
// and what is wrong with it; a script without a step is wrong too.
std::vector<StartupStep> parseStartupScript(std::string_view script);

} // namespace olv::app
