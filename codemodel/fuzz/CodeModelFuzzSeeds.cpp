// Writes the fuzzer's starting files into a folder (made when missing): the saved sample
// models of the save tests (declarations and calls; methods, expressions and conditionals, as
// C++ and as Java; a code file with classes, directives and its pool) and two generated Java
// classes.
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SampleObjectFile.h"
#include "testing/FuzzSeeds.h"
#include "testing/RandomJavaClasses.h"

#include "platform/runtime/Archive.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int olv::fuzzseeds::writeCodeModelSeeds(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    using namespace olv::codemodel::testing;
    registerAll();
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        ModelBuilder model;
        olv::Ref<olv::codemodel::ObjectFileBlock> (*sample)(const ModelBuilder&);
    } seeds[] = {
        {"cpp.prs", cppModel(),
         [](const ModelBuilder& m) {
             return sampleFile(m);
         }},
        {"java.prs", javaModel(),
         [](const ModelBuilder& m) {
             return sampleFile(m);
         }},
        {"cpp-code.prs", cppModel(), &sampleCodeFile},
        {"java-code.prs", javaModel(), &sampleCodeFile},
        {"cpp-file.prs", cppModel(), [](const ModelBuilder& m) -> olv::Ref<olv::codemodel::ObjectFileBlock> {
             return sampleObjectFile(m);
         }}};
    const auto save = [&](const char* name, olv::Object* tree) {
        olv::Archive out(name);
        out.writeObject(tree);
        const std::vector<std::uint8_t> bytes = out.takeBytes();
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    for (const auto& [name, model, sample] : seeds)
        save(name, sample(model).get());
    olv::testing::RandomJavaClasses random(javaModel().d, 7);
    save("java-class-0.prs", random.file(0).get());
    save("java-class-1.prs", random.file(1).get());
    return 0;
}
