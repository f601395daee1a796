/*
 * Tests how RcsExpand compares texts and makes edit scripts. The first test feeds pairs of texts
 * to compareRevisions, which has to overlook the values of keywords but nothing else. The second
 * takes a stored revision and several work texts through getDiff and getDiffInBuffer, then applies
 * each script to prove that it leads from one text to the other.
 */
#include "rcs/RcsExpand.h"

#include "rcs/EditScript.h"
#include "rcs/RcsRevisionText.h"
#include "rcs/RcsStorage.h"
#include "rcs/tests/RcsDiskSupport.h"

#include "testing/StreamText.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using testing::applied;
using testing::ScratchFolder;
using testing::streamOf;

TEST(RcsDiff, LinesCompareWithKeywordValuesAside)
{
    struct Case {
        std::string a, b;
        int result;
    };
    // Only the value is set aside, so the keyword's name and the text after its closing dollar
    // sign still count. Without a closing dollar sign on the line there is no keyword, and
    // everything is compared.
    const Case cases[] = {
        {"$Id$\n", "$Id: f.c,v 1.2 2026/12/14 10:00:00 alice Exp $\n", 0},
        {"x $Revision$ y $Date$\n", "x $Revision: 1.4 $ y $Date: 2026/01/01 00:00:00 $\n", 0},
        {"a\n", "a\n", 0},
        {"", "", 0},
        {"no end", "no end", 0},
        // Only keywords are skipped: other text between dollar signs is compared.
        {"price $5 or $6\n", "price $7 or $6\n", 1},
        {"$Nokeyword: a $\n", "$Nokeyword: b $\n", 1},
        {"$Id$\n", "$Revision$\n", 1},
        {"$Id: a $ x\n", "$Id: b $ y\n", 1},
        {"$Id: unclosed\n", "$Id: other\n", 1},
        // A missing final line end is a change, so is a line more or less.
        {"a\n", "a", 1},
        {"a\n", "a\nb\n", 1},
        {"", "\n", 1},
        {std::string("a\0b\n", 4), std::string("a\0c\n", 4), 1},
        {"a\r\n", "a\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        RcsExpand expand;
        // Each pair is compared in both orders with new streams, since the first comparison has
        // read the others.
        EXPECT_EQ(expand.compareRevisions(streamOf(c.a).get(), streamOf(c.b).get(), String(), nullptr),
                  c.result);
        EXPECT_EQ(expand.compareRevisions(streamOf(c.b).get(), streamOf(c.a).get(), String(), nullptr),
                  c.result);
    }
}

// Revision 1.2 of the sample archive through getDiff: a script only for a real change, the
// work stream back at its start, and no scratch file left.
TEST(RcsDiff, GetDiffScriptsOnlyRealChanges)
{
    ScratchFolder scratch;
    auto r = testing::readArchive(testing::kSampleArchive);
    // The full text of 1.2 in the sample, against which every script is checked.
    const std::string stored = "one\nTWO\n";
    Delta* delta = r.archive->findDelta("1.2");
    auto chain = testing::chainTo(*r.archive, "1.2");
    RevisionText* text = r.file->getRevisionText();
    RcsExpand expand;

    struct Case {
        std::string work;
        bool changed;
    };
    for (const Case& c : {Case{"one\nTWO\n", false}, Case{"one\nTWO", true}, Case{"one\nthree\nTWO\n", true},
                          Case{std::string("z\0\r\n", 4), true}}) {
        SCOPED_TRACE(c.work);
        const Ref<InputStream> work = streamOf(c.work);
        // Both directions share one work stream, so it has to be back at its start before each
        // use.
        for (const bool swap : {false, true}) {
            const Ref<InputStream> script =
                expand.getDiff(text, "/nowhere/f.c,v", delta, chain.get(), work.get(), swap);
            // Reading the whole text shows that getDiff left the stream at its start. This read
            // uses it up, hence the reset that follows.
            EXPECT_EQ(olv::testing::readText(*work), c.work);
            work->reset();
            ASSERT_EQ(script != nullptr, c.changed);
            // getDiff answers an unchanged text with null, while getDiffInBuffer gives an empty
            // stream, so this result can be read directly.
            const std::string buffered = olv::testing::readText(
                *expand.getDiffInBuffer(text, "/nowhere/f.c,v", delta, chain.get(), work.get(), swap));
            work->reset();
            if (!c.changed) {
                EXPECT_EQ(buffered, "");
                continue;
            }
            const std::string diff = olv::testing::readText(*script);
            EXPECT_EQ(buffered, diff);
            // Without swap the script turns the stored text into the work text; with swap it leads
            // from the work text back to the stored one.
            EXPECT_EQ(swap ? applied(c.work, diff) : applied(stored, diff), swap ? stored : c.work);
        }
    }
    EXPECT_TRUE(scratch.isEmpty());
}

} // namespace
} // namespace olv::rcs
