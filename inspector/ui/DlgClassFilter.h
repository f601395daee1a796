// The class table's filter: the name of the class whose derived classes stay listed.
#pragma once

#include "platform/ui/DialogLayout.h"

namespace olv::inspector {

class DlgClassFilter : public Extends<DlgClassFilter, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgClassFilter";
    static constexpr int ITEM_LABEL = 2, ITEM_NAME = 3;
    static constexpr int kNameColumns = 16;

    DlgClassFilter();
    void layout() override;
    bool updateData(bool save) override;

    String m_className;
};

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::DlgClassFilter>;
