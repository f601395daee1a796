// The class view: "DataClassSetViewer" shows one parsed file's dependency tree (each class
// under its base, files under what they include); "CppJavaClassSetViewer" parses every source
// file of a folder (and, with "Recurse", of its sub-folders) and shows the folder's statistics
// above the same tree. Both keep the diagram model of their last build for the "Diagram" tab.
#pragma once

#include "workspace/ui/DataClassSet.h"

#include "app/actions/ui/ObjectTreeViewer.h"

namespace olv::workspace {

class FileSet;

class DataClassSetViewer : public Extends<DataClassSetViewer, app::ObjectTreeViewer> {
public:
    static constexpr const char* s_className = "DataClassSetViewer";
    static constexpr int kRecurse = 1200;
    static constexpr int kIncludeVariables = 1201;
    static constexpr int kIncludeMethodParameters = 1202;
    static constexpr int kShowInterfaces = 1203;
    static constexpr int kRefresh = 1204;
    static constexpr int kShowIncludeFiles = 1205;
    // Answered by nothing in the system: the item is shown disabled.
    static constexpr int kOptions = 58112;

    DataClassSetViewer();

    Ref<ui::Menu> getViewerPopupMenu() override;
    bool doViewerCommand(int id) override;
    int getViewerCommandState(int id) override;
    void setViewerObjectActions(app::ObjectActions* actions) override;
    void addRootItems() override;

    DataClassSet& getClassSet() { return *m_classSet; }
    // The diagram of a class-set viewer's last build (a new reference); none for other objects.
    static Ref<app::GraphModel> getGraphModel(Object* viewer);

    static void registerClass();

protected:
    // Adds the group nodes as top items and gathers every other node under "Inheritance".
    void addInheritanceGroup(VectorObject* topNodes);

    Ref<DataClassSet> m_classSet;

private:
    bool* switchOf(int id);
};

class CppJavaClassSetViewer : public Extends<CppJavaClassSetViewer, DataClassSetViewer> {
public:
    static constexpr const char* s_className = "CppJavaClassSetViewer";
    // The family of source-code file kinds, the only files the class view parses.
    static constexpr int kSourceFamily = 1;

    CppJavaClassSetViewer();
    void addRootItems() override;

private:
    void addFileSetClasses(FileSet& set, app::ObjectDepIndex& index);
};

void registerClassSetViewerClasses();

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::DataClassSetViewer>;
extern template class olv::ClassRecord<olv::workspace::CppJavaClassSetViewer>;
