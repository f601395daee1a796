// Shows a class file as a tree of its records: the file header with the constant pool, then
// the class with its interfaces, fields, methods and attributes. Created by class name for
// files of the class-file type.
#pragma once

#include "binformats/ParserByteArray.h"
#include "platform/runtime/ObjectByteArray.h"

namespace olv::javaclass {

class ViewerCLASS : public Extends<ViewerCLASS, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerCLASS";

    ViewerCLASS();
    // The tree of the held bytes, or none when they do not start with the class-file magic
    // (the previous tree is then kept). A damaged file raises EFormat naming the offset.
    Ref<Object> parse(const String& name) override;
    // The tree of the last successful parse.
    ObjectByteArray* getResult() const { return m_result.get(); }

private:
    // Appends the fields of a record read at the position to the node; answers its size.
    int appendRecord(ObjectByteArray& node, ObjectFields* record);
    void skipConstantPool();

    Ref<ObjectByteArray> m_result;
};

} // namespace olv::javaclass

extern template class olv::ClassRecord<olv::javaclass::ViewerCLASS>;
