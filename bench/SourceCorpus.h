// Source files read into memory for the parsing benchmarks: any list of files, and the Java
// files of a source zip (the JDK's src.zip) unpacked into a scratch folder that lives as long
// as the process. Needs unzip (package unzip).
#pragma once

#include "bench/BenchTool.h"

#include "platform/runtime/FileBytes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::bench {

struct Corpus {
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> files;
    std::int64_t bytes = 0;

    void add(const std::string& path)
    {
        files.push_back(readFileBytes(path));
        paths.push_back(path);
        bytes += static_cast<std::int64_t>(files.back().size());
    }
};

struct JavaCorpus : Corpus {
    ScratchDir dir;
    explicit JavaCorpus(const std::string& zip)
    {
        runToolOrThrow({"unzip", "-q", zip, "*.java", "-d", dir.path().string()});
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".java")
                add(e.path().string());
    }
};

// The zip's Java files, read on the first call.
inline JavaCorpus& javaCorpus(const std::string& zip)
{
    static JavaCorpus corpus(zip);
    return corpus;
}

} // namespace olv::bench
