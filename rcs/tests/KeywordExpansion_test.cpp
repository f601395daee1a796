/*
 * Checks how RcsExpand rewrites dollar keywords, using an archive with one revision, 1.4, locked
 * by joe. The first test sends a table of lines through expandLine and sets the expand mode on the
 * shared archive for each row. The second calls the lookup, value and log functions directly and
 * replaces the delta's log midway, so its steps must stay in order. Each test reads its own
 * archive, so such changes don't reach the other.
 */
#include "rcs/RcsExpand.h"

#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

// Revision 1.4 by jim, locked by joe, with a log.
const std::string kLockedArchive = "head\t1.4;\naccess;\nsymbols;\nlocks\n\tjoe:1.4; strict;\n\n"
                                   "\n1.4\ndate\t2026.12.14.06.17.43;\tauthor jim;\tstate Exp;\n"
                                   "branches;\nnext\t;\n\n\ndesc\n@@\n"
                                   "\n\n1.4\nlog\n@fixed it\n@\ntext\n@x\n@\n";
// Source and Header print this path whole; Id and RCSfile print just "f.c,v".
const char* const kName = "/srv/project/RCS/f.c,v";

struct ExpandCase {
    int mode;
    // In mode 0 this decides whether joe appears; mode 1 shows him in Id even when it is false.
    bool showLocker;
    const char* line;
    const char* expanded;
};

// An old value is replaced, not kept: "$Revision: 1.3 $" becomes 1.4 in mode 0. In mode 2 the
// value goes but its colon stays, while a bare keyword stays bare.
const ExpandCase kCases[] = {
    {0, false, "$Revision$", "$Revision: 1.4 $"},
    {0, false, "$Revision: 1.3 $", "$Revision: 1.4 $"},
    {3, false, "$Revision$", "$1.4 $"},
    {2, false, "$Revision: 1.3 $", "$Revision:$"},
    {2, false, "$Revision$", "$Revision$"},
    {0, false, "x $Id$ y", "x $Id: f.c,v 1.4 2026/12/14 06:17:43 jim Exp $ y"},
    // At the very start of a line, and right after another keyword.
    {0, false, "$Id$$Author$", "$Id: f.c,v 1.4 2026/12/14 06:17:43 jim Exp $$Author: jim $"},
    {0, false, "$Unknown$ $State$", "$Unknown$ $State: Exp $"},
    {0, false, "$Date$ $RCSfile$", "$Date: 2026/12/14 06:17:43 $ $RCSfile: f.c,v $"},
    {0, false, "$Source$", "$Source: /srv/project/RCS/f.c,v $"},
    {0, false, "cost $5", "cost $5"},
    {0, false, "one $ only", "one $ only"},
    {0, false, "$Locker$", "$Locker:  $"},
    {0, true, "$Locker$", "$Locker: joe $"},
    {0, true, "$Header$", "$Header: /srv/project/RCS/f.c,v 1.4 2026/12/14 06:17:43 jim Exp joe $"},
    {1, false, "$Id$", "$Id: f.c,v 1.4 2026/12/14 06:17:43 jim Exp joe $"},
    {0, false, "$Log$", "$Log: Revision 1.4 2026/12/14 06:17:43 jim fixed it$"},
    // Old and binary texts are never rewritten.
    {4, false, "$Revision: 1.3 $ $Id$", "$Revision: 1.3 $ $Id$"},
    {5, false, "$Revision$\r", "$Revision$\r"},
};

TEST(KeywordExpansion, LinesInEveryMode)
{
    auto r = testing::readArchive(kLockedArchive);
    Delta* delta = r.archive->findDelta("1.4");
    ASSERT_EQ(delta->getLockedBy(), "joe");
    for (const ExpandCase& c : kCases) {
        SCOPED_TRACE(std::string(c.line) + " in mode " + std::to_string(c.mode));
        // The mode belongs to the archive that all rows share, so a row without this call would
        // run in the previous row's mode.
        r.archive->setExpand(c.mode);
        RcsExpand expander(kName, r.archive.get(), c.showLocker);
        EXPECT_EQ(expander.expandLine(c.line, delta, true), c.expanded);
    }
}

TEST(KeywordExpansion, KeywordsValuesAndLogEntries)
{
    auto r = testing::readArchive(kLockedArchive);
    Delta* delta = r.archive->findDelta("1.4");
    RcsExpand expander(kName, r.archive.get(), false);
    EXPECT_EQ(RcsExpand::keywordIndex("Author"), 1);
    EXPECT_EQ(RcsExpand::keywordIndex("State"), 10);
    // 0 means "no such keyword": matching is case-sensitive, and Name isn't among the known ones.
    EXPECT_EQ(RcsExpand::keywordIndex("id"), 0);
    EXPECT_EQ(RcsExpand::keywordIndex("Name"), 0);
    // Without the log entry, Log stands for the archive's file name.
    EXPECT_EQ(expander.keywordValue(6, delta), "f.c,v");
    EXPECT_EQ(expander.expandLine("$Log$", delta, false), "$Log: f.c,v $");
    // A log of this form, as left by a check-in with -k, counts as no entry, so Log expands to an
    // empty value.
    delta->setLog("checked in with -k by jim at 2026/12/14");
    EXPECT_EQ(expander.logEntry(delta), "");
    EXPECT_EQ(expander.expandLine("$Log$", delta, true), "$Log: $");

    // The default expander names no archive and writes names only.
    RcsExpand plain;
    EXPECT_EQ(plain.expandLine("$Id: old $ and $Id$", delta, true), "$Id:$ and $Id$");
    // A colon ends the folder part too, as after a drive letter.
    EXPECT_EQ(RcsExpand("C:archive", r.archive.get(), false).keywordValue(7, delta), "archive");
}

} // namespace
} // namespace olv::rcs
