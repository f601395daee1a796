// The build model: what a workspace (".dsw") and its projects (".dsp") describe, in a form the
// build engine runs. A workspace holds projects; a project its configurations (targets), its
// source groups and files, and the projects it depends on; every node holds the setting lines
// of the file as property lines (BuildProperties.h). The nodes are parsed-document blocks, so
// the lines the reader does not turn into model objects stay as comment children, and the
// generic tree viewers show a project as a tree.
//
// Where each node lives: a project's targets, groups and dependencies are in its own lists
// (m_targets, m_groups, m_dependencies), each target's and group's parent being the project;
// a group's source files in its m_files, nested groups and comments among its children; the
// per-configuration settings of a file are targets among the file's children; source files
// outside any group and comment lines are the project's own children. A project keeps the
// dictionary of the file it was read from, which its comments' tokens need; a workspace's
// projects each keep their own.
#pragma once

#include "build/BuildProperties.h"

#include "codemodel/ParsedDocumentTree.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace olv::build {

class BuildWorkspace;

class BuildC : public Extends<BuildC, codemodel::ObjectBlock> {
public:
    static constexpr const char* s_className = "BuildC";

    BuildC() = default;
    // The name is the file-name part of the text without its extension.
    explicit BuildC(const String& name);

    void setNameFromPath(const String& path);
    void setName(String text) { m_name = std::move(text); }
    const String& getName() const { return m_name; }
    bool isModified() const { return m_isModified; }
    void setModified() { m_isModified = true; }
    void clearModified() { m_isModified = false; }

    String toString() const override { return m_name; }
    bool hasProperties() override { return getPropertyCount() > 0; }
    Ref<VectorObject> getProperties() override;
    // The property lines; none before the first is added.
    const ObjectGroup* getPropertyGroup() const { return m_properties.get(); }
    int getPropertyCount() const { return m_properties ? m_properties->size() : 0; }
    BuildProperty* getPropertyAt(int index) const;

    // The first line of that exact name whose BASE flag is `base`; -1 when none.
    int findProperty(const String& name, bool base) const;
    BuildProperty* getProperty(const String& name, bool base) const;
    String getPropertyValue(const String& name, bool base) const;
    // Gives the non-BASE line of that name the value: a new shared line takes its place, since
    // the line there may be shared with other nodes. None when there is no such line.
    BuildProperty* setPropertyValue(const String& name, const String& value);
    // Appends the shared instance of the line and answers it.
    BuildProperty* addProperty(BuildProperty* property);
    // Appends a line that is a shared instance already (one addProperty answered before).
    void addSharedProperty(BuildProperty* shared);
    // Puts the shared instance of a line in place of the one at the index (an edited line).
    void replaceProperty(int index, BuildProperty* property);
    void removeProperty(int index);

    // A child goes to the children and the layout; taken out, it leaves both.
    void addChild(Object* object) override;
    void insertChild(int index, Object* object) override;
    void removeChild(Object* object) override;

    // The kinds of the node's items in the order they were added, one letter an item: 'c' a
    // child, 'p' a property line, 't' a target, 'g' a group, 'f' a file of a group. The k-th
    // letter of a kind stands for the k-th item of its list; a project file is written back
    // in this order. Not saved: a node loaded from an archive has none.
    const std::string& getLayout() const { return m_layout; }

    static void declareFields(ObjectFields& fields);

protected:
    ObjectGroup& properties();
    // Inserts the kind before the letter that stands for item `index` of its list (appends
    // when there is none), or takes that letter out.
    void insertLayout(char kind, int index);
    void eraseLayout(char kind, int index);

    String m_name;
    Ref<ObjectGroup> m_properties;
    bool m_isModified = false;
    std::string m_layout;
};

class BuildSourceFile : public Extends<BuildSourceFile, BuildC> {
public:
    static constexpr const char* s_className = "BuildSourceFile";
    using Extends::Extends;
    // The file name without its folders.
    String toString() const override;
};

class BuildGroup : public Extends<BuildGroup, BuildC> {
public:
    static constexpr const char* s_className = "BuildGroup";

    // Without a file list, as a group loaded from an archive starts.
    BuildGroup() = default;
    explicit BuildGroup(const String& name);

    // A source file goes to the group's files, anything else among its children.
    void addChild(Object* object) override;
    // Nested groups count too: a group holding only groups is not shown empty.
    bool hasChildren() override { return getFileCount() > 0 || getChildCount() > 0; }
    // The group's own children, then its files.
    Ref<VectorObject> getChildren() override;
    int getFileCount() const { return m_files ? m_files->size() : 0; }
    const VectorObject* getFiles() const { return m_files.get(); }
    void setParent(codemodel::ObjectTokenized* parent, TokenDictionary* dictionary) override;

    static void declareFields(ObjectFields& fields);

private:
    Ref<VectorObject> m_files;
};

class BuildTarget : public Extends<BuildTarget, BuildC> {
public:
    static constexpr const char* s_className = "BuildTarget";
    using Extends::Extends;
    // The name after its first '-' and the character after that ("Win32 Debug" of the project
    // name, " - " and "Win32 Debug"); the whole name without a '-' before its last two characters.
    String getConfigName() const;
};

class BuildDependency : public Extends<BuildDependency, DataObject> {
public:
    static constexpr const char* s_className = "BuildDependency";

    BuildDependency() = default;
    BuildDependency(String project, String fileName)
        : m_strProject(std::move(project)), m_strFileName(std::move(fileName))
    {}
    const String& getProject() const { return m_strProject; }
    // The project file; empty for a dependency read from a workspace file.
    const String& getFileName() const { return m_strFileName; }

    static void declareFields(ObjectFields& fields);

private:
    String m_strProject;
    String m_strFileName;
};

class BuildProject : public Extends<BuildProject, BuildC> {
public:
    static constexpr const char* s_className = "BuildProject";

    BuildProject();

    // The name from the name path, the file name, and the parent (may be none).
    void init(codemodel::ObjectTokenized* parent, const String& namePath, const String& fileName);

    // Groups, targets (which get the project as their parent) and dependencies go to their
    // lists, anything else among the project's children.
    void addChild(Object* object) override;
    // A target, as addChild files one.
    void addTarget(BuildTarget* target);
    void setParent(codemodel::ObjectTokenized* parent, TokenDictionary* dictionary) override;

    const String& getFileName() const { return m_fileName; }
    void setFileName(String fileName) { m_fileName = std::move(fileName); }
    BuildWorkspace* getWorkspace() const;
    // The object that held the archive the project was loaded from (a workspace file), or none.
    Object* getOwner() const { return m_owner.get(); }

    const ObjectGroup* getGroups() const { return m_groups.get(); }
    const ObjectGroup* getTargets() const { return m_targets.get(); }
    const ObjectGroup* getDependencies() const { return m_dependencies.get(); }
    int getTargetCount() const { return m_targets ? m_targets->size() : 0; }
    BuildTarget* getTargetAt(int index) const;
    // The first target whose name contains the text.
    BuildTarget* findTarget(const String& text) const;
    // Takes a target out of the targets; false when it is not one of them.
    bool removeTarget(Object* target);
    // The configuration of the "CFG" line (after its " - "); empty without one.
    String getActiveConfig() const;
    // Appends a dependency; an empty name is the file's name without extension.
    void addDependency(const String& name, const String& fileName);

    // Called once the project's own file is read: the lines a workspace file adds to the
    // project afterwards (its section's comments) belong to that file, not to the layout.
    void markFileRead() { m_fileRead = true; }
    bool isFileRead() const { return m_fileRead; }
    // The line of the project file a property line was read from, as written; none for a line
    // made or changed since. The line's instance is held, so that no later line takes its place.
    void noteLineText(BuildProperty* property, String text);
    const String* getLineText(const BuildProperty* property) const;

    // The project's dictionary goes first, as a file block's does; loading takes the file name
    // from the archive, the parent from its owner when there is none, and links every target
    // and group back to the project.
    void serialize(Archive& ar) override;

    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_groups;
    Ref<ObjectGroup> m_targets;
    Ref<ObjectGroup> m_dependencies;
    String m_fileName;
    Weak<Object> m_owner;
    bool m_fileRead = false;
    std::unordered_map<const BuildProperty*, std::pair<Ref<BuildProperty>, String>> m_lineTexts;
};

class BuildWorkspace : public Extends<BuildWorkspace, BuildC> {
public:
    static constexpr const char* s_className = "BuildWorkspace";

    BuildWorkspace() : m_projects(make<VectorObject>()) {}
    BuildWorkspace(const String& name, String fileName);

    // A project goes to the projects, anything else among the workspace's children.
    void addChild(Object* object) override;
    BuildProject* findProject(const String& name) const;
    int getProjectCount() const { return m_projects ? m_projects->size() : 0; }
    BuildProject* getProjectAt(int index) const;
    const String& getFileName() const { return m_fileName; }
    bool hasChildren() override { return getProjectCount() > 0; }
    // The projects (the workspace's comment lines are not shown).
    Ref<VectorObject> getChildren() override;

    static void declareFields(ObjectFields& fields);

private:
    Ref<VectorObject> m_projects;
    String m_fileName;
};

// Registers the sixteen classes of the model with their field lists; a second call changes nothing.
void registerBuildModelClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::BuildC>;
extern template class olv::ClassRecord<olv::build::BuildSourceFile>;
extern template class olv::ClassRecord<olv::build::BuildGroup>;
extern template class olv::ClassRecord<olv::build::BuildTarget>;
extern template class olv::ClassRecord<olv::build::BuildDependency>;
extern template class olv::ClassRecord<olv::build::BuildProject>;
extern template class olv::ClassRecord<olv::build::BuildWorkspace>;
