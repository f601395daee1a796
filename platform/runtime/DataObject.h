// DataObject: the base of every object that is saved and loaded through its field list.
#pragma once

#include "Object.h"

namespace olv {

class Archive;

class DataObject : public Extends<DataObject, Object> {
public:
    static constexpr const char* s_className = "DataObject";
    // Marks the persistable branch of the class tree (see classOf).
    using DataObjectTag = void;

    // Reads or writes the declared fields of this object's class chain, the root class's first.
    void serialize(Archive& ar) override;
    // The same for the fields of `cls` and its bases only; a subclass with a record of its own
    // calls it for the part its bases declare.
    void serializeClass(Archive& ar, const ClassHelper* cls);
    // Drops every object this one holds through its declared fields, breaking cycles; called on
    // the objects of an archive that failed to load.
    virtual void clearReferences();

    // Writes the whole graph reachable from this object to a file; the file is replaced only
    // once everything was written. Throws IOException.
    void saveObject(const String& fileName);
    // Reads one object graph from a file, whose top object must be of the given class.
    static Ref<DataObject> loadObject(const String& fileName, std::string_view className = "DataObject");

    // The one shared instance equal (equals and hashCode) to `value`; the first such value
    // given becomes that instance.
    static Ref<Object> getUnique(Object* value);
};

} // namespace olv

extern template class olv::ClassRecord<olv::DataObject>;
