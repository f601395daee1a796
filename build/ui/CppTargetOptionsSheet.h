// "C++ Target Compiler Options": a target's tool lines as pages of settings. The sheet reads the
// lines into the option records (CppOptions.h), shows the pages of the target's toolchain kind
// (thirteen for a Microsoft configuration, five for a GNU one) and, on OK, writes the records
// back into the lines, which marks the target and its project modified. Cancel changes nothing.
#pragma once

#include "build/CppOptions.h"

#include "platform/ui/DialogLayout.h"

namespace olv::build {

class CppTargetOptionsSheet : public Extends<CppTargetOptionsSheet, ui::JTabDialog> {
public:
    static constexpr const char* s_className = "CppTargetOptionsSheet";
    static constexpr bool s_persistable = false;

    explicit CppTargetOptionsSheet(BuildTarget* target);
    const CppTargetOptions& getOptions() const { return m_options; }
    // The pages take back their items, then the records are written into the target.
    bool saveData() override;

private:
    CppTargetOptions m_options;
};

} // namespace olv::build
extern template class olv::ClassRecord<olv::build::CppTargetOptionsSheet>;
