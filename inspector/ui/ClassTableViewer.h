// "ClassTableViewer": the registered classes as a table, one row per class node with the
// columns of the class handler, and "Filter..." to keep only the classes derived from one.
#pragma once

#include "app/actions/ui/ObjectTableViewer.h"

namespace olv::inspector {

class ClassTableViewer : public Extends<ClassTableViewer, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "ClassTableViewer";
    static constexpr int kFilterCommand = 1206;
    // Widths in average characters; the last column fills the rest. Pointers are 64-bit: the
    // column shows them whole.
    static constexpr double kNameWidth = 20, kNumberWidth = 6, kPointerWidth = 15, kFillerWidth = 1000;
    // The grid's cell format of numbers and pointers.
    static constexpr int kNumberFormat = 5;

    Ref<ui::Menu> getViewerPopupMenu() override;
    bool doViewerCommand(int command) override;
    bool acceptsObject(Object* object) override;
    void configureColumns() override;

    ClassHelper* getFilterClass() const { return m_filterClass; }
    // The rows derived from the class only (none: every row); rebuilds the rows when it
    // changes.
    void setFilterClass(ClassHelper* cls);

private:
    ClassHelper* m_filterClass = nullptr;
};

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::ClassTableViewer>;
