// What the archive commands' tests share: the classes, a disk folder "f" with notes.txt
// listed as a workspace root, and a save dialog that records what it proposes and answers
// `chosen`.
#pragma once

#include "archives/ArchivesClasses.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "testing/TempDir.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::archives::testing {

class SaveDialogTest : public ::testing::Test {
protected:
    // A derived SetUp writes any further files of "f" before calling this, which lists it.
    void SetUp() override
    {
        ui::testing::app();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
        dir.write("f/notes.txt", "notes");
        root = make<workspace::RootFileSet>(dir.path("f"), make<workspace::DirFileSetType>());
        root->loadChildren();
        hooks->fileDialog = [this](ui::FileDialog& d) {
            proposed = d.getFile();
            EXPECT_EQ(d.getMode(), ui::FileDialog::SAVE);
            return chosen;
        };
    }

    olv::testing::TempDir dir;
    Ref<workspace::RootFileSet> root;
    ui::ScopedModalHooks hooks;
    String proposed, chosen;
};

} // namespace olv::archives::testing
