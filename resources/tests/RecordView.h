// Record views of resource bytes for the tests: as indented "name = value" lines, and as
// fields found by a path such as "dlg/items/[2]/pos/x".
#pragma once

#include "resources/ResRecords.h"

#include "platform/runtime/Collections.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace olv::resources::testing {

// The view of the record at the first byte (appendRecordView).
Ref<ObjectVector> recordView(ObjectFields* type, std::span<const std::uint8_t> bytes);
std::vector<std::string> viewLines(const VectorObject& view);

// The property or node of that path, or none.
const Object* findField(const VectorObject& view, const std::string& path);
bool hasField(const VectorObject& view, const std::string& path);
// A number field's value; fails the test (and answers -1) when the path holds none.
std::int64_t numberAt(const VectorObject& view, const std::string& path);
// A property's value text (a string's text, a number's "0x.. NAME" text).
std::string textAt(const VectorObject& view, const std::string& path);
// The node of that path (a nested record or array); fails the test when there is none.
const VectorObject& nodeAt(const VectorObject& view, const std::string& path);

} // namespace olv::resources::testing
