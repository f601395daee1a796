/*
 * Edits a target through one shared set of records: the pages get pointers into m_options, so
 * pages on the same record see each other's values, and nothing reaches the target before store().
 */
#include "build/ui/CppTargetOptionsSheet.h"

#include "build/SettingsCppCompiler.h"
#include "build/ui/CppOptionPages.h"

#include "platform/ui/TabSheet.h"

namespace olv::build {

CppTargetOptionsSheet::CppTargetOptionsSheet(BuildTarget* target) : m_options(target)
{
    setTitle("C++ Target Compiler Options");
    // The records stay owned by m_options, so a page may use its pointer only while the sheet
    // lives.
    CppCompileOptions* compile = m_options.compile.get();
    CppLinkOptions* link = m_options.link.get();
    CppResourceOptions* resources = m_options.resource.get();
    std::vector<Ref<ui::DialogLayout>> pages;
    if (m_options.getKind() == kToolchainMicrosoft) {
        getTabSheet()->setStyleOption(1);
        pages = {make<Dlg_DevGeneral>(link),           make<Dlg_CppLanguage>(compile),
                 make<Dlg_CppCodeGeneration>(compile), make<Dlg_CppCustomize>(compile),
                 make<Dlg_CppListing>(compile),        make<Dlg_CppPreprocessor>(compile),
                 make<Dlg_CppPrecompiled>(compile),    make<Dlg_CppOptimizations>(compile),
                 make<Dlg_LinkGeneral>(link),          make<Dlg_LinkInput>(link),
                 make<Dlg_LinkOutput>(link),           make<Dlg_Resources>(resources),
                 make<Dlg_Midl>(m_options.midl.get())};
    } else {
        // Every kind other than Microsoft gets these pages.
        pages = {make<Dlg_DevGeneral>(link), make<Dlg_GnuCpp>(compile), make<Dlg_CppPreprocessor>(compile),
                 make<Dlg_GnuLink>(link), make<Dlg_Resources>(resources)};
    }
    for (const Ref<ui::DialogLayout>& page : pages) {
        // The sheet's own OK and Cancel stand for the pages'.
        page->setVisible(IDOK_ITEM, false);
        page->setVisible(IDCANCEL_ITEM, false);
        add(page->getTitle(), page.get());
    }
}

bool CppTargetOptionsSheet::saveData()
{
    // The base call must come first, since it moves the items into the records that store()
    // writes. If it fails, the target's lines stay as they were.
    if (!JTabDialog::saveData())
        return false;
    m_options.store();
    return true;
}

} // namespace olv::build

// The header declares this instantiation extern, so the code is emitted here.
template class olv::ClassRecord<olv::build::CppTargetOptionsSheet>;
