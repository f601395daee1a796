// The name dialog of files and folders: a stand-in for the properties dialogs until those
// exist, laid out as the folder dialog is (0 OK, 1 Cancel, 3 the name, 5 the path).
#pragma once

#include "platform/ui/DialogLayout.h"

namespace olv::workspace {

class DlgFileSetName : public Extends<DlgFileSetName, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgFileSetName";
    static constexpr int kNameItem = 3, kPathItem = 5;

    DlgFileSetName() : DlgFileSetName("Properties", String(), String(), false) {}
    // The path can be changed only where the node keeps a path of its own (named folders).
    DlgFileSetName(const String& title, const String& name, const String& path, bool pathEditable);

    const String& getName() const { return m_name; }
    const String& getPath() const { return m_path; }

    bool updateData(bool save) override;
    // An empty name is refused.
    bool validateData() override;

private:
    String m_name;
    String m_path;
};

} // namespace olv::workspace
