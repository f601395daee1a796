// The structure view of a compound file: the ObjectStg with the pages "Header", "FAT",
// "Mini FAT", "Directory" and "Streams" as its children, then the bytes after the directory.
//
// Only the header is read when the view is made; every other page reads its part of the file
// when it is first opened, so a file of hundreds of megabytes shows its first level at once. A
// damaged file shows its header and a node naming what is wrong; a page that meets damage
// when it is opened shows such a node in place of its children. A file whose chains share
// sectors shows a "Warning: " node naming them after its header.
#pragma once

#include "archives/ObjectStg.h"

#include <functional>

namespace olv::archives {

// One page of the view: a named node whose children are built when first asked for.
class StgPage : public Extends<StgPage, StgBase> {
public:
    static constexpr const char* s_className = "StgPage";
    using Builder = std::function<void(ObjectStg& stg, VectorObject& children)>;

    StgPage() = default;
    StgPage(String name, ObjectStg* stg, Builder build);

    const String& getName() const { return m_name; }
    String toString() const override { return m_name; }
    bool hasChildren() override { return true; }
    // Built once; a failure becomes one error node, kept like any other result.
    Ref<VectorObject> getChildren() override;

private:
    String m_name;
    // Pages are children of their file: a counted reference would keep both alive for ever.
    Weak<ObjectStg> m_stg;
    Builder m_build;
    Ref<VectorObject> m_children;
};

// A node that names a failure: "Error: " and the message.
Ref<ObjectVector> stgErrorNode(const String& message);

class ViewerStg : public StgSourceParser<ViewerStg> {
public:
    static constexpr const char* s_className = "ViewerStg";
    ViewerStg();
    // The ObjectStg with its pages, or none when the bytes lack the compound-file signature.
    Ref<Object> parse(const String& name) override;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgPage>;
