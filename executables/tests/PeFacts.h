// The facts that the peer tests compare: header fields, sections, relocations, symbols and
// import objects, as "entity key=value" lines, read once from llvm-readobj's output and once
// from our trees. Numbers are written in decimal on both sides.
#pragma once

#include "native/ObjectExe.h"

#include "platform/runtime/Collections.h"

#include <string>
#include <vector>

namespace olv::executables::testing {

using Facts = std::vector<std::string>;

// One list of facts per "File:" block of `llvm-readobj --file-headers --sections --relocations
// --symbols` (an archive gives one per member it reads), each sorted.
std::vector<Facts> readobjFacts(const std::string& output);

// The same facts of a tree: an object file, an image or one library member.
Facts treeFacts(const VectorObject& root);

// The members of a library tree other than the linker and long-names members, in order.
std::vector<const VectorObject*> libraryMembers(const VectorObject& library);

// "name size" of each member, as `ar tv` lists them (its name without GNU's "/" at the end).
std::vector<std::string> memberLines(const VectorObject& library);
std::vector<std::string> arMemberLines(const std::string& arOutput);

// "CheckSum", "Win32Version" and "LoaderFlags" of `objdump -x`, and ours.
Facts objdumpHeaderFacts(const std::string& output);
Facts treeHeaderFacts(const VectorObject& root);

} // namespace olv::executables::testing

#include <algorithm>
#include <gtest/gtest.h>

namespace olv::executables::testing {

// Fails with the facts that only one side has.
inline void expectSameFacts(const Facts& ours, const Facts& theirs)
{
    Facts onlyOurs, onlyTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::back_inserter(onlyTheirs));
    std::string report;
    for (std::size_t i = 0; i < std::min<std::size_t>(onlyOurs.size(), 20); ++i)
        report += "\n  ours only:   " + onlyOurs[i];
    for (std::size_t i = 0; i < std::min<std::size_t>(onlyTheirs.size(), 20); ++i)
        report += "\n  theirs only: " + onlyTheirs[i];
    EXPECT_TRUE(onlyOurs.empty() && onlyTheirs.empty())
        << onlyOurs.size() << " facts only in the tree, " << onlyTheirs.size() << " only in the peer's output"
        << report;
}

} // namespace olv::executables::testing
