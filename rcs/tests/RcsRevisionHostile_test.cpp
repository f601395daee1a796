// Damaged archives rebuilt revision by revision: every prefix and thousands of random
// changes of a small archive end in a text or an ERcs error, never in a crash or a read
// outside the input (run under the asan preset).
#include "rcs/RcsExpand.h"

#include "rcs/ERcs.h"
#include "rcs/RcsRevisionText.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::rcs {
namespace {

// Reads the archive and rebuilds every revision, raw and expanded; answers how many were
// rebuilt.
int rebuildAll(const std::string& text)
{
    int rebuilt = 0;
    try {
        auto r = testing::readArchive(text);
        Ref<RevisionText> rt(r.file->getRevisionText());
        for (Delta* delta : collectDeltas(r.archive->getTree())) {
            for (bool expand : {false, true}) {
                try {
                    auto chain = testing::chainTo(*r.archive, delta->toString().str());
                    auto out = newByteArrayStream();
                    RcsExpand("/a/t.c,v", r.archive.get(), true)
                        .buildRevision(rt.get(), chain.get(), delta, out.get(), expand);
                    ++rebuilt;
                } catch (const ERcs&) {
                }
            }
        }
    } catch (const ERcs&) {
    }
    return rebuilt;
}

TEST(RcsExpand, EveryTruncationRebuildsOrFails)
{
    const std::string& archive = testing::kTextsArchive;
    EXPECT_EQ(rebuildAll(archive), 8);
    for (std::size_t n = 0; n < archive.size(); ++n)
        rebuildAll(archive.substr(0, n));
}

TEST(RcsExpand, RandomDamageRebuildsOrFails)
{
    std::mt19937 random(20261215);
    // Most changes land in the stored texts, so that most archives still read and their
    // damaged scripts are applied.
    const std::size_t texts = testing::kTextsArchive.find("desc");
    for (int round = 0; round < 3000; ++round) {
        const std::string text =
            testing::damaged(testing::kTextsArchive, random, random() % 4 ? texts : 0, "@;:.\nad1 ");
        rebuildAll(text);
    }
}

} // namespace
} // namespace olv::rcs
