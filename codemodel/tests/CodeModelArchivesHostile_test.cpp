// Damaged archives of code-model trees: every cut and every changed byte of a saved model
// (declarations and calls; methods, expressions and conditionals) loads or fails with the
// archive's error; what loads renders and takes a dictionary.
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

void loadAndRender(const std::vector<std::uint8_t>& bytes, TokenDictionary* dictionary)
{
    try {
        Archive in("damaged.prs", bytes);
        const auto loaded = ref_cast<ObjectFileBlock>(in.readObject("ObjectFileBlock"));
        if (!loaded)
            return;
        testing::renderTree(loaded.get());
        loaded->setDictionary(dictionary);
        testing::renderTree(loaded.get());
    } catch (const ArchiveException&) {
    }
}

// Every cut of the saved file, and each byte set to 0, 0xFF, its top bit flipped and one more.
void damageEveryByte(ObjectFileBlock* file)
{
    Archive out("model.prs");
    out.writeObject(file);
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    const auto other = make<parsing::TokenDictionaryJava>();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        loadAndRender(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)),
            other.get());
        for (const std::uint8_t value : {std::uint8_t(0), std::uint8_t(0xFF), std::uint8_t(bytes[n] ^ 0x80),
                                         std::uint8_t(bytes[n] + 1)}) {
            std::vector<std::uint8_t> changed = bytes;
            changed[n] = value;
            loadAndRender(changed, other.get());
        }
    }
}

TEST(CodeModelDeclarations, DamagedArchivesLoadOrFail)
{
    testing::registerAll();
    damageEveryByte(testing::sampleFile(testing::cppModel()).get());
}

TEST(CodeModelExpressions, DamagedArchivesLoadOrFail)
{
    testing::registerAll();
    damageEveryByte(testing::sampleCodeFile(testing::cppModel()).get());
}

} // namespace
} // namespace olv::codemodel
