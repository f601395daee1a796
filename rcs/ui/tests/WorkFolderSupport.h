// A work folder "w" with its RCS/ folder in the archive server's folder, opened as a folder of
// a bound workspace, and the archive commands run on its links with their dialogs filled in.
#pragma once

#include "rcs/WorkFileCommands.h"
#include "rcs/tests/RcsPeerSupport.h"
#include "rcs/ui/tests/ProjectUiSupport.h"

#include "platform/ui/MessageBox.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace olv::rcs::testing {

using Fill = std::function<void(ui::DialogLayout&)>;

// Each test gets the archive folder with w/RCS and a workspace root bound to the server under the
// system user's name. Tests prepare files with gnu and write, fetch a link with open, pass it to
// run, then check the files, boxes and questions.
class WorkFolderFixture : public ::testing::Test, public ProjectFixture {
protected:
    void SetUp() override
    {
        startUi();
        forgetSkippedDialogs();
        // The peer commands take the login name from LOGNAME or USER, so they act as the same user
        // that setServer gets below; TZ fixes their times to UTC.
        m_env = {{"LOGNAME", systemUserName().str()}, {"USER", systemUserName().str()}, {"TZ", "UTC"}};
        archives().mkdir("w/RCS");
        m_root = boundRoot();
        m_root->setServer(server(), systemUserName(), String());
    }

    std::string w() { return archives().path("w").str(); }
    std::string path(const std::string& name) { return w() + "/" + name; }
    std::string gnu(const std::vector<std::string>& argv)
    {
        return olv::testing::runPeer(argv, w(), m_env).out;
    }
    // A working file may be read-only, so its mode is opened up before the write; on a new file
    // that first chmod fails and is ignored. The second sets 0644 whatever mode the write left.
    void write(const std::string& name, const std::string& text)
    {
        ::chmod(path(name).c_str(), 0644);
        archives().writeArchive(String("w/" + name), text);
        ::chmod(path(name).c_str(), 0644);
    }
    std::string read(const std::string& name) { return fileText(String(path(name))); }
    // Tests the owner's write bit instead of trying access, so the answer is the same for root. A
    // missing file counts as not writable.
    bool writable(const std::string& name)
    {
        struct stat st {};
        return ::stat(path(name).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
    }
    SourceFile* open(const std::string& name)
    {
        // The folder is opened and scanned on the first call only; a file the scan did not list is
        // reached through getOrCreateDataFile below.
        if (!m_folder) {
            m_folder = folder(m_root.get(), String(w()));
            m_folder->scanDisk(false, false);
        }
        auto* found = dynamic_cast<SourceFile*>(m_folder->findDataFileExactly(String(name)));
        return found ? found : dynamic_cast<SourceFile*>(m_folder->getOrCreateDataFile(String(name)).get());
    }
    // Runs the command with the dialogs filled by `fill` and then confirmed; the question
    // answers `answer` (its button: 0 Yes, 1 No, 2 Yes All, 3 No All).
    void run(Object* object, int id, const Fill& fill = nullptr, int answer = 1)
    {
        // The hooks last for this call only, so their lambdas may capture the parameters by
        // reference.
        ui::ScopedModalHooks hooks;
        hooks->dialog = [&](ui::DialogLayout& dialog) {
            if (dynamic_cast<DlgMultiYesNo*>(&dialog)) {
                ++questions;
                dialog.pressButton(answer);
                return;
            }
            // The same fill is applied to each dialog the command opens, apart from the questions
            // answered above.
            if (fill)
                fill(dialog);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        hooks->messageBox = [this](const String& text, const String&, int) {
            boxes.push_back(text.str());
            return ui::IDOK;
        };
        m_actions.run(object, id, m_root.get());
    }
    static Fill checkIn(const std::string& comment, const std::string& label = "",
                        const std::string& version = "", bool keep = false, bool remove = false)
    {
        // Captures copies, because the filler runs later, inside run, when the parameters are
        // gone.
        return [=](ui::DialogLayout& d) {
            d.setText(10, String(comment));
            d.setText(8, String(label));
            d.setText(6, String(version));
            d.setBoolean(3, keep);
            d.setBoolean(4, remove);
        };
    }
    static Fill revision(const std::string& rev, int replace = 0, bool second = false)
    {
        return [=](ui::DialogLayout& d) {
            d.setText(GetOptionFields::ITEM_VERSION, String(rev));
            d.setSel(GetOptionFields::ITEM_REPLACE, replace);
            d.setBoolean(GetOptionFields::ITEM_SECOND, second);
        };
    }
    static Fill localCopy(const char* choice)
    {
        // Only the pointer is captured, so the text must outlive the run; a string literal does.
        return [=](ui::DialogLayout& d) {
            d.setText(DlgUndoCheckOut::ITEM_LOCAL_COPY, choice);
        };
    }

    olv::testing::PeerEnv m_env;
    Ref<RootProject> m_root;
    Project* m_folder = nullptr;
    ProjectActions m_actions{true};
    // Texts of the message boxes, added up over all runs of a test, as is the count of questions.
    std::vector<std::string> boxes;
    int questions = 0;
};

} // namespace olv::rcs::testing
