// The registration tables of the code-model tests: each class made by its registered name, on
// the expected base class, declaring its own fields in the expected order.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace olv::codemodel::testing {

struct ClassRow {
    const char* name;
    const char* base;
    std::vector<const char*> fields;
};

inline void expectRegisteredClasses(std::span<const ClassRow> rows)
{
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Ref<Object> o = globalRuntime().createObject(row.name);
        ASSERT_TRUE(o);
        const ClassHelper* c = o->getClass();
        EXPECT_EQ(c->getClassName(), row.name);
        EXPECT_EQ(c->getBaseClassName(), row.base);
        EXPECT_TRUE(c->isPersistable());
        const ObjectFields& fields = c->getFields();
        ASSERT_EQ(fields.getFieldCount(), static_cast<int>(row.fields.size()));
        for (int i = 0; i < fields.getFieldCount(); ++i)
            EXPECT_EQ(fields.getFieldName(i), row.fields[static_cast<std::size_t>(i)]);
    }
}

} // namespace olv::codemodel::testing
