/*
 * Checks RcsExpand on a small archive held in memory by comparing what it rebuilds with the texts
 * in kTexts. A test reads the archive, takes a RevisionText from its file and lets the expander
 * walk the stored texts through it, guided either by a chain of deltas that ends at the wanted
 * revision or by the text of the revision before. Raw results must match byte for byte, and
 * expanded ones differ only in the keyword's value.
 */
#include "rcs/RcsExpand.h"

#include "rcs/ERcs.h"
#include "rcs/RcsRevisionText.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using testing::chainTo;
using testing::kTexts;
using testing::kTextsArchive;
using testing::readArchive;
using testing::thrown;

std::string bytesOf(InputStream& in)
{
    const auto bytes = readAll(in);
    return std::string(bytes.begin(), bytes.end());
}

std::string built(testing::ReadArchive& r, const std::string& revision, bool expand)
{
    auto out = newByteArrayStream();
    Ref<RevisionText> rt(r.file->getRevisionText());
    RcsExpand expander("/a/RCS/t.c,v", r.archive.get(), false);
    expander.buildRevision(rt.get(), chainTo(*r.archive, revision).get(),
                           r.archive->findDelta(String(revision)), out.get(), expand);
    return out->toString().str();
}

TEST(RcsExpand, RebuildsEveryRevisionByteForByte)
{
    auto r = readArchive(kTextsArchive);
    // Oldest first: texts behind the walk are found as well.
    for (auto it = kTexts.rbegin(); it != kTexts.rend(); ++it)
        EXPECT_EQ(built(r, it->first, false), it->second) << it->first;
    // Expansion touches only the keyword: the CR LF, the lone @ and, in 1.3, the missing last line
    // end come out as stored.
    EXPECT_EQ(built(r, "1.2", true), "line 1\r\nat @ sign $Revision: 1.2 $\nend\n");
    EXPECT_EQ(built(r, "1.3", true), "line 1\r\nat @ sign $Revision: 1.3 $\nno end");
}

TEST(RcsExpand, StreamStepsGiveTheSameTexts)
{
    auto r = readArchive(kTextsArchive);
    Ref<RevisionText> rt(r.file->getRevisionText());
    RcsExpand expander("t.c,v", r.archive.get(), false);
    // The head is stored whole, so it needs no base text and gets null; 1.2 is stored as an edit
    // script and is given the head's text below.
    Ref<InputStream> head = expander.getRevision(rt.get(), r.archive->findDelta("1.3"), nullptr, nullptr);
    const std::string headText = bytesOf(*head);
    EXPECT_EQ(headText, kTexts[0].second);
    Ref<InputStream> two = expander.getRevision(rt.get(), r.archive->findDelta("1.2"),
                                                testing::streamOf(headText).get(), nullptr);
    EXPECT_EQ(bytesOf(*two), kTexts[1].second);

    auto expanded = newByteArrayStream();
    expander.expandRevision(rt.get(), r.archive->findDelta("1.2"), testing::streamOf(headText).get(),
                            expanded.get());
    EXPECT_EQ(expanded->toString(), "line 1\r\nat @ sign $Revision: 1.2 $\nend\n");
}

TEST(RcsExpand, TwoRevisionsInOneWalk)
{
    auto r = readArchive(kTextsArchive);
    Ref<RevisionText> rt(r.file->getRevisionText());
    auto first = newByteArrayStream();
    auto second = newByteArrayStream();
    RcsExpand().buildTwoRevisions(rt.get(), r.archive->findDelta("1.2"), r.archive->findDelta("1.2.1.1"),
                                  first.get(), second.get(), chainTo(*r.archive, "1.2.1.1").get());
    EXPECT_EQ(first->toString(), kTexts[1].second);
    EXPECT_EQ(second->toString(), kTexts[2].second);

    // A second revision off the chain is no result.
    EXPECT_EQ(thrown<ERcsArchive>([&] {
                  RcsExpand().buildTwoRevisions(rt.get(), nullptr, r.archive->findDelta("1.1"), nullptr,
                                                second.get(), chainTo(*r.archive, "1.2.1.1").get());
              }).getErrorCode(),
              1);
    EXPECT_EQ(thrown<ERcsArchive>([&] {
                  // An empty chain reaches no revision at all, so the walk ends without 1.1 and
                  // the message names it.
                  RcsExpand().buildRevision(rt.get(), make<LinkedListObject>().get(),
                                            r.archive->findDelta("1.1"), second.get(), false);
              }).getMessage(),
              "Could not find revision 1.1");
}

} // namespace
} // namespace olv::rcs
