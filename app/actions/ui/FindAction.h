// FindAction: find in files, the options run behind command 57636 ("Find In Files...", Ctrl+F,
// a folder's "Find..."). It asks the text in the find dialog, then on an action thread lists
// every occurrence under the run's timed log item as a file location, and ends with the
// count. A folder's files are searched by a pool of workers; their hits reach the log in the
// walk's order, so the log reads the same on every run. One instance serves the process.
#pragma once

#include "app/actions/ui/ActionOptions.h"

#include <atomic>
#include <functional>

namespace olv::app {

class FileFinder;
struct FileFindResult;

class FindAction : public Extends<FindAction, ActionOptions> {
public:
    static constexpr const char* s_className = "FindAction";
    // A run lasting longer than this shows its progress.
    static constexpr int kProgressDelayMs = 500;
    // Occurrences a run lists in the log; the ones past them are counted (as grep -m stops
    // listing), so a common word in a big tree keeps the log's memory bounded.
    static constexpr int kListedHits = 10000;

    FindAction();
    ~FindAction() override;

    // The process-wide instance.
    static FindAction* getGlobal();

    bool showOptionsDialog() override;
    void getDescription(String& out, Object* object) override;
    int processObject(ActionContext& context) override;
    void reportResult(ActionContext& context) override;
    int acceptsObject(ActionContext& context) override;
    // Disabled while a run is on: one run at a time.
    int canHandle(ActionContext& context) override;
    // A second run while one is on does nothing.
    Ref<Object> run(ActionContext& context) override;
    void walkFolder(workspace::FileSet& folder, ActionContext& context) override;

    bool isRunning() const { return m_running.load(); }
    // Workers of a folder run; 0 (the default) is one per hardware thread.
    void setWorkerCount(unsigned count) { m_workers = count; }
    // Files tokenized by the last run (those whose bytes held the key, with whole words on).
    int getFilesTokenized() const { return m_tokenized.load(); }
    // How many occurrences a run lists (kListedHits unless changed).
    void setListedHits(int count) { m_listLimit = count; }

    // Told "Searching <folder>: <done> of <found>" while a run that has lasted more than half a
    // second goes on, and an empty text at its end; called on the run's thread.
    using ProgressListener = std::function<void(const String& text)>;
    static void setProgressListener(ProgressListener listener);

    String searchText;
    // The first search option: hits are tokens equal to the key, not any place its bytes stand.
    std::uint8_t wholeWord = 1;
    // The second search option: case counts.
    std::uint8_t matchCase = 1;
    // Occurrences found since the dialog was last confirmed.
    std::atomic<int> hitCount{0};

private:
    FileFinder makeFinder() const;
    // Adds the file's hits (or the reason it could not be read) to the context's log.
    void logResult(const String& path, const FileFindResult& result, ActionContext& context);
    // How many hits of the next file searched may still be listed.
    std::size_t hitsToKeep() const;
    void searchOnPool(const String& folder, const String& shownName, ActionContext& context);

    std::atomic<bool> m_running{false};
    // The dialog of the run being started was confirmed.
    bool m_confirmed = false;
    std::atomic<int> m_tokenized{0};
    unsigned m_workers = 0;
    int m_listLimit = kListedHits;
    // Occurrences of the run listed in the log, and those counted past them.
    std::atomic<int> m_listed{0};
    long long m_unlisted = 0;
};

// Enters the process-wide FindAction under the alias "57636".
void registerFindAction(ObjectActions* actions);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::FindAction>;
