// "CppJavaTreeViewer": a parsed source file as a tree, with switches in its popup menu that
// show or hide comments, preprocessor statements and define statements. A switch takes effect
// by rebuilding the tree.
#pragma once

#include "app/actions/ui/ObjectTreeViewer.h"

namespace olv::workspace {

class CppJavaTreeViewer : public Extends<CppJavaTreeViewer, app::ObjectTreeViewer> {
public:
    static constexpr const char* s_className = "CppJavaTreeViewer";
    static constexpr int kShowComments = 1700;
    static constexpr int kShowPreprocessor = 1701;
    static constexpr int kShowDefines = 1702;
    // Answered by nothing in the system: the item is shown disabled.
    static constexpr int kOptions = 58112;

    Ref<ui::Menu> getViewerPopupMenu() override;
    bool doViewerCommand(int id) override;
    int getViewerCommandState(int id) override;
    bool acceptsObject(Object* object) override;

    bool m_showPreprocessor = true;
    // Define statements stay while preprocessor statements are hidden.
    bool m_showDefines = true;

    static void registerClass();

private:
    bool* switchOf(int id);
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::CppJavaTreeViewer>;
