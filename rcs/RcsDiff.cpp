// Comparing a work text with a stored revision, and the edit script between them.
#include "rcs/EditScriptDiff.h"
#include "rcs/RcsExpand.h"

#include "platform/runtime/Streams.h"

#include <climits>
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

// The whole of a stream, with the stream put back where it was when it can go back.
std::vector<std::uint8_t> bytesOf(InputStream* in)
{
    const bool rewind = in->markSupported();
    if (rewind)
        in->mark(INT_MAX);
    std::vector<std::uint8_t> bytes = readAll(*in);
    if (rewind)
        in->reset();
    return bytes;
}

std::string_view textOf(const std::uint8_t* bytes, std::size_t size)
{
    return {reinterpret_cast<const char*>(bytes), size};
}

std::string_view textOf(const std::vector<std::uint8_t>& bytes)
{
    return textOf(bytes.data(), bytes.size());
}

// The script that turns the revision into the work text, or with swap the work text into the
// revision.
Ref<InputStream> scriptBetween(std::string_view revision, std::string_view work, bool swap)
{
    return make<MemoryInputStream>(swap ? diffEditScript(work, revision) : diffEditScript(revision, work));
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

Ref<InputStream> RcsExpand::getDiff(RevisionText* rt, const String& name, Delta* delta,
                                    LinkedListObject* chain, InputStream* work, bool swap)
{
    const auto rebuilt = newByteArrayStream();
    buildRevision(rt, chain, delta, rebuilt.get(), false);
    const auto workText = make<MemoryInputStream>(bytesOf(work));
    if (compareRevisions(workText.get(), rebuilt->getInputStream().get(), name, delta) == 0)
        return nullptr;
    return scriptBetween(textOf(rebuilt->bytes()),
                         textOf(workText->getData(), static_cast<std::size_t>(workText->getSize())), swap);
}

Ref<InputStream> RcsExpand::diffCheckedOut(const String&, InputStream* checkedOut, InputStream* work,
                                           bool toRevision)
{
    const std::vector<std::uint8_t> revision = readAll(*checkedOut);
    const std::vector<std::uint8_t> workText = bytesOf(work);
    if (workText == revision)
        return nullptr;
    return scriptBetween(textOf(revision), textOf(workText), toRevision);
}

Ref<InputStream> RcsExpand::getDiffInBuffer(RevisionText* rt, const String& name, Delta* delta,
                                            LinkedListObject* chain, InputStream* work, bool swap)
{
    const Ref<InputStream> script = getDiff(rt, name, delta, chain, work, swap);
    return script ? script : make<MemoryInputStream>(std::vector<std::uint8_t>());
}

} // namespace olv::rcs
