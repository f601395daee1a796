/*
 * Gives a source tree its popup menu of check items and filters which statements the tree takes
 * in. An item's id leads through switchOf to a bool member, which a command flips before it
 * reloads the object. acceptsObject then reads the preprocessor and define switches for the
 * objects it is asked about.
 */
#include "workspace/ui/CppJavaTreeViewer.h"

namespace olv::workspace {

bool* CppJavaTreeViewer::switchOf(int id)
{
    switch (id) {
    case kShowComments:
        return &m_showComments;
    case kShowPreprocessor:
        return &m_showPreprocessor;
    case kShowDefines:
        return &m_showDefines;
    default:
        return nullptr;
    }
}

Ref<ui::Menu> CppJavaTreeViewer::getViewerPopupMenu()
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addCheckItem(menu.get(), kShowComments, "Show Comments");
    ui::MenuHelper::addCheckItem(menu.get(), kShowPreprocessor, "Show Preprocessor Statements");
    ui::MenuHelper::addCheckItem(menu.get(), kShowDefines, "Show Define Statements");
    ui::MenuHelper::addSeparator(menu.get());
    ui::MenuHelper::addItem(menu.get(), kOptions, "Options...");
    for (int id : {kShowComments, kShowPreprocessor, kShowDefines, kOptions})
        ui::MenuHelper::setState(menu.get(), id, getViewerCommandState(id));
    return menu;
}

// Gives 3 for the disabled item, 2 for a switch that is on, 1 for one that is off and 0 for an
// unknown id.
int CppJavaTreeViewer::getViewerCommandState(int id)
{
    if (id == kOptions)
        return 3;
    const bool* on = switchOf(id);
    return on ? (*on ? 2 : 1) : 0;
}

bool CppJavaTreeViewer::doViewerCommand(int id)
{
    bool* on = switchOf(id);
    if (!on)
        return false;
    *on = !*on;
    reloadObject();
    return true;
}

// The define switch counts only while preprocessor statements are hidden: if it is on, a DefinePre
// still goes to the base class's test while other PreprocessorC statements are refused.
bool CppJavaTreeViewer::acceptsObject(Object* object)
{
    // The code model's statement classes, known here by name only.
    if (!m_showPreprocessor && object && object->isKindOf("PreprocessorC") &&
        !(m_showDefines && object->isKindOf("DefinePre")))
        return false;
    return ObjectTreeViewer::acceptsObject(object);
}

void CppJavaTreeViewer::registerClass()
{
    olv::registerClass<CppJavaTreeViewer>();
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::CppJavaTreeViewer>;
