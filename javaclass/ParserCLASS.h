// Reads a class file into the shared code model. Here: its class and the reader state its
// constructor prepares; until the reader is built, parse answers none like its base.
#pragma once

#include "binformats/ParserByteArray.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/TokenDictionary.h"

#include <vector>

namespace olv::javaclass {

class ParserCLASS : public Extends<ParserCLASS, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserCLASS";

    ParserCLASS();

    TokenDictionary* getDictionary() const { return m_dictionary.get(); }
    // The objects of the constant-pool entries, index i at position i - 1.
    VectorObject* getConstants() const { return m_constants.get(); }

private:
    Ref<TokenDictionary> m_dictionary;
    // The offset of each constant-pool entry from the first, index i at position i - 1.
    std::vector<int> m_entryOffsets;
    Ref<VectorObject> m_constants;
    int m_poolStart = 0;
    // Reused to build parameter names.
    StringBuffer m_nameBuffer{16};
    // Class name to the import statement already added for it.
    Ref<HashTableString> m_imports;
};

} // namespace olv::javaclass
