// A parsed tree saved through the runtime's archive and loaded back, as the parse cache stores
// it; shared by the tree, code-model and parser tests and the parser fuzz target.
#pragma once

#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/Archive.h"

namespace olv::codemodel::testing {

inline Ref<ObjectFileBlock> saveAndLoad(ObjectFileBlock* file, const char* name = "tree.prs")
{
    Archive out(name);
    out.writeObject(file);
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in(name, bytes);
    return ref_cast<ObjectFileBlock>(in.readObject("ObjectFileBlock"));
}

} // namespace olv::codemodel::testing
