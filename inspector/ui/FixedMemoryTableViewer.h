// "FixedMemoryTableViewer": the detail pane's table of the runtime's fixed pools, one row per
// pool with its nine numbers.
#pragma once

#include "app/actions/ui/ObjectTableViewer.h"

namespace olv::inspector {

class FixedMemoryTableViewer : public Extends<FixedMemoryTableViewer, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "FixedMemoryTableViewer";
    FixedMemoryTableViewer();
    // "Name", "Element Size", "Object Count", "Alloc Calls", "Free Calls", "Block Count",
    // "Block Size", "Free Count", "Tracking".
    static const Ref<VectorString>& columnTitles();
    void showObject() override;
};

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::FixedMemoryTableViewer>;
