#include "app/actions/ui/FindAction.h"

#include "app/actions/FindInFiles.h"
#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/ObjectActions.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/model/Events.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace olv::app {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex s_progressLock;
FindAction::ProgressListener s_progress;

void tellProgress(const String& text)
{
    const std::lock_guard lock(s_progressLock);
    if (s_progress)
        s_progress(text);
}

bool isFolderOnDisk(const String& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Files searched by workers while the walk goes on; results are taken in the walk's order.
// At most a window of files past the oldest one not yet taken is in flight, so memory stays
// at the size of those files' results; it is wide enough that a file read slowly from the
// disk does not leave the other workers idle while its result holds up the taker. A wake-up
// costs more than searching a small file, so nobody is woken who is not asleep and the lock is
// taken for runs of files: a folder's files are added at once, a worker takes a few files at a
// time and hands their results in together, the taker is woken only when every result it waits
// for is in, and a full window is drained to half before the walk goes on.
class FindPool {
public:
    // `keep` answers how many hits of a file about to be searched may still be listed.
    FindPool(const FileFinder& finder, const std::atomic<bool>& stop, unsigned workers,
             std::function<std::size_t()> keep)
        : m_finder(finder), m_stop(stop), m_keep(std::move(keep)), m_window(std::max(8u, workers * 64)),
          m_workerCount(workers)
    {
        for (unsigned i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~FindPool()
    {
        {
            const std::lock_guard lock(m_lock);
            m_closed = true;
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    // Files `names[from, to)` of the folder.
    void add(const std::shared_ptr<const WalkedFolder>& folder, const std::vector<String>& names,
             std::size_t from, std::size_t to)
    {
        unsigned idle = 0;
        {
            const std::lock_guard lock(m_lock);
            for (std::size_t i = from; i < to; ++i) {
                m_queue.push_back({m_found++, folder, names[i]});
                m_results.emplace_back();
            }
            idle = m_idle;
        }
        for (std::size_t i = 0; i < std::min<std::size_t>(idle, to - from); ++i)
            m_wake.notify_one();
    }
    // No file comes after the ones added.
    void close()
    {
        {
            const std::lock_guard lock(m_lock);
            m_closed = true;
        }
        m_wake.notify_all();
    }
    bool isFull() const
    {
        const std::lock_guard lock(m_lock);
        return m_found - m_taken >= m_window;
    }
    bool allTaken() const
    {
        const std::lock_guard lock(m_lock);
        return m_closed && m_taken == m_found;
    }
    std::size_t found() const
    {
        const std::lock_guard lock(m_lock);
        return m_found;
    }
    std::size_t done() const
    {
        const std::lock_guard lock(m_lock);
        return m_done;
    }
    // The results ready in the walk's order, each given to `use` outside the lock. With a
    // `wait`, first waits up to that long (unless the run stops) for every result up to the
    // index `through` (or the last added), woken only when all of them are in.
    template <class Use>
    void takeReady(std::size_t through, std::chrono::milliseconds wait, Use&& use)
    {
        std::vector<Result> ready;
        {
            std::unique_lock lock(m_lock);
            if (wait.count() > 0 && m_found > 0 && m_taken <= std::min(through, m_found - 1) &&
                !m_stop.load()) {
                through = std::min(through, m_found - 1);
                m_missing = 0;
                for (std::size_t i = 0; i <= through - m_taken; ++i)
                    m_missing += m_results[i].has_value() ? 0 : 1;
                if (m_missing > 0) {
                    m_awaited = through;
                    m_ready.wait_for(lock, wait, [&] { return m_missing == 0 || m_stop.load(); });
                    m_awaited = kNobody;
                }
            }
            while (!m_results.empty() && m_results.front().has_value()) {
                ready.push_back(std::move(*m_results.front()));
                m_results.pop_front();
                ++m_taken;
            }
        }
        for (Result& r : ready)
            use(r.folder->pathOf(r.name), r.result);
    }
    // Files in flight: added and not yet taken.
    std::size_t inFlight() const
    {
        const std::lock_guard lock(m_lock);
        return m_found - m_taken;
    }
    std::size_t window() const { return m_window; }

private:
    struct Job {
        std::size_t index;
        std::shared_ptr<const WalkedFolder> folder;
        String name;
    };
    struct Result {
        std::shared_ptr<const WalkedFolder> folder;
        String name;
        FileFindResult result;
    };
    // Files a worker takes at once at most: few, so that the oldest result is not held up.
    static constexpr std::size_t kRun = 8;

    void work()
    {
        std::vector<Job> jobs;
        std::vector<FileFindResult> results;
        for (;;) {
            jobs.clear();
            results.clear();
            {
                std::unique_lock lock(m_lock);
                if (m_queue.empty() && !m_quit && !m_closed && !m_stop.load()) {
                    ++m_idle;
                    m_wake.wait(lock,
                                [&] { return m_quit || !m_queue.empty() || m_closed || m_stop.load(); });
                    --m_idle;
                }
                if (m_quit || m_stop.load() || m_queue.empty())
                    return;
                // A share of the queue, so that every worker gets some.
                const std::size_t take = std::clamp<std::size_t>(m_queue.size() / m_workerCount, 1, kRun);
                for (std::size_t i = 0; i < take; ++i) {
                    jobs.push_back(std::move(m_queue.front()));
                    m_queue.pop_front();
                }
            }
            for (const Job& job : jobs)
                results.push_back(m_finder.searchFile(*job.folder, job.name, &m_stop, m_keep()));
            bool complete = false;
            {
                const std::lock_guard lock(m_lock);
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    Job& job = jobs[i];
                    m_results[job.index - m_taken] =
                        Result{std::move(job.folder), std::move(job.name), std::move(results[i])};
                    if (m_awaited != kNobody && job.index <= m_awaited && --m_missing == 0)
                        complete = true;
                }
                m_done += jobs.size();
            }
            if (complete)
                m_ready.notify_one();
        }
    }

    const FileFinder& m_finder;
    const std::atomic<bool>& m_stop;
    const std::function<std::size_t()> m_keep;
    const std::size_t m_window;
    const unsigned m_workerCount;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_ready;
    std::deque<Job> m_queue;
    // From the oldest file not yet taken on, in the walk's order; empty until searched.
    std::deque<std::optional<Result>> m_results;
    std::size_t m_found = 0;
    std::size_t m_done = 0;
    std::size_t m_taken = 0;
    unsigned m_idle = 0;
    // The last result the taker waits for, and how many up to it are not yet in.
    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    std::size_t m_awaited = kNobody;
    std::size_t m_missing = 0;
    bool m_closed = false;
    bool m_quit = false;
    std::vector<std::thread> m_workers;
};

// "Searching <folder>: <done> of <found>", once the run has lasted half a second, at most ten
// times a second.
class ProgressTeller {
public:
    explicit ProgressTeller(String folder) : m_folder(std::move(folder)) {}
    // `counts` gives (done, found), asked only when a line is due.
    template <class Counts>
    void tell(Counts&& counts)
    {
        const auto now = Clock::now();
        if (now - m_start < std::chrono::milliseconds(FindAction::kProgressDelayMs) ||
            (m_told && now - m_last < std::chrono::milliseconds(100)))
            return;
        m_told = true;
        m_last = now;
        const auto [done, found] = counts();
        tellProgress("Searching " + m_folder + ": " + String::valueOf(static_cast<long long>(done)) + " of " +
                     String::valueOf(static_cast<long long>(found)));
    }

private:
    String m_folder;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_last;
    bool m_told = false;
};

} // namespace

FindAction::FindAction()
{
    flags = static_cast<std::uint8_t>((flags & ~PER_ITEM) | TIMED | THREADED);
}

FindAction::~FindAction() = default;

FindAction* FindAction::getGlobal()
{
    static const Ref<FindAction> global = make<FindAction>();
    return global.get();
}

void FindAction::setProgressListener(ProgressListener listener)
{
    const std::lock_guard lock(s_progressLock);
    s_progress = std::move(listener);
}

bool FindAction::showOptionsDialog()
{
    auto dialog = make<ui::DlgFind>(1);
    dialog->setFindText(searchText);
    dialog->setMatchCase(matchCase != 0);
    dialog->setWholeWord(wholeWord != 0);
    dialog->setRecursive((flags & RECURSIVE) != 0);
    if (dialog->doModal() != 1)
        return false;
    searchText = dialog->getFindText();
    matchCase = dialog->getMatchCase() ? 1 : 0;
    wholeWord = dialog->getWholeWord() ? 1 : 0;
    flags = static_cast<std::uint8_t>(dialog->getRecursive() ? flags | RECURSIVE : flags & ~RECURSIVE);
    hitCount = 0;
    m_confirmed = true;
    return true;
}

void FindAction::getDescription(String& out, Object* object)
{
    out = "Searching for '" + searchText + "' in " + (object ? object->toString() : String()) + "...";
}

int FindAction::acceptsObject(ActionContext& context)
{
    return dynamic_cast<workspace::DataFile*>(context.object) ||
                   dynamic_cast<workspace::FileSet*>(context.object)
               ? 1
               : 0;
}

int FindAction::canHandle(ActionContext& context)
{
    if (!acceptsObject(context))
        return 0;
    return isRunning() ? ui::STATE_DISABLED : ui::STATE_ENABLED;
}

Ref<Object> FindAction::run(ActionContext& context)
{
    // A nested run belongs to the run that is on; a new one waits for its end.
    if (context.options == this || ActionThread::onActionThread())
        return ActionOptions::run(context);
    if (m_running.exchange(true)) {
        context.setHandled();
        return nullptr;
    }
    m_tokenized = 0;
    m_listed = 0;
    m_unlisted = 0;
    m_confirmed = false;
    try {
        ActionOptions::run(context);
    } catch (...) {
        m_running = false;
        throw;
    }
    // Cancelled: no run ends to clear the flag.
    if (!m_confirmed)
        m_running = false;
    else
        tellProgress(String());
    return nullptr;
}

FileFinder FindAction::makeFinder() const
{
    return FileFinder(searchText, matchCase != 0, wholeWord != 0,
                      registeredTokenizers(globalActionRegistry()));
}

void FindAction::logResult(const String& path, const FileFindResult& result, ActionContext& context)
{
    if (result.tokenized)
        ++m_tokenized;
    if (!context.logWriter)
        return;
    if (!result.error.isEmpty()) {
        context.logWriter->addText(result.error);
        return;
    }
    for (const FindHit& hit : result.hits) {
        if (m_listed.load() < m_listLimit) {
            context.logWriter->add(make<FileLocationLogItem>(path, hit.line, hit.column, hit.text).get());
            ++m_listed;
        } else {
            ++m_unlisted;
        }
        ++hitCount;
    }
    m_unlisted += result.more;
    hitCount += static_cast<int>(result.more);
}

std::size_t FindAction::hitsToKeep() const
{
    // The listed count only grows, so a file searched now keeps at least what it will list.
    return static_cast<std::size_t>(std::max(0, m_listLimit - m_listed.load()));
}

int FindAction::processObject(ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return 1;
    const String path = file->getPath();
    logResult(path, makeFinder().searchFile(path, &stopFlag(), hitsToKeep()), context);
    context.setHandled();
    return 1;
}

void FindAction::walkFolder(workspace::FileSet& folder, ActionContext& context)
{
    const String path = folder.getPath();
    // Folders of the workspace's own (named, in memory) are walked through the tree.
    if (!isFolderOnDisk(path)) {
        runOnChildren(folder, context);
        return;
    }
    try {
        searchOnPool(path, folder.toString(), context);
    } catch (const Throwable& t) {
        if (context.logWriter)
            context.logWriter->addText(t.getMessage());
    }
    context.setHandled();
}

void FindAction::searchOnPool(const String& folder, const String& shownName, ActionContext& context)
{
    const FileFinder finder = makeFinder();
    const std::atomic<bool>& stop = stopFlag();
    const unsigned workers = m_workers ? m_workers : std::max(1u, std::thread::hardware_concurrency());
    FindPool pool(finder, stop, workers, [this] { return hitsToKeep(); });
    ProgressTeller progress(shownName);
    const auto log = [&](const String& path, const FileFindResult& result) {
        logResult(path, result, context);
    };
    // Takes what is ready; with `through`, waits a while for every result up to it first.
    const auto takeReady = [&](std::optional<std::size_t> through) {
        if (!stop.load())
            pool.takeReady(through.value_or(0), std::chrono::milliseconds(through ? 50 : 0), log);
        progress.tell([&] { return std::pair(pool.done(), pool.found()); });
    };
    FolderWalk walk;
    walk.visit = [&](const std::shared_ptr<const WalkedFolder>& folder, const std::vector<String>& names) {
        // A big folder goes in by windows: the results in flight stay within one.
        for (std::size_t from = 0; from < names.size() && !stop.load();) {
            const std::size_t room = pool.window() - std::min(pool.window(), pool.inFlight());
            const std::size_t to = std::min(names.size(), from + std::max<std::size_t>(room, 1));
            pool.add(folder, names, from, to);
            from = to;
            takeReady(std::nullopt);
            // A full window is drained to half: the walk and the workers then go on for a while
            // without waking each other.
            if (pool.isFull())
                while (pool.inFlight() > pool.window() / 2 && !stop.load())
                    takeReady(pool.found() - pool.window() / 2 - 1);
        }
        return !stop.load();
    };
    walk.failed = [&](const String& path, const String& reason) {
        if (context.logWriter)
            context.logWriter->addText("Cannot read " + path + ": " + reason);
    };
    walk.stopped = [&] {
        return stop.load();
    };
    walkFindFolder(folder, (flags & RECURSIVE) != 0, walk);
    pool.close();
    while (!stop.load() && !pool.allTaken())
        takeReady(pool.found() - 1);
    if (stop.load())
        context.flags |= ActionContext::HANDLED | ActionContext::STOP;
}

void FindAction::reportResult(ActionContext& context)
{
    const bool stopped = (context.flags & ActionContext::STOP) != 0;
    if (context.logWriter) {
        // A stopped search still ends its timed item: what it lists is what was found.
        if (auto* timed = dynamic_cast<TimeLogItem*>(context.logWriter->getParent()); timed && stopped) {
            timed->finish();
            context.logWriter->notifyChanged(timed);
        }
        if (m_unlisted > 0)
            context.logWriter->addText("Only the first " +
                                       String::valueOf(static_cast<long long>(m_listed.load())) +
                                       " occurrences are listed.");
        context.logWriter->addText(findCountLine(hitCount.load()));
        if (stopped)
            context.logWriter->addText("Stopped.");
    }
    if (ActionThread::onActionThread() || !(flags & THREADED)) {
        m_running = false;
        tellProgress(String());
    }
}

void registerFindAction(ObjectActions* actions)
{
    if (actions)
        actions->addAction(FindAction::getGlobal(), "57636");
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::FindAction>;
