// The files of each kind the workspace opens, made at test time by the tools that make such
// files for real: MinGW, windres, javac, ImageMagick, zip, jar, tar, gzip, gsf and GNU RCS.
#pragma once

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::kinds {

using olv::testing::runPeer;
using olv::testing::TempDir;

inline const char* const kHelloC =
    "#include <stdio.h>\n\nint main(void)\n{\n    return printf(\"hello\\n\") < 0;\n}\n";
inline const char* const kJava = "public class H {\n    int x;\n    public static void main(String[] a)\n"
                                 "    {\n        System.out.println(\"hi\");\n    }\n}\n";
inline const char* const kResources = "STRINGTABLE\nBEGIN\n  1 \"hello\"\n  40 \"forty\"\nEND\n"
                                      "1 VERSIONINFO\nFILEVERSION 1,0,0,0\nBEGIN\nEND\n"
                                      "2 RCDATA { \"abc\" }\nMYDATA RCDATA { \"xyz\" }\n";

// The kinds, by the name of the file each test makes.
inline const std::vector<std::string>& kindFiles()
{
    static const std::vector<std::string> files = {"hello.exe", "hello.o", "hello.res", "H.class",
                                                   "pic.png",   "a.zip",   "a.jar",     "a.tar",
                                                   "a.tar.gz",  "a.gz",    "a.stg",     "hello.c,v"};
    return files;
}

// A test name of a kind's file name: its letters and digits ("hello.c,v" gives "hellocv").
inline std::string kindTestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

// Writes the sources the archives hold: src/hello.c, src/H.java and readme.txt.
inline void writeSources(const TempDir& dir)
{
    dir.write("src/hello.c", kHelloC);
    dir.write("src/H.java", kJava);
    dir.write("readme.txt", "archives of the kinds test\n");
}

// Makes the file of that name in the folder with its tool.
inline void makeKindFile(const TempDir& dir, const std::string& file)
{
    const std::string at = dir.path().str();
    writeSources(dir);
    if (file == "hello.exe" || file == "hello.o") {
        const std::vector<std::string> mode =
            file == "hello.o" ? std::vector<std::string>{"-c"} : std::vector<std::string>{};
        std::vector<std::string> argv = {"i686-w64-mingw32-gcc"};
        argv.insert(argv.end(), mode.begin(), mode.end());
        argv.insert(argv.end(), {"-o", file, "src/hello.c"});
        runPeer(argv, at);
    } else if (file == "hello.res") {
        dir.write("hello.rc", kResources);
        runPeer({"i686-w64-mingw32-windres", "-O", "res", "-o", file, "hello.rc"}, at);
    } else if (file == "H.class" || file == "a.jar") {
        dir.write("H.java", kJava);
        runPeer({"javac", "-d", at, "H.java"}, at);
        if (file == "a.jar")
            runPeer({"jar", "cf", file, "H.class"}, at);
    } else if (file == "pic.png") {
        runPeer({"convert", "-size", "16x12", "gradient:red-blue", file}, at);
    } else if (file == "a.zip") {
        runPeer({"zip", "-q", "-r", file, "src", "readme.txt"}, at);
    } else if (file == "a.tar") {
        runPeer({"tar", "cf", file, "src", "readme.txt"}, at);
    } else if (file == "a.tar.gz") {
        runPeer({"tar", "czf", file, "src"}, at);
    } else if (file == "a.gz") {
        const std::string packed = runPeer({"gzip", "-c", "-n", "src/hello.c"}, at).out;
        dir.writeBytes(String(file), std::vector<std::uint8_t>(packed.begin(), packed.end()));
    } else if (file == "a.stg") {
        dir.write("stg/Stream1", "first stream\n");
        dir.write("stg/Storage1/Small", "small\n");
        runPeer({"gsf", "createole", "../a.stg", "Stream1", "Storage1"}, dir.path("stg").str());
    } else if (file == "hello.c,v") {
        dir.write("rcs/hello.c", kHelloC);
        runPeer({"ci", "-q", "-i", "-t-probe", "-minitial", "hello.c"}, dir.path("rcs").str(),
                {{"LOGNAME", "alice"}, {"USER", "alice"}});
        std::filesystem::rename(dir.path("rcs/hello.c,v").str(), dir.path(String(file)).str());
    } else {
        FAIL() << "no fixture for " << file;
    }
}

} // namespace olv::app::kinds
