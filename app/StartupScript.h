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
//   tab Archives         show the workspace pane's tab of that caption
//   file /tmp/w.src      the answer of the next file dialog; "file" alone cancels it
//   folder /tmp/w        the answer of the next folder dialog; "folder" alone cancels it
//   yes, no, ok, cancel  the answer of the next message box
//   pause                wait for a line on standard input (a screenshot is taken meanwhile)
// Answers wait in order of their kind until a dialog asks for one. "57665" alone is the
// script that shows the window and exits.
#pragma once

#include "platform/runtime/String.h"

#include <string_view>
#include <vector>

namespace olv::app {

struct StartupStep {
    enum class Kind { Command, Select, Tab, FileAnswer, FolderAnswer, MessageAnswer, Pause };
    enum class Button { Ok, Cancel, Yes, No };
    Kind kind = Kind::Command;
    // The step as written, for the report.
    String text;
    // Command: the id.
    int command = 0;
    // MessageAnswer: the button pressed.
    Button button = Button::Ok;
    // FileAnswer, FolderAnswer: the name, empty for Cancel. Tab: the caption.
    String name;
    // Select: the captions from a top item down.
    std::vector<String> path;
};

// The steps of a script. Throws IllegalArgumentException naming the step (counted from 1)
// and what is wrong with it; a script without a step is wrong too.
std::vector<StartupStep> parseStartupScript(std::string_view script);

} // namespace olv::app
