/*
 * Checks the Path helpers with plain strings only, so nothing here depends on a real file or
 * folder. Table tests feed one input to several helpers or many inputs to one, and the rest probe
 * single edge cases. Slash and backslash count as separators on whichever platform the tests run.
 */
#include "platform/runtime/Path.h"

#include <gtest/gtest.h>

namespace olv {
namespace {

struct PartsCase {
    const char* path;
    const char* fileName;
    const char* folder;
    const char* name;
    const char* extension;
    const char* stripped;
};

TEST(Path, SplitsPathsAtEitherSeparator)
{
    // Only the last dot splits off an extension: "file.tar.gz" gives "file.tar" and "gz". A dot in
    // a folder name or at the start of the file name does not count, while a closing dot is
    // dropped and leaves an empty extension.
    const PartsCase cases[] = {
        {"/home/ann/Hello.java", "Hello.java", "/home/ann", "Hello", "java", "/home/ann/Hello"},
        {"C:\\work\\src\\main.cpp", "main.cpp", "C:\\work\\src", "main", "cpp", "C:\\work\\src\\main"},
        {"mixed/dir\\file.tar.gz", "file.tar.gz", "mixed/dir", "file.tar", "gz", "mixed/dir\\file.tar"},
        {"README", "README", "", "README", "", "README"},
        {"/top", "top", "/", "top", "", "/top"},
        {"dir.d/Makefile", "Makefile", "dir.d", "Makefile", "", "dir.d/Makefile"},
        {"/home/ann/.profile", ".profile", "/home/ann", ".profile", "", "/home/ann/.profile"},
        {"trailing.", "trailing.", "", "trailing", "", "trailing"},
        {"folder/", "", "folder", "", "", "folder/"},
        {"", "", "", "", "", ""},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Path::getFileName(c.path), c.fileName);
        EXPECT_EQ(Path::getPath(c.path), c.folder);
        EXPECT_EQ(Path::getName(c.path), c.name);
        EXPECT_EQ(Path::getExtension(c.path), c.extension);
        EXPECT_EQ(Path::stripExtension(c.path), c.stripped);
    }
}

TEST(Path, FindsSeparators)
{
    EXPECT_EQ(Path::getFirstSeparatorIndex("a\\b/c"), 1);
    // The search starts at index 2, past the backslash at 1, so the slash at 3 is the first hit.
    EXPECT_EQ(Path::getFirstSeparatorIndex("a\\b/c", 2), 3);
    EXPECT_EQ(Path::getLastSeparatorIndex("a\\b/c"), 3);
    EXPECT_EQ(Path::getLastSeparatorIndex("a/b\\c"), 3);
    EXPECT_EQ(Path::getFirstSeparatorIndex("abc"), -1);
    EXPECT_EQ(Path::getLastSeparatorIndex(""), -1);
}

TEST(Path, CleansUpPaths)
{
    // A ".." removes the folder before it. At the root there is none, so it vanishes; in a
    // relative path it stays: "a/b/../../../c" uses up a and b and keeps one "..".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b//c/", "/a/b/c"},
        {"..\\proj\\x.dsp", "../proj/x.dsp"},
        {"/a/b/../../..", "/"},
        {"a/b/../../../c", "../c"},
        {"a/..", "."},
        {"./src/../Foo.java", "Foo.java"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Path::cleanupPath(in), out) << in;
}

TEST(Path, MergesRelativePathsOnly)
{
    EXPECT_EQ(Path::merge("/home/ann/proj", "src\\main.c"), "/home/ann/proj/src/main.c");
    EXPECT_EQ(Path::merge("/home/ann/proj", "../lib/x.lib"), "/home/ann/lib/x.lib");
    EXPECT_EQ(Path::merge("/home/ann/proj", "/usr/include/stdio.h"), "/usr/include/stdio.h");
    EXPECT_EQ(Path::merge("", "a/b"), "a/b");
    EXPECT_TRUE(Path::isAbsolute("C:\\x"));
    EXPECT_TRUE(Path::isAbsolute("\\x"));
    EXPECT_FALSE(Path::isAbsolute("x/y"));
    EXPECT_FALSE(Path::isAbsolute(""));
}

TEST(Path, TellsWhetherAPathLiesBelowAFolder)
{
    EXPECT_TRUE(Path::isParentChild("/a/b", "/a/b/c.txt"));
    EXPECT_TRUE(Path::isParentChild("/a/b/", "/a/b/c.txt"));
    EXPECT_TRUE(Path::isParentChild("/a/b", "/a/b"));
    EXPECT_TRUE(Path::isParentChild("/a/b", "/a/b\\c"));
    EXPECT_TRUE(Path::isParentChild("/", "/etc"));
    // A shared prefix is not enough: "/a/bc" starts with "/a/b", but no separator follows it.
    EXPECT_FALSE(Path::isParentChild("/a/b", "/a/bc"));
    EXPECT_FALSE(Path::isParentChild("/a/b", "/a"));
    EXPECT_FALSE(Path::isParentChild("/a/b", "/A/B/c"));
    EXPECT_FALSE(Path::isParentChild("", "/a"));
}

} // namespace
} // namespace olv
