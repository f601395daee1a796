/*
 * Turns parsed source trees into the counts, lists, dependency nodes and diagram that a class view
 * shows. setObject runs one whole build: reset, a recursive walk by collectTypes, then resolve for
 * members defined outside their class. The walk hands classes, typedefs and loose definitions to
 * collectors, which fill the shared counters and lists and put nodes in an index passed along by
 * reference. resolve must follow the walk, since it finds classes by name in that index. The nodes
 * outlive the index in m_nodes, until the next reset or the destructor releases them.
 */
#include "workspace/ui/DataClassSet.h"

#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/SourceTypes.h"

#include <array>
#include <string_view>

namespace olv::workspace {

using app::ObjectDependencies;
using app::ObjectDepIndex;
using namespace codemodel;

namespace {

// The runtime's own value types, which a field may name without depending on a class.
bool isRuntimeValueType(std::string_view name)
{
    constexpr std::array<std::string_view, 4> names = {"String", "Date", "Time", "Timestamp"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The text of a token, or of the first token of a group (a qualified or templated name).
String firstTokenText(const ObjectTokenized& holder, Token token)
{
    if (token.isGroup()) {
        TokenDictionary* dictionary = holder.getDictionary();
        if (!dictionary)
            return {};
        const std::span<const Token> tokens = dictionary->getGroupTokens(token);
        return tokens.empty() ? String() : holder.tokenToString(tokens.front());
    }
    return holder.tokenToString(token);
}

String lowerName(Object* block)
{
    auto* named = dynamic_cast<ObjectNamedBlock*>(block);
    return named ? named->getName().toLowerCase() : String();
}

// The namespace a method or variable was qualified by; none for one of the block it is in.
NamespaceC* qualifierOf(Object* definition, Object* block)
{
    NamespaceC* ns = nullptr;
    if (auto* method = dynamic_cast<MethodC*>(definition))
        ns = method->getNamespace();
    else if (auto* variable = dynamic_cast<VariableC*>(definition))
        ns = variable->getNamespace();
    // A qualifier equal to the enclosing block says nothing new, so it counts as none. resolve
    // passes a null block and so gets the qualifier whatever it is.
    return ns == block ? nullptr : ns;
}

TokenDictionary* dictionaryOf(Object* object)
{
    auto* tokenized = dynamic_cast<ObjectTokenized*>(object);
    return tokenized ? tokenized->getDictionary() : nullptr;
}

} // namespace

DataClassSet::DataClassSet()
{
    reset();
}

DataClassSet::~DataClassSet()
{
    app::ObjectDepIndex::releaseNodes(m_nodes);
}

void DataClassSet::keepNodes(const ObjectDepIndex& index)
{
    std::vector<Ref<ObjectVector>> nodes = index.getNamedNodes();
    // Appends, so the nodes of several collections can be kept side by side until the next reset.
    m_nodes.insert(m_nodes.end(), nodes.begin(), nodes.end());
}

void DataClassSet::reset()
{
    // The tree of the last build is gone by now (a rebuild clears the view first).
    app::ObjectDepIndex::releaseNodes(m_nodes);
    m_nodes.clear();
    packageCount = fileCount = lineCount = 0;
    classMethodCount = classVariableCount = interfaceMethodCount = 0;
    commentCount = commentLineCount = importCount = includeCount = defineCount = 0;
    // The lists and the diagram are replaced, not emptied, so whoever still holds one from the
    // last build keeps its contents.
    classes = make<ObjectVector>("Classes");
    interfaces = make<ObjectVector>("Interfaces");
    typedefs = make<ObjectVector>("Typedefs");
    globalMethods = make<ObjectVector>("Global Methods");
    globalVariables = make<ObjectVector>("Global Variables");
    nativeMethods = make<ObjectVector>("Native Methods");
    unresolved = make<VectorObject>();
    graph = make<app::GraphModel>();
    // The map is keyed by bare pointers that it does not hold, so its entries must go with the
    // build they came from.
    m_resolved.clear();
}

void DataClassSet::setObject(Object* object)
{
    // Null or an object without tokens leaves here, before the reset, so the results of the last
    // build stay as they were.
    if (!dynamic_cast<ObjectTokenized*>(object))
        return;
    reset();
    ObjectDepIndex index;
    collectTypes(object, index);
    // A definition may come before its class in the walk, so names are looked up only once all
    // nodes exist.
    resolve(index);
    topNodes = index.getTopNodes();
    // The index is local to this call; the set takes over its named nodes so that they can be
    // released later.
    keepNodes(index);
}

// Counters and lists are added to, never cleared, so calls for several blocks or files sum up. A
// null block, or one without children, adds nothing.
void DataClassSet::collectTypes(Object* block, ObjectDepIndex& index)
{
    auto* collection = dynamic_cast<ObjectCollection*>(block);
    const Ref<VectorObject> children = collection ? collection->getChildren() : nullptr;
    if (!children || children->isEmpty())
        return;
    Ref<ObjectVector> fileNode;
    if (showIncludeFiles && dynamic_cast<ObjectNamedBlock*>(block)) {
        // Names are lowered here and for the included file below, so "Foo.h" and "foo.h" ask the
        // index for the same node.
        fileNode = index.getNode(lowerName(block), block);
        index.addToGroup(fileNode.get(), "Include");
    }
    for (const Ref<Object>& child : *children) {
        Object* c = child.get();
        // The first matching test wins, so a class goes to collectClass even if it would also
        // match the namespace test further down.
        if (auto* cls = dynamic_cast<ClassC*>(c)) {
            // A declaration without a body gets no node and no count; otherwise a forward
            // declaration would be listed as one more class.
            if (!cls->isDeclarationOnly())
                collectClass(*cls, index);
        } else if (dynamic_cast<TypedefStatementC*>(c)) {
            collectTypedef(*c, index);
        } else if (auto* include = dynamic_cast<IncludePre*>(c)) {
            ++includeCount;
            // The include is counted in any case, but linked only when this block has a file node,
            // which needs showIncludeFiles.
            if (fileNode) {
                const Ref<ObjectVector> included = index.addReferenceToGroup(
                    include->getFileName().toLowerCase(), include->isSystem() ? "System Include" : "Include");
                index.link(fileNode.get(), included.get());
            }
        } else if (dynamic_cast<MethodC*>(c)) {
            collectDefinition(c, block, globalMethods.get());
        } else if (dynamic_cast<VariableC*>(c)) {
            collectDefinition(c, block, globalVariables.get());
        } else if (dynamic_cast<NamespaceC*>(c) || dynamic_cast<BlockIfPre*>(c)) {
            // What stands in a namespace or a conditional block goes into the same lists and
            // index. The namespace becomes the new enclosing block, so members qualified by it are
            // not taken for outside definitions.
            collectTypes(c, index);
        } else if (auto* conditional = dynamic_cast<ConditionalPre*>(c)) {
            // A missing block needs no test here: the cast at the top of collectTypes gives null
            // for it and the call returns.
            collectTypes(conditional->getDefBlock(), index);
        } else if (auto* comment = dynamic_cast<ObjectComment*>(c)) {
            countComment(*comment);
        } else if (dynamic_cast<ImportStatementC*>(c)) {
            ++importCount;
        } else if (dynamic_cast<DefinePre*>(c)) {
            ++defineCount;
        }
    }
}

// A qualified definition waits in the unresolved list for resolve; one without a foreign qualifier
// is a global and goes straight to the given list.
void DataClassSet::collectDefinition(Object* child, Object* block, ObjectVector* globals)
{
    if (qualifierOf(child, block))
        unresolved->add(Ref<Object>(child));
    else
        globals->add(Ref<Object>(child));
}

namespace {

// A generic class's node is its bare name ("AbstractList<E>" is "AbstractList"), as its
// subclasses and implementers name it with their own type arguments.
String withoutTypeArguments(const String& name)
{
    const std::string& text = name.str();
    const std::size_t open = text.find('<');
    // A name that has no "<", or starts with one, comes back whole, so a name with text in it
    // never turns into an empty one.
    return open == std::string::npos || open == 0 ? name : String(text.substr(0, open));
}

} // namespace

// For "class A<T> : B<T>" the node is "A", placed under "B", and the diagram gets an edge from A
// to B with rest length 100. Interfaces affect only the tree, and only with showInterfaces on;
// they add no diagram edge.
void DataClassSet::collectClass(ClassC& cls, ObjectDepIndex& index)
{
    (dynamic_cast<InterfaceC*>(&cls) ? interfaces : classes)->add(Ref<Object>(&cls));
    const String className = withoutTypeArguments(cls.getName());
    const String baseName = withoutTypeArguments(firstTokenText(cls, cls.getBaseClass()));
    // Asked for before any edge, so a class with no base and no field edges is in the diagram too.
    graph->getNode(className);
    const Ref<ObjectVector> node = index.getNode(className, &cls);
    index.addToNamedParent(node.get(), baseName);
    // A class without a base has an empty base name, which must not become the end of an edge.
    if (!baseName.isEmpty())
        graph->addEdge(className, baseName, kBaseRestLength);
    if (showInterfaces && cls.getInterfaces()) {
        // Permitted entries are left out: in Java a permits clause names subclasses, and the class
        // would land under its own children.
        for (const Ref<Object>& entry : *cls.getInterfaces())
            if (auto* named = dynamic_cast<ClassInterfaceC*>(entry.get()); named && !named->isPermitted())
                index.addToNamedParent(node.get(), withoutTypeArguments(named->getName()));
    }
    // Both calls get the class back from the node's object, so the node must have been made with
    // the class as its object, as above.
    collectVariableTypes(node.get(), className, index);
    countClassMembers(node.get());
}

// The caller has already checked the type, which the static cast relies on. The typedef is listed
// in every case, but gets nodes only if its type is a DataTypeC.
void DataClassSet::collectTypedef(Object& statement, ObjectDepIndex& index)
{
    auto& t = static_cast<TypedefStatementC&>(statement);
    typedefs->add(Ref<Object>(&t));
    auto* type = dynamic_cast<DataTypeC*>(t.getDataType());
    if (!type)
        return;
    const String aliasName = t.tokenToString(t.getNameToken());
    String typeName = t.tokenToString(type->getTypeToken());
    const Ref<ObjectVector> group = index.getGroup("typedef");
    Ref<ObjectVector> typeNode;
    // For "typedef int Count" the node "int" goes under the typedef group and "Count" under "int".
    // The child comes first in link, the parent second.
    if (type->isBuiltInType()) {
        // The built-in type has no statement of its own: one is made to stand for it.
        auto standIn = make<TypedefStatementC>();
        standIn->setDictionary(t.getDictionary());
        standIn->setNameToken(type->getTypeToken());
        typeNode = index.getNode(typeName, standIn.get());
        index.link(typeNode.get(), group.get());
    } else {
        typeName = firstTokenText(t, type->getTypeToken());
        // A type that is not built in is entered by name only, since its own definition may come
        // later in the walk or not at all.
        typeNode = index.addReference(typeName, group.get());
    }
    const Ref<ObjectVector> aliasNode = index.getNode(aliasName, &t);
    index.link(aliasNode.get(), typeNode.get());
}

// With includeVariables off, the fields are only counted. With it on, each usable field type
// becomes a node under "Types" and an edge in the diagram.
void DataClassSet::collectVariableTypes(ObjectVector* node, const String& className, ObjectDepIndex& index)
{
    auto* dependencies = dynamic_cast<ObjectDependencies*>(node);
    auto* cls = dependencies ? dynamic_cast<ClassC*>(dependencies->getObject()) : nullptr;
    ObjectFields* fields = cls ? cls->getFieldList() : nullptr;
    if (!fields)
        return;
    if (!includeVariables) {
        classVariableCount += fields->getFieldCount();
        return;
    }
    for (int i = 0; i < fields->getFieldCount(); ++i) {
        auto* field = dynamic_cast<VariableC*>(fields->getField(i));
        // Static fields, fields without a type and entries that are not variables add no
        // dependency.
        if (!field || field->hasStaticFlag() || !field->getType())
            continue;
        String typeName;
        if (auto* dataType = dynamic_cast<DataTypeC*>(field->getType())) {
            const Token token = dataType->getTypeToken();
            const String text = cls->tokenToString(token);
            // Only an identifier can name a class here. A field "Widget w" gives an edge to
            // "Widget", while "String s" leaves typeName empty and is skipped below.
            if (token.isIdentifier() && !isRuntimeValueType(text.view()))
                typeName = text;
        } else if (auto* reference = dynamic_cast<TypeReference*>(field->getType())) {
            typeName = reference->getName();
        }
        if (typeName.isEmpty())
            continue;
        const Ref<ObjectVector> typeNode = index.addReferenceToGroup(typeName, "Types");
        ObjectDepIndex::addDependencyEdge(node, typeNode.get());
        graph->addDefaultEdge(className, typeName);
    }
}

// Counts the direct children only. A native method is counted like the others and also listed, so
// the native list is a part of the method counts and not an addition to them.
void DataClassSet::countClassMembers(ObjectVector* node)
{
    auto* dependencies = dynamic_cast<ObjectDependencies*>(node);
    auto* owner = dependencies ? dynamic_cast<ObjectCollection*>(dependencies->getObject()) : nullptr;
    const Ref<VectorObject> children = owner ? owner->getChildren() : nullptr;
    if (!children)
        return;
    const bool isInterface = dynamic_cast<InterfaceC*>(owner) != nullptr;
    for (const Ref<Object>& child : *children) {
        if (auto* method = dynamic_cast<MethodC*>(child.get())) {
            ++(isInterface ? interfaceMethodCount : classMethodCount);
            if (method->hasFlag(MethodC::kNative))
                nativeMethods->add(child);
        } else if (auto* comment = dynamic_cast<ObjectComment*>(child.get())) {
            // collectTypes does not walk into a class, so comments among its members are counted
            // here.
            countComment(*comment);
        }
    }
}

// A group element counts one line for each of its tokens, a plain element one line. A comment with
// a group of three tokens and one plain element adds 1 to commentCount and 4 to commentLineCount.
void DataClassSet::countComment(ObjectComment& comment)
{
    ++commentCount;
    TokenDictionary* dictionary = comment.getDictionary();
    for (int i = 0; i < comment.getCommentCount(); ++i) {
        const Token element = comment.getComment(i);
        if (element.isGroup())
            commentLineCount += dictionary ? static_cast<int>(dictionary->getGroupTokens(element).size()) : 0;
        else
            ++commentLineCount;
    }
}

void DataClassSet::resolve(ObjectDepIndex& index)
{
    // Leftovers go to a new list because the loop is still walking the old one.
    auto still = make<VectorObject>();
    for (const Ref<Object>& definition : *unresolved) {
        NamespaceC* qualifier = qualifierOf(definition.get(), nullptr);
        auto* node =
            qualifier ? dynamic_cast<ObjectDependencies*>(index.find(qualifier->getName())) : nullptr;
        auto* owner = node ? dynamic_cast<NamespaceC*>(node->getObject()) : nullptr;
        // Equal names are not enough: the class must share the definition's dictionary, or a class
        // of the same name from another file would receive the member.
        if (!owner || dictionaryOf(owner) != dictionaryOf(definition.get())) {
            still->add(definition);
            continue;
        }
        // The first definition found for a class creates its entry, which is empty until then.
        Ref<VectorObject>& members = m_resolved[owner];
        if (!members)
            members = make<VectorObject>();
        members->add(definition);
        // The tree node gets the member as well, so it shows under its class while the parsed
        // class itself stays unchanged.
        node->add(definition);
    }
    unresolved = still;
}

// The result belongs to the map; a caller that needs it beyond the next reset must take its own
// reference.
VectorObject* DataClassSet::getResolvedMembers(Object* cls) const
{
    const auto found = m_resolved.find(cls);
    return found == m_resolved.end() ? nullptr : found->second.get();
}

Ref<ObjectVector> DataClassSet::makeStatistics() const
{
    auto stats = make<ObjectVector>("Statistics");
    // Packages has a row even at 0, while the counts below appear only above 0: with 3 files and
    // no lines counted, the rows are "Packages" 0 and "Files" 3.
    stats->addIntegerProp("Packages", packageCount);
    const std::pair<const char*, int> counts[] = {
        {"Files", fileCount},
        {"Lines of code", lineCount},
        {"Import count", importCount},
        {"Include count", includeCount},
        {"Define count", defineCount},
        {"Comments", commentCount},
        {"Comment line count", commentLineCount},
    };
    for (const auto& [name, value] : counts)
        if (value > 0)
            stats->addIntegerProp(name, value);
    // The method and variable rows depend on the list, not on their own values, so a set with
    // classes shows them even at 0.
    if (!classes->isEmpty()) {
        stats->add(classes);
        stats->addIntegerProp("Class methods", classMethodCount);
        stats->addIntegerProp("Class variables", classVariableCount);
    }
    if (!interfaces->isEmpty()) {
        stats->add(interfaces);
        stats->addIntegerProp("Interface methods", interfaceMethodCount);
    }
    for (const Ref<ObjectVector>& list : {typedefs, globalMethods, globalVariables, nativeMethods})
        if (!list->isEmpty())
            stats->add(list);
    if (!unresolved->isEmpty()) {
        // The unresolved vector has no name to show, so its objects are put in a named one for
        // display.
        auto list = make<ObjectVector>("Unresolved Objects");
        for (const Ref<Object>& object : *unresolved)
            list->add(object);
        stats->add(list);
    }
    return stats;
}

void registerDataClassSet()
{
    olv::registerClass<DataClassSet>();
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::DataClassSet>;
