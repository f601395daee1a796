// Decompiles class files for tests the way "View Formatted" prints them: the reader over the
// class's file with its nested classes read from the same folder, then the Java formatter.
#pragma once

#include "javaclass/tests/ClassFileReader.h"

#include "codemodel/FormaterJava.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::javaclass::testing {

struct Decompiled {
    std::string source;
    int problems = 0;
    std::string error; // the reader's complaint; empty when it read the file
};

// The source of the class in the file, as the program shows it.
inline Decompiled decompileFile(const std::filesystem::path& file)
{
    Decompiled out;
    const std::vector<std::uint8_t> bytes = readFileBytes(String(file.string()));
    auto reader = make<ParserCLASS>();
    reader->setData(bytes.data(), static_cast<int>(bytes.size()));
    reader->setSourceFolder(String(file.parent_path().string()));
    try {
        const Ref<Object> parsed = reader->parse(String(file.filename().string()));
        const auto text = newByteArrayStream();
        make<codemodel::FormaterJava>()->format(parsed.get(), text.get());
        out.source.assign(text->bytes().begin(), text->bytes().end());
        out.problems = reader->getDecompileProblems();
    } catch (const Throwable& e) {
        out.error = e.getMessage().str();
    }
    return out;
}

// The class files below the folder that hold top-level classes ("a/b/C.class", no '$'), by
// their path from it without ".class", in name order.
inline std::vector<std::string> topLevelClasses(const std::filesystem::path& root)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(e.path(), root).string();
        if (e.path().extension() == ".class" && name.find('$') == std::string::npos &&
            e.path().stem() != "module-info" && e.path().stem() != "package-info")
            out.push_back(name.substr(0, name.size() - 6));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace olv::javaclass::testing
