// A race of our own inside a task of Qt's thread pool: the task and the main thread write the
// same field of our object with nothing ordering them. With the suppressions of races inside
// the uninstrumented Qt libraries in force, ThreadSanitizer must still report it, naming this
// file's function on both sides; ctest passes the run only then (see testing/CMakeLists.txt).
#include <QThreadPool>

namespace {

struct Tally {
    int value = 0;
};

[[gnu::noinline]] void writeTallyUnsynchronised(Tally& tally, int value)
{
    tally.value = value;
}

} // namespace

int main()
{
    Tally tally;
    QThreadPool pool;
    pool.start([&tally] { writeTallyUnsynchronised(tally, 1); });
    writeTallyUnsynchronised(tally, 2);
    pool.waitForDone();
    return 0;
}
