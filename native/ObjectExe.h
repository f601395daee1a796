// The root of an executable's tree: a named vector that holds the image model (when the
// reader made one), the resources node and the bytes the tree's views point into. The image
// model is also the tree's last child, its "Code" node.
#pragma once

#include "native/ObjectFilePE.h"

#include "platform/runtime/Streams.h"

namespace olv::native {

class ObjectExe : public Extends<ObjectExe, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectExe";
    static constexpr bool s_persistable = false;

    ObjectExe() = default;
    ObjectExe(String name, Ref<IByteArray> source) : Extends(std::move(name)), m_source(std::move(source)) {}

    ObjectFilePE* getImage() const { return m_image.get(); }
    void setImage(Ref<ObjectFilePE> image)
    {
        if (m_image)
            removeObject(m_image.get());
        m_image = std::move(image);
        if (m_image)
            add(m_image);
    }
    ObjectVector* getResources() const { return m_resources.get(); }
    void setResources(Ref<ObjectVector> resources) { m_resources = std::move(resources); }
    IByteArray* getSource() const { return m_source.get(); }

private:
    Ref<ObjectFilePE> m_image;
    Ref<ObjectVector> m_resources;
    Ref<IByteArray> m_source;
};

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::ObjectExe>;
