// Walks that open everything a compound file shows: every page of its structure view with the
// fields of every record, and every storage and stream of its read-only storage view. Failures
// must come as the runtime's exceptions or error nodes; the walks count what they reached.
#pragma once

#include "archives/StgDocStorage.h"
#include "archives/ViewerStg.h"

#include "platform/runtime/ObjectProperties.h"

#include <vector>

namespace olv::archives::testing {

// Opens the node's properties and children, `depth` levels down; answers the nodes reached.
inline int walkStgNode(Object* node, int depth)
{
    int reached = 1;
    auto* collection = dynamic_cast<ObjectCollection*>(node);
    if (!collection || depth == 0)
        return reached;
    try {
        if (collection->hasProperties())
            collection->getProperties();
        if (collection->hasChildren())
            if (Ref<VectorObject> children = collection->getChildren())
                for (const Ref<Object>& child : *children)
                    reached += walkStgNode(child.get(), depth - 1);
    } catch (const Exception&) {
    }
    return reached;
}

inline int walkStgView(ObjectStg& stg)
{
    int reached = 0;
    for (const Ref<Object>& page : stg)
        reached += walkStgNode(page.get(), 3);
    return reached;
}

// Lists every storage and reads every stream (each up to `limit` bytes); answers the elements.
inline int walkStgDocument(const StgDocStorage& storage, std::int64_t limit = 1 << 20)
{
    int reached = 0;
    std::vector<std::uint8_t> buffer;
    for (const StgElementInfo& element : storage.enumElements()) {
        ++reached;
        try {
            if (element.kind == kStgElementStorage) {
                if (Ref<StgDocStorage> sub = storage.openStorage(element.name))
                    reached += walkStgDocument(*sub, limit);
            } else if (Ref<StgDocStream> stream = storage.openStream(element.name)) {
                buffer.resize(static_cast<std::size_t>(std::min(element.size, limit)));
                stream->read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
            }
        } catch (const Exception&) {
        }
    }
    return reached;
}

} // namespace olv::archives::testing
