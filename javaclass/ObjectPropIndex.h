// A constant-pool index paired with the object the class-file reader made of that entry,
// shown as "12   java/lang/Object": the index padded to five columns, then the object.
#pragma once

#include "platform/runtime/ObjectProps.h"

namespace olv::javaclass {

class ObjectPropIndex : public Extends<ObjectPropIndex, ObjectAggregate> {
public:
    static constexpr const char* s_className = "ObjectPropIndex";

    ObjectPropIndex() = default;
    ObjectPropIndex(int index, Ref<Object> object) : m_index(index), m_object(std::move(object)) {}

    int getIndex() const { return m_index; }
    Object* getObject() const { return m_object.get(); }
    Object* getAggregate() const override { return m_object.get(); }
    String toString() const override;

private:
    int m_index = 0;
    Ref<Object> m_object;
};

} // namespace olv::javaclass

extern template class olv::ClassRecord<olv::javaclass::ObjectPropIndex>;
