/*
 * Exercises the global file system against real files, checking both the results it gives and the
 * errors it raises. Tests that change files build what they need in a TempDir, act through fs(),
 * then look at the outcome through modeOf, contentOf or further file system calls. Failing calls
 * go through errorOf, which turns an ESystem into its errno value so that a test can name the
 * exact cause. The steps within a test build on one another, so many checks depend on the files
 * left by the lines above them.
 */
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "testing/StreamText.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::readText;
using testing::TempDir;

FileSystem& fs()
{
    return globalFileSystem();
}

mode_t modeOf(const String& path)
{
    // Zeroed because a failed EXPECT does not end the function: after a failing stat the mode
    // comes back as 0 rather than as stray memory.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path.c_str();
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky,
    // so a regular file compares directly with 0644.
    return st.st_mode & 07777;
}

// Reads through the file system under test, so a failure here can come from openInputStream as
// well as from the write being checked.
std::string contentOf(const String& path)
{
    Ref<InputStream> in = fs().openInputStream(path);
    return readText(*in);
}

// Answers 0 when f throws nothing, so comparing with an errno value also proves that the call
// failed. Only ESystem is caught; another exception type escapes and fails the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ESystem& e) {
        return e.getError();
    }
    return 0;
}

TEST(FileSystem, MapsPermissionsAndNamesToAttributes)
{
    TempDir dir;
    const String plain = dir.write("plain.txt", "x");
    const String locked = dir.write("locked.txt", "x");
    ::chmod(locked.c_str(), 0444);
    const String hidden = dir.write(".hidden", "x");
    const String hiddenLocked = dir.write(".locked", "x");
    ::chmod(hiddenLocked.c_str(), 0400);
    const String folder = dir.mkdir("folder");
    const String hiddenFolder = dir.mkdir(".git");

    // Normal is reported only where no other attribute applies: the locked file answers read-only
    // alone, and the folder answers directory alone.
    EXPECT_EQ(fs().getAttributes(plain), kAttrNormal);
    EXPECT_EQ(fs().getAttributes(locked), kAttrReadOnly);
    EXPECT_EQ(fs().getAttributes(hidden), kAttrHidden);
    EXPECT_EQ(fs().getAttributes(hiddenLocked), kAttrHidden | kAttrReadOnly);
    EXPECT_EQ(fs().getAttributes(folder), kAttrDirectory);
    EXPECT_EQ(fs().getAttributes(hiddenFolder), kAttrDirectory | kAttrHidden);
    // A path that names nothing, the empty one included, answers -1 instead of throwing.
    EXPECT_EQ(fs().getAttributes(dir.path("missing")), -1);
    EXPECT_EQ(fs().getAttributes(""), -1);
    EXPECT_TRUE(fs().exists(plain));
    EXPECT_FALSE(fs().exists(dir.path("missing")));
}

TEST(FileSystem, ReadOnlyTakesAwayEveryWriteBitAndNormalGivesTheOwnerOneBack)
{
    TempDir dir;
    const String file = dir.write("a.txt", "x");
    ::chmod(file.c_str(), 0664);
    fs().setAttributes(file, kAttrReadOnly);
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_EQ(fs().getAttributes(file), kAttrReadOnly);
    fs().setAttributes(file, kAttrNormal);
    // Only the owner's write bit returns: 0664 became 0444 and now 0644, so the group's write
    // permission is lost on the round trip.
    EXPECT_EQ(modeOf(file), 0644u);
    fs().setAttributes(file, kAttrNormal); // already writable: unchanged
    EXPECT_EQ(modeOf(file), 0644u);
    // Only the read-only flag touches the mode. The hidden and archive flags are accepted without
    // an error, and the file keeps its name, as modeOf still finds it.
    fs().setAttributes(file, kAttrReadOnly | kAttrHidden | kAttrArchive);
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_EQ(errorOf([&] { fs().setAttributes(dir.path("missing"), kAttrNormal); }), ENOENT);
}

TEST(FileSystem, ListsAFolderByPattern)
{
    TempDir dir;
    dir.write("src/A.java", "");
    dir.write("src/b.c", "abc");
    dir.write("src/README", "");
    dir.write("src/.hidden", "");
    dir.mkdir("src/sub");
    ::symlink("nowhere", dir.path("src/dangling").c_str());

    std::vector<String> names;
    for (const FileEntry& e : fs().list(dir.path("src/*.*")))
        names.push_back(e.name);
    // The pattern *.* takes names without a dot too, such as README and sub. The order is by byte
    // value, with the dot before capitals and capitals before small letters, and the link without
    // a target is still listed.
    EXPECT_THAT(names, ElementsAre(".hidden", "A.java", "README", "b.c", "dangling", "sub"));

    // A backslash also separates the folder from the pattern.
    const std::vector<FileEntry> c = fs().list(dir.path("src") + "\\*.c");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].name, "b.c");
    EXPECT_EQ(c[0].size, 3);
    EXPECT_EQ(c[0].attributes, kAttrNormal);

    const std::vector<FileEntry> sub = fs().list(dir.path("src/s?b"));
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].attributes, kAttrDirectory);
    // With nothing after the last slash, the whole folder is listed: the four files and links plus
    // README and sub make six.
    EXPECT_EQ(fs().list(dir.path("src/")).size(), 6u);
    EXPECT_EQ(errorOf([&] { fs().list(dir.path("missing/*.*")); }), ENOENT);
}

TEST(FileSystem, ListsNamesWithTheirTypes)
{
    TempDir dir;
    dir.write("src/A.java", "");
    dir.write("src/.hidden", "");
    dir.mkdir("src/sub");
    ::symlink("sub", dir.path("src/toSub").c_str());
    ::symlink("A.java", dir.path("src/toFile").c_str());
    ::symlink("nowhere", dir.path("src/dangling").c_str());

    // Gathered into a map so that the check does not depend on the order in which listNames gives
    // the entries.
    std::map<std::string, bool> listed;
    for (const FolderEntry& e : fs().listNames(dir.path("src")))
        listed[e.name.str()] = e.directory;
    // Links are typed by what they point at; one whose target is gone is listed as a file.
    const std::map<std::string, bool> expected{{".hidden", false}, {"A.java", false}, {"dangling", false},
                                               {"sub", true},      {"toFile", false}, {"toSub", true}};
    EXPECT_EQ(listed, expected);
    // An empty folder gives an empty list, whereas a missing folder or a plain file in its place
    // throws.
    EXPECT_TRUE(fs().listNames(dir.path("src/sub")).empty());
    EXPECT_EQ(errorOf([&] { fs().listNames(dir.path("missing")); }), ENOENT);
    EXPECT_EQ(errorOf([&] { fs().listNames(dir.path("src/A.java")); }), ENOTDIR);
}

TEST(FileSystem, TheRootAndTheHomeFolderStandForTheDrives)
{
    const std::vector<String> drives = fs().getDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0], "/");
    const String home = fs().getHomeFolder();
    EXPECT_TRUE(Path::isAbsolute(home));
    // If the home folder is the root itself, the two-entry list below does not apply, and only the
    // first entry is checked.
    if (home != "/") {
        EXPECT_EQ(drives, (std::vector<String>{"/", home}));
    }
}

TEST(FileSystem, MatchesWildcards)
{
    // A star may match nothing and may span dots, while a question mark needs exactly one
    // character, so "ac" fails a?c. Case counts.
    EXPECT_TRUE(matchesFilePattern("README", "*.*"));
    EXPECT_TRUE(matchesFilePattern("a.java", "*.java"));
    EXPECT_FALSE(matchesFilePattern("a.javax", "*.java"));
    EXPECT_TRUE(matchesFilePattern("abc", "a?c"));
    EXPECT_FALSE(matchesFilePattern("ac", "a?c"));
    EXPECT_TRUE(matchesFilePattern("x.tar.gz", "*.*.gz"));
    EXPECT_TRUE(matchesFilePattern("", "*"));
    EXPECT_FALSE(matchesFilePattern("A.JAVA", "*.java"));
}

TEST(FileSystem, WritesReplaceAndReadsGiveTheBytes)
{
    TempDir dir;
    const String file = dir.write("out.txt", "old content that is longer");
    {
        Ref<OutputStream> out = fs().openOutputStream(file, kOpenCreate);
        out->write("new", 3);
        out->close();
    }
    // The shorter text must stand alone, which shows that opening with kOpenCreate cut the old
    // content.
    EXPECT_EQ(contentOf(file), "new");
    {
        // No close here: the stream is released at the end of the block, and the bytes must have
        // reached the file by then.
        Ref<OutputStream> out = fs().openOutputStream(dir.path("released.txt"));
        out->write("kept on release", 15);
    }
    EXPECT_EQ(contentOf(dir.path("released.txt")), "kept on release");

    Ref<InputStream> in = fs().openInputStream(file);
    Ref<IByteArray> whole = queryInterface<IByteArray>(in);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getSize(), 3);
    EXPECT_TRUE(in->markSupported());

    EXPECT_EQ(errorOf([&] { fs().openInputStream(dir.path("missing")); }), ENOENT);
    EXPECT_EQ(errorOf([&] { fs().openOutputStream(dir.path("no/such/folder/x")); }), ENOENT);
    EXPECT_THROW(fs().openInputStream(dir.path()), IOException);
    EXPECT_THROW(fs().openOutputStream(file, 1), IllegalArgumentException);
}

TEST(FileSystem, RenamesWithoutReplacing)
{
    TempDir dir;
    const String a = dir.write("a.txt", "a");
    const String b = dir.write("b.txt", "b");
    fs().rename(a, dir.path("c.txt"));
    EXPECT_FALSE(fs().exists(a));
    EXPECT_EQ(contentOf(dir.path("c.txt")), "a");
    // A taken target must leave both files as they were, which the next two lines check.
    EXPECT_EQ(errorOf([&] { fs().rename(dir.path("c.txt"), b); }), EEXIST);
    EXPECT_EQ(contentOf(b), "b");
    EXPECT_EQ(contentOf(dir.path("c.txt")), "a");

    dir.mkdir("old/inner");
    dir.mkdir("taken");
    fs().rename(dir.path("old"), dir.path("new"));
    EXPECT_TRUE(fs().exists(dir.path("new/inner")));
    // The target folder is empty, a case in which POSIX rename would replace it, so the refusal
    // has to come from the file system class.
    EXPECT_EQ(errorOf([&] { fs().rename(dir.path("new"), dir.path("taken")); }), EEXIST);
    EXPECT_EQ(errorOf([&] { fs().rename(dir.path("gone"), dir.path("x")); }), ENOENT);

    fs().renameReplacing(dir.path("c.txt"), b);
    EXPECT_FALSE(fs().exists(dir.path("c.txt")));
    EXPECT_EQ(contentOf(b), "a");
    // The first call moved c.txt away, so repeating it finds no source.
    EXPECT_EQ(errorOf([&] { fs().renameReplacing(dir.path("c.txt"), b); }), ENOENT);
}

TEST(FileSystem, MakesAndRemovesFoldersAndDeletesFiles)
{
    TempDir dir;
    fs().makeDirectory(dir.path("one"));
    EXPECT_EQ(errorOf([&] { fs().makeDirectory(dir.path("one")); }), EEXIST);
    EXPECT_EQ(errorOf([&] { fs().makeDirectory(dir.path("x/y")); }), ENOENT);
    fs().makeDirectories(dir.path("two/three/four"));
    // Folders that already exist are no error here, unlike with makeDirectory, and a trailing
    // slash is accepted.
    fs().makeDirectories(dir.path("two/three/four/"));
    EXPECT_EQ(fs().getAttributes(dir.path("two/three/four")), kAttrDirectory);
    const String file = dir.write("two/file", "");
    EXPECT_EQ(errorOf([&] { fs().makeDirectories(file + "/below"); }), ENOTDIR);

    EXPECT_EQ(errorOf([&] { fs().removeDirectory(dir.path("two")); }), ENOTEMPTY);
    // Only some failure is required, since the errno for unlinking a folder differs between
    // systems: Linux gives EISDIR, POSIX names EPERM.
    EXPECT_NE(errorOf([&] { fs().deleteFile(dir.path("one")); }), 0);
    fs().deleteFile(file);
    EXPECT_FALSE(fs().exists(file));
    EXPECT_EQ(errorOf([&] { fs().deleteFile(file); }), ENOENT);
    fs().removeDirectory(dir.path("one"));
    EXPECT_FALSE(fs().exists(dir.path("one")));
}

TEST(FileSystem, GivesFileInformationAndSetsTimes)
{
    TempDir dir;
    const String file = dir.write("info/data.bin", "12345");
    Ref<IFileInfo> info = fs().getFileInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getFileName(), "data.bin");
    EXPECT_EQ(info->getDirectory(), dir.path("info"));
    EXPECT_EQ(info->getSize(), 5);
    EXPECT_EQ(info->getAttributes(), kAttrNormal);
    EXPECT_FALSE(info->isDirectory());
    ASSERT_TRUE(info->getLastModified());
    struct stat st {};
    ::stat(file.c_str(), &st);
    // Date counts milliseconds and stat seconds, so the division drops the fraction before
    // comparing.
    EXPECT_EQ(info->getLastModified()->getTime() / 1000, st.st_mtim.tv_sec);
    if (Ref<Date> created = info->getCreated()) { // where the file system records a birth time
        EXPECT_LE(created->getTime(), info->getLastModified()->getTime() + 1000);
    }
    // A missing file gives a null reference here, while setFileTimes below throws ENOENT for one.
    EXPECT_FALSE(fs().getFileInfo(dir.path("missing")));
    EXPECT_TRUE(fs().getFileInfo(dir.path("info"))->isDirectory());

    const Date modified(981158400123); // 2001-02-03 00:00:00.123 UTC
    const Date accessed(1000000000000);
    fs().setFileTimes(file, nullptr, &accessed, &modified);
    info = fs().getFileInfo(file);
    EXPECT_EQ(info->getLastModified()->getTime(), 981158400123);
    EXPECT_EQ(info->getLastAccessed()->getTime(), 1000000000000);
    // A time before 1970 needs rounding down: -1500 ms is -2 s plus 500 million ns, as a timespec
    // cannot hold negative nanoseconds. Plain division would give -1 s and a negative rest.
    const Date before1970(-1500);
    fs().setFileTimes(file, nullptr, nullptr, &before1970);
    info = fs().getFileInfo(file);
    EXPECT_EQ(info->getLastModified()->getTime(), -1500);
    EXPECT_EQ(info->getLastAccessed()->getTime(), 1000000000000); // left alone
    EXPECT_EQ(errorOf([&] { fs().setFileTimes(dir.path("missing"), nullptr, nullptr, &modified); }), ENOENT);
}

} // namespace
} // namespace olv
