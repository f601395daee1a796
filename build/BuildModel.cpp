/*
 * Implements the tree of workspaces, projects, groups, targets and properties. The addChild
 * overrides sort nodes into typed lists and leave the rest to the inherited block. Beside the
 * lists, m_layout holds one letter per recorded item (p, c, f, g or t) to keep the order in which
 * kinds are mixed, so a change to a list with letters must change the string too. Parents and
 * dictionaries are handed down through setParent, which also relinks a project after loading.
 * Lists can be null, so they are tested or made before use.
 */
#include "build/BuildModel.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"

namespace olv::build {

using codemodel::ObjectTokenized;

// --- BuildC -------------------------------------------------------------------------------

BuildC::BuildC(const String& name) : BuildC()
{
    setNameFromPath(name);
}

void BuildC::setNameFromPath(const String& path)
{
    m_name = Path::getName(path);
}

ObjectGroup& BuildC::properties()
{
    // A node loaded from an archive may come without its list.
    if (!m_properties)
        m_properties = make<ObjectGroup>();
    return *m_properties;
}

// A missing list yields a fresh empty vector and, unlike in properties(), is not created on the
// node.
Ref<VectorObject> BuildC::getProperties()
{
    return m_properties ? m_properties->getChildren() : make<VectorObject>();
}

// The range test also serves getProperty and setPropertyValue, which pass on the -1 of a failed
// search and rely on getting null back.
BuildProperty* BuildC::getPropertyAt(int index) const
{
    if (!m_properties || index < 0 || index >= m_properties->size())
        return nullptr;
    return asKindOf<BuildProperty>(m_properties->get(index));
}

// The base flag is part of the key: a property with the right name but the other flag is passed
// over. Among equals the first wins.
int BuildC::findProperty(const String& name, bool base) const
{
    const int count = getPropertyCount();
    for (int i = 0; i < count; ++i) {
        const BuildProperty* property = getPropertyAt(i);
        if (property && property->isBase() == base && property->getName() == name)
            return i;
    }
    return -1;
}

BuildProperty* BuildC::getProperty(const String& name, bool base) const
{
    return getPropertyAt(findProperty(name, base));
}

String BuildC::getPropertyValue(const String& name, bool base) const
{
    const BuildProperty* property = getProperty(name, base);
    return property ? property->getValue() : String();
}

// Replaces the property with a new object instead of editing it, because the held one may be
// shared with other nodes. The name, add and base flags are carried over. Only a non-base property
// is changed, and a missing one is not added: the answer is then null. The layout stays as it is,
// since the item keeps its place.
BuildProperty* BuildC::setPropertyValue(const String& name, const String& value)
{
    const int index = findProperty(name, false);
    const BuildProperty* old = getPropertyAt(index);
    if (!old)
        return nullptr;
    const Ref<BuildProperty> line = make<BuildProperty>(old->getName(), value, old->getAdd(), old->isBase());
    const Ref<Object> shared = shareValue(line.get());
    properties().set(index, shared);
    return static_cast<BuildProperty*>(shared.get());
}

BuildProperty* BuildC::addProperty(BuildProperty* property)
{
    if (!property)
        return nullptr;
    // The list holds what shareValue answers, which need not be the object passed in, so callers
    // must go on with the returned pointer.
    const Ref<Object> shared = shareValue(property);
    properties().add(shared);
    m_layout += 'p';
    return static_cast<BuildProperty*>(shared.get());
}

// For a property that has already been through shareValue, which is therefore not called again.
void BuildC::addSharedProperty(BuildProperty* shared)
{
    if (!shared)
        return;
    properties().add(Ref<Object>(shared));
    m_layout += 'p';
}

void BuildC::replaceProperty(int index, BuildProperty* property)
{
    if (!property || index < 0 || index >= getPropertyCount())
        return;
    // The number and order of properties do not change, so the layout needs no update.
    properties().set(index, shareValue(property));
}

void BuildC::removeProperty(int index)
{
    if (index < 0 || index >= getPropertyCount())
        return;
    properties().remove(index);
    // The index counts only the letters of its kind: removing property 1 from "pcp" leaves "pc".
    eraseLayout('p', index);
}

void BuildC::addChild(Object* object)
{
    ObjectBlock::addChild(object);
    m_layout += 'c';
}

void BuildC::insertChild(int index, Object* object)
{
    ObjectBlock::insertChild(index, object);
    insertLayout('c', index);
}

void BuildC::removeChild(Object* object)
{
    // The position must be found before the removal, since afterwards it is lost. An object that
    // is not a child leaves the layout alone.
    int index = 0;
    while (index < getChildCount() && getChild(index) != object)
        ++index;
    const bool held = index < getChildCount();
    ObjectBlock::removeChild(object);
    if (held)
        eraseLayout('c', index);
}

namespace {

// Where the letter for item `index` of a kind stands; npos when the layout has no such letter.
std::size_t layoutPosition(const std::string& layout, char kind, int index)
{
    // The index counts down only on letters of the right kind, because && skips the decrement on
    // the others. In "pcpc", kind c with index 1 gives position 3.
    for (std::size_t at = 0; at < layout.size(); ++at)
        if (layout[at] == kind && index-- == 0)
            return at;
    return std::string::npos;
}

} // namespace

// The new letter goes in front of the one that now has this index, or at the end when there is
// none, as when inserting behind the last item of the kind.
void BuildC::insertLayout(char kind, int index)
{
    const std::size_t at = layoutPosition(m_layout, kind, index);
    m_layout.insert(at == std::string::npos ? m_layout.size() : at, 1, kind);
}

void BuildC::eraseLayout(char kind, int index)
{
    if (const std::size_t at = layoutPosition(m_layout, kind, index); at != std::string::npos)
        m_layout.erase(at, 1);
}

// m_layout is not declared here, so a node filled from these fields alone has items without
// letters; insertLayout then appends and eraseLayout does nothing.
void BuildC::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &BuildC::m_name);
    fields.addObject("m_properties", "Object", &BuildC::m_properties);
    fields.addBoolean("m_isModified", &BuildC::m_isModified).setTransient();
}

// --- BuildSourceFile, BuildGroup, BuildTarget ---------------------------------------------

String BuildSourceFile::toString() const
{
    return Path::getFileName(m_name);
}

BuildGroup::BuildGroup(const String& name) : Extends(name), m_files(make<VectorObject>()) {}

// Files go to their own list with the letter f, and other nodes to the inherited block.
void BuildGroup::addChild(Object* object)
{
    auto* file = asKindOf<BuildSourceFile>(object);
    if (!file) {
        BuildC::addChild(object);
        return;
    }
    if (!m_files)
        m_files = make<VectorObject>();
    m_files->add(Ref<Object>(file));
    m_layout += 'f';
    // A file that already has a parent or a dictionary keeps it; the group fills in only what is
    // missing.
    if (!file->getParent())
        file->linkParent(this);
    if (!file->getDictionary() && getDictionary())
        file->setDictionary(getDictionary());
}

Ref<VectorObject> BuildGroup::getChildren()
{
    // Builds a new vector with the inherited children first and the files after them, whatever
    // their order in the layout: "fcf" comes out as c, f, f. Adding to the answer does not change
    // the group.
    auto children = make<VectorObject>();
    if (const ObjectGroup* own = getObjects())
        for (const Ref<Object>& child : own->items())
            children->add(child);
    if (m_files)
        for (const Ref<Object>& file : m_files->items())
            children->add(file);
    return children;
}

void BuildGroup::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BuildC::setParent(parent, dictionary);
    // The base knows nothing of m_files, so the files have to be handed the parent and dictionary
    // here.
    if (m_files)
        for (const Ref<Object>& file : m_files->items())
            passParent(file.get(), this, dictionary);
}

void BuildGroup::declareFields(ObjectFields& fields)
{
    fields.addVector("m_files", "BuildSourceFile", &BuildGroup::m_files);
}

// Cuts off the text up to the dash and the character after it: in "Name - Win32 Debug" the dash is
// at 5, so the answer starts at 7 with "Win32 Debug". A name with no dash, or with at most one
// character behind it, is returned whole.
String BuildTarget::getConfigName() const
{
    const int dash = m_name.indexOf('-');
    if (dash < 0 || dash >= m_name.length() - 2)
        return m_name;
    return m_name.substring(dash + 2);
}

void BuildDependency::declareFields(ObjectFields& fields)
{
    fields.addString("m_strProject", &BuildDependency::m_strProject);
    fields.addString("m_strFileName", &BuildDependency::m_strFileName);
}

// --- BuildProject -------------------------------------------------------------------------

BuildProject::BuildProject()
    : m_groups(make<ObjectGroup>()), m_targets(make<ObjectGroup>()), m_dependencies(make<ObjectGroup>())
{}

void BuildProject::init(ObjectTokenized* parent, const String& namePath, const String& fileName)
{
    setNameFromPath(namePath);
    m_fileName = fileName;
    linkParent(parent);
}

void BuildProject::addChild(Object* object)
{
    if (auto* group = asKindOf<BuildGroup>(object)) {
        if (!m_groups)
            m_groups = make<ObjectGroup>();
        m_groups->add(Ref<Object>(group));
        m_layout += 'g';
        if (!group->getParent())
            group->setParent(this, getDictionary());
        return;
    }
    if (auto* target = asKindOf<BuildTarget>(object)) {
        addTarget(target);
        return;
    }
    if (auto* dependency = asKindOf<BuildDependency>(object)) {
        if (!m_dependencies)
            m_dependencies = make<ObjectGroup>();
        // Dependencies get no letter in the layout, unlike groups and targets.
        m_dependencies->add(Ref<Object>(dependency));
        return;
    }
    // Once the file has been read, other children bypass BuildC::addChild, so they join the block
    // without a letter c in the layout.
    if (m_fileRead)
        ObjectBlock::addChild(object);
    else
        BuildC::addChild(object);
}

void BuildProject::addTarget(BuildTarget* target)
{
    if (!m_targets)
        m_targets = make<ObjectGroup>();
    m_targets->add(Ref<Object>(target));
    // A new configuration joins the others, where the file has them.
    const std::size_t last = m_layout.rfind('t');
    // With "pttg" the last t is at 2, so the new one goes to 3 and gives "ptttg". With no t yet,
    // it goes at the end.
    m_layout.insert(last == std::string::npos ? m_layout.size() : last + 1, 1, 't');
    // A project without a dictionary lets the target keep its own instead of clearing it.
    target->setParent(this, getDictionary() ? getDictionary() : target->getDictionary());
}

void BuildProject::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BuildC::setParent(parent, dictionary);
    // Groups and targets live outside the inherited block and must be passed the links separately;
    // dependencies receive none.
    for (const ObjectGroup* list : {m_groups.get(), m_targets.get()})
        if (list)
            for (const Ref<Object>& node : list->items())
                passParent(node.get(), this, dictionary);
}

BuildWorkspace* BuildProject::getWorkspace() const
{
    return asKindOf<BuildWorkspace>(getParent());
}

BuildTarget* BuildProject::getTargetAt(int index) const
{
    if (!m_targets || index < 0 || index >= m_targets->size())
        return nullptr;
    return asKindOf<BuildTarget>(m_targets->get(index));
}

// Matches any part of the name and answers the first hit, so "Debug" finds "App - Win32 Debug".
// The text must be specific enough to tell the targets apart.
BuildTarget* BuildProject::findTarget(const String& text) const
{
    for (int i = 0; i < getTargetCount(); ++i) {
        BuildTarget* target = getTargetAt(i);
        if (target && target->getName().indexOf(text) >= 0)
            return target;
    }
    return nullptr;
}

bool BuildProject::removeTarget(Object* target)
{
    if (!m_targets)
        return false;
    // Taken before the removal, because eraseLayout needs the place the target had among the
    // targets.
    const int index = m_targets->indexOf(target);
    if (!m_targets->removeObject(target))
        return false;
    eraseLayout('t', index);
    return true;
}

// The first text noted for a property stays: try_emplace ignores a later one. The entry also holds
// a Ref to the property, so the address used as its key cannot pass to another object while the
// entry exists.
void BuildProject::noteLineText(BuildProperty* property, String text)
{
    if (property)
        m_lineTexts.try_emplace(property, Ref<BuildProperty>(property), std::move(text));
}

// Looks up by object identity, so an equal property that is a different object has no text. The
// pointer leads into the map and is good only while the entry stays there.
const String* BuildProject::getLineText(const BuildProperty* property) const
{
    const auto it = m_lineTexts.find(property);
    return it == m_lineTexts.end() ? nullptr : &it->second.second;
}

// Takes what follows the first " - " of the CFG property: for "App - Win32 Debug" the match is at
// 3 and the answer starts at 6. The spaces keep a plain hyphen in the project name from counting.
// Without a separator the whole value is returned, and without CFG an empty string.
String BuildProject::getActiveConfig() const
{
    const String config = getPropertyValue("CFG", false);
    const int dash = config.indexOf(" - ");
    return dash < 0 ? config : config.substring(dash + 3);
}

void BuildProject::addDependency(const String& name, const String& fileName)
{
    if (!m_dependencies)
        m_dependencies = make<ObjectGroup>();
    // An empty name is replaced by one derived from the file name.
    m_dependencies->add(make<BuildDependency>(name.isEmpty() ? Path::getName(fileName) : name, fileName));
}

// The dictionary goes through the archive before the fields, and both directions keep this order.
// Only loading goes on to restore the links.
void BuildProject::serialize(Archive& ar)
{
    ar.ioObject(m_d, "TokenDictionary");
    DataObject::serialize(ar);
    if (ar.IsStoring())
        return;
    // Set after the fields are read, so the archive's own name replaces the stored m_fileName.
    m_fileName = ar.getName();
    ObjectTokenized* parent = getParent();
    if (!parent) {
        // Only a project without a parent takes the archive's owner, which also serves as parent
        // if it is an ObjectTokenized.
        m_owner = ar.getOwner();
        parent = asKindOf<ObjectTokenized>(ar.getOwner());
    }
    // Without a held dictionary the handing on cannot stop at this block: every node of the
    // loaded tree gets the dictionary and its parent link.
    const Ref<TokenDictionary> dictionary = std::move(m_d);
    setParent(parent, dictionary.get());
}

void BuildProject::declareFields(ObjectFields& fields)
{
    fields.addObject("m_groups", "Object", &BuildProject::m_groups);
    fields.addObject("m_targets", "Object", &BuildProject::m_targets);
    fields.addObject("m_dependencies", "Object", &BuildProject::m_dependencies);
    fields.addString("m_fileName", &BuildProject::m_fileName);
}

// --- BuildWorkspace -----------------------------------------------------------------------

BuildWorkspace::BuildWorkspace(const String& name, String fileName)
    : Extends(name), m_projects(make<VectorObject>()), m_fileName(std::move(fileName))
{}

// Projects are kept in their own list and get no letter in the layout; other nodes take the
// inherited way.
void BuildWorkspace::addChild(Object* object)
{
    auto* project = asKindOf<BuildProject>(object);
    if (!project) {
        BuildC::addChild(object);
        return;
    }
    if (!m_projects)
        m_projects = make<VectorObject>();
    m_projects->add(Ref<Object>(project));
    // The project keeps the dictionary of its own file.
    if (!project->getParent())
        project->linkParent(this);
}

BuildProject* BuildWorkspace::getProjectAt(int index) const
{
    if (!m_projects || index < 0 || index >= m_projects->size())
        return nullptr;
    return asKindOf<BuildProject>(m_projects->get(index));
}

BuildProject* BuildWorkspace::findProject(const String& name) const
{
    for (int i = 0; i < getProjectCount(); ++i) {
        BuildProject* project = getProjectAt(i);
        if (project && project->getName() == name)
            return project;
    }
    return nullptr;
}

Ref<VectorObject> BuildWorkspace::getChildren()
{
    // Answers a new vector of the projects alone, so children that went to the inherited block do
    // not appear, and adding to the answer does not change the workspace.
    return m_projects ? make<VectorObject>(m_projects->items()) : make<VectorObject>();
}

void BuildWorkspace::declareFields(ObjectFields& fields)
{
    fields.addVector("m_projects", "BuildProject", &BuildWorkspace::m_projects);
    fields.addString("m_fileName", &BuildWorkspace::m_fileName);
}

// Enters the model's classes for creation by name, after those of the parsed documents. A new node
// class needs a line here and a ClassRecord instantiation below.
void registerBuildModelClasses()
{
    codemodel::registerParsedDocumentClasses();
    registerClass<BuildProperty>();
    registerClass<BuildParam>();
    registerClass<CppParam>();
    registerClass<LinkParam>();
    registerClass<RcsParam>();
    registerClass<BuildParams>();
    registerClass<BuildCppParams>();
    registerClass<BuildLinkParams>();
    registerClass<BuildRcsParams>();
    registerClass<BuildC>();
    registerClass<BuildSourceFile>();
    registerClass<BuildGroup>();
    registerClass<BuildTarget>();
    registerClass<BuildDependency>();
    registerClass<BuildProject>();
    registerClass<BuildWorkspace>();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::BuildC>;
template class olv::ClassRecord<olv::build::BuildSourceFile>;
template class olv::ClassRecord<olv::build::BuildGroup>;
template class olv::ClassRecord<olv::build::BuildTarget>;
template class olv::ClassRecord<olv::build::BuildDependency>;
template class olv::ClassRecord<olv::build::BuildProject>;
template class olv::ClassRecord<olv::build::BuildWorkspace>;
