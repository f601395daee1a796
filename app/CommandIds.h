// The command ids the main window sends as decimal text from its menus, toolbar and
// accelerators, and the ones the application handles itself.
#pragma once

namespace olv::app {

enum CommandId : int {
    ID_NEW_WORKSPACE = 57600,
    ID_OPEN_WORKSPACE = 57601,
    ID_CLOSE_FILE = 57602,
    ID_SAVE_WORKSPACE = 57603,
    ID_SAVE_WORKSPACE_AS = 57604,
    ID_PRINT_SETUP = 57606,
    ID_PRINT = 57607,
    ID_PRINT_PREVIEW = 57609,
    ID_SAVE_ALL = 57613,
    ID_RECENT_WORKSPACE = 57616,
    ID_COPY = 57634,
    ID_CUT = 57635,
    ID_FIND_IN_FILES = 57636,
    ID_PASTE = 57637,
    ID_REPLACE = 57641,
    ID_UNDO = 57643,
    ID_REDO = 57644,
    ID_ABOUT = 57664,
    ID_EXIT = 57665,
    ID_HELP = 57670,
    ID_SAVE = 57856,
    ID_FIND = 57858,
    ID_NEXT_PANE = 58128,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_CHECK_UPDATES = 2203,
    ID_WEB_SITE = 2205,
    ID_CLOSE_ALL = 2206,
    // Ends the find in files that is on (the toolbar's "Stop", Esc).
    ID_STOP_FIND = 2207,
};

} // namespace olv::app
