// Comparing a work text with a stored revision, and the edit scripts an outside diff makes.
#include "rcs/ERcs.h"
#include "rcs/RcsExpand.h"

#include "platform/runtime/FileStreams.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/PrivateFolder.h"
#include "platform/runtime/Process.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace olv::rcs {

namespace {

bool isKeywordLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where a keyword that opens at `at` ("$Id$", "$Id: value $") closes, and its name; npos when
// the "$" there opens no keyword of the expander.
std::size_t keywordEnd(std::string_view line, std::size_t at, std::string_view& name)
{
    std::size_t end = at + 1;
    while (end < line.size() && isKeywordLetter(line[end]))
        ++end;
    name = line.substr(at + 1, end - at - 1);
    if (end >= line.size() || RcsExpand::keywordIndex(name) == 0)
        return std::string_view::npos;
    if (line[end] == '$')
        return end;
    return line[end] == ':' ? line.find('$', end + 1) : std::string_view::npos;
}

// Lines equal but for the values of the same keywords: only a keyword's value is skipped,
// so "$5" against "$7" is a difference.
bool linesEqual(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == '$' && b[j] == '$') {
            std::string_view nameA, nameB;
            const std::size_t endA = keywordEnd(a, i, nameA);
            const std::size_t endB = keywordEnd(b, j, nameB);
            if (endA != std::string_view::npos && endB != std::string_view::npos && nameA == nameB) {
                i = endA + 1;
                j = endB + 1;
                continue;
            }
        }
        if (a[i] != b[j])
            return false;
        ++i;
        ++j;
    }
    return i == a.size() && j == b.size();
}

// The work text in memory, with the stream put back where it was when it can go back.
Ref<MemoryInputStream> workBytes(InputStream* work)
{
    const bool rewind = work->markSupported();
    if (rewind)
        work->mark(INT_MAX);
    auto bytes = make<MemoryInputStream>(readAll(*work));
    if (rewind)
        work->reset();
    return bytes;
}

void writeFile(const String& path, InputStream* in)
{
    const auto out = make<FileOutputStream>(path, FileOutputStream::kCreateNew);
    copyInputStream(*in, *out);
    out->close();
}

// The first line of what diff said about its failure.
String firstLine(const std::vector<std::uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    if (const std::size_t lf = text.find('\n'); lf != std::string::npos)
        text.resize(lf);
    return String(std::move(text));
}

// The temporary files' names: the archive's own file name, so that diff's messages name it.
String scratchName(const String& name)
{
    const String file = Path::getFileName(name);
    return file.isEmpty() ? String("archive") : file;
}

// Writes the work text to "_w1" in the folder and diffs it with other, in the order swap asks.
Ref<InputStream> diffWork(const PrivateFolder& folder, const String& name, InputStream* work,
                          const String& other, bool swap)
{
    const String w1 = folder.path(scratchName(name) + "_w1");
    const bool rewind = work->markSupported();
    if (rewind)
        work->mark(INT_MAX);
    writeFile(w1, work);
    if (rewind)
        work->reset();
    return swap ? RcsExpand::runDiff(w1, other) : RcsExpand::runDiff(other, w1);
}

} // namespace

int RcsExpand::compareRevisions(InputStream* a, InputStream* b, const String&, Delta*)
{
    const auto first = make<InputLineReader>(a);
    const auto second = make<InputLineReader>(b);
    String lineA, lineB;
    while (!first->isEOF() && !second->isEOF()) {
        first->readLine(lineA);
        second->readLine(lineB);
        if (!linesEqual(lineA.view(), lineB.view()))
            return 1;
    }
    return first->isEOF() && second->isEOF() ? 0 : 1;
}

Ref<InputStream> RcsExpand::runDiff(const String& first, const String& second)
{
    // An argument vector and "--": whatever the names hold, they are only names.
    const std::vector<String> argv{"diff", "-a", "-n", "--", first, second};
    Ref<Process> process;
    try {
        process = Runtime::getRuntime().exec(argv);
    } catch (const EProcessStart& e) {
        throw ERcsEdit(EditError::DiffFailed, ": " + e.getMessage());
    }
    process->getOutputStream()->close();
    // The whole script is read and diff has ended before anyone removes its files.
    std::vector<std::uint8_t> script = readAll(*process->getInputStream());
    const std::vector<std::uint8_t> errors = readAll(*process->getErrorStream());
    const int status = process->waitFor();
    if (status != 0 && status != 1) {
        const String said = firstLine(errors);
        throw ERcsEdit(EditError::DiffFailed,
                       ": " + (said.isEmpty() ? "exit status " + String::valueOf(status) : said));
    }
    return make<MemoryInputStream>(std::move(script));
}

Ref<InputStream> RcsExpand::runDiff(const String& name, InputStream* work, const String& other, bool swap)
{
    struct RemoveOther {
        const String& path;
        ~RemoveOther() { ::unlink(path.c_str()); }
    } removeOther{other};
    const PrivateFolder folder("olv-diff-");
    return diffWork(folder, name, work, other, swap);
}

Ref<InputStream> RcsExpand::getDiff(RevisionText* rt, const String& name, Delta* delta,
                                    LinkedListObject* chain, InputStream* work, bool swap)
{
    const PrivateFolder folder("olv-diff-");
    const auto rebuilt = newByteArrayStream();
    buildRevision(rt, chain, delta, rebuilt.get(), false);
    const Ref<MemoryInputStream> workText = workBytes(work);
    if (compareRevisions(workText.get(), rebuilt->getInputStream().get(), name, delta) == 0)
        return nullptr;
    const String r1 = folder.path(scratchName(name) + "_r1");
    writeFile(r1, rebuilt->getInputStream().get());
    workText->reset();
    return diffWork(folder, name, workText.get(), r1, swap);
}

Ref<InputStream> RcsExpand::diffCheckedOut(const String& name, InputStream* checkedOut, InputStream* work,
                                           bool toRevision)
{
    const std::vector<std::uint8_t> revision = readAll(*checkedOut);
    const Ref<MemoryInputStream> workText = workBytes(work);
    if (readAll(*workText) == revision)
        return nullptr;
    workText->reset();
    const PrivateFolder folder("olv-diff-");
    const String r1 = folder.path(scratchName(name) + "_r1");
    writeFile(r1, make<MemoryInputStream>(revision).get());
    return diffWork(folder, name, workText.get(), r1, toRevision);
}

Ref<InputStream> RcsExpand::getDiffInBuffer(RevisionText* rt, const String& name, Delta* delta,
                                            LinkedListObject* chain, InputStream* work, bool swap)
{
    const Ref<InputStream> script = getDiff(rt, name, delta, chain, work, swap);
    return script ? script : make<MemoryInputStream>(std::vector<std::uint8_t>());
}

} // namespace olv::rcs
