// Damaged archives of code-model trees: every cut and every changed byte of a saved model
// (declarations and calls; methods, expressions and conditionals; a code file with classes,
// directives and its pool) loads or fails with the archive's error; what loads renders and
// takes a dictionary and prints as Java.
#include "codemodel/FormaterJava.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SampleObjectFile.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

// A loaded code file's pool answers its lookups and takes new entries, whatever it held.
void usePool(ObjectFileC* file, TokenDictionary* dictionary)
{
    ObjectPoolC* pool = file ? file->getObjectPool() : nullptr;
    if (!pool)
        return;
    const Token name = dictionary->getToken("shapes");
    pool->findNamespace(name);
    pool->getNamespace(name);
    pool->getConstant(dictionary->getNumberToken("42"));
    pool->getIdentifier(name);
    pool->addUnresolved(nullptr, file);
    pool->replaceUnresolvedBlock(file, nullptr);
}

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
        usePool(ref_cast<ObjectFileC>(loaded).get(), dictionary);
        // Whatever loaded prints as Java.
        make<FormaterJava>()->format(loaded.get(), newByteArrayStream().get());
    } catch (const ArchiveException&) {
    }
}

// Every cut of the saved file, and each byte set to 0, 0xFF, its top bit flipped and one more.
// A byte that already holds 0 or 0xFF would give the whole file again: it is loaded once.
void damageEveryByte(ObjectFileBlock* file)
{
    Archive out("model.prs");
    out.writeObject(file);
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    const auto other = make<parsing::TokenDictionaryJava>();
    loadAndRender(bytes, other.get());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        loadAndRender(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)),
            other.get());
        for (const std::uint8_t value : {std::uint8_t(0), std::uint8_t(0xFF), std::uint8_t(bytes[n] ^ 0x80),
                                         std::uint8_t(bytes[n] + 1)}) {
            if (value == bytes[n])
                continue;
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

TEST(CodeModelPool, DamagedArchivesLoadOrFail)
{
    testing::registerAll();
    damageEveryByte(testing::sampleObjectFile(testing::cppModel()).get());
}

} // namespace
} // namespace olv::codemodel
