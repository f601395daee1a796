// Test automation: runs a start-up script (app/StartupScript.h) on the main window once it
// is shown, and reports on standard output what a test checks after each step. Dialogs are
// answered through the window library's modal hooks, never shown.
//
// Report lines, each starting "olvani: ":
//   main window shown             once, before the first step
//   step 3: select $/ > a.c       a command, select, tab, pane, popup, type or pause step, when its
//                                 effects have settled:
//   selected SourceFile /w/a.c      the class and full path of the workspace tree's selection
//   view TextFileEditor ...         the classes of the components in the browser's right pane
//   tabs View | Objects | Binary    the captions of its tabs when it has tabs,
//   tab Objects                     and the one selected
//   modified SourceFile /w/a.c      the files with unsaved edits, when there are any
//   log Opened /w.src               each line the project log got since the last report
//   paused :99                    a pause step waits for a line on standard input; the
//                                 display's name is given for a screenshot
//   message <text> -> yes         a message box and the answer it got
//   preview Options: 12 controls  a dialog step's preview window, shown with its title
//   unanswered file dialog        a dialog (or popup menu) the script gave no answer for, cancelled
//   step 3 failed: <why>          the program then quits with exit code 3
// A step that ends the message loop (57665 "E&xit") reports nothing.
#pragma once

#include "app/StartupScript.h"

#include <vector>

namespace olv::app {

class HarboApp;

// Starts running the steps once the application's main window is on screen. The steps run
// from the message loop; the caller then runs the application as usual.
void armStartupScript(HarboApp& application, std::vector<StartupStep> steps);

} // namespace olv::app
