// The common base of the database layer's objects: counted, with nothing of its own.
#pragma once

#include "platform/runtime/CodeObject.h"

namespace olv::database {

class OdbcBase : public Extends<OdbcBase, ObjectRefCount> {
public:
    static constexpr const char* s_className = "OdbcBase";
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcBase>;
