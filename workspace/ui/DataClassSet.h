// "DataClassSet": collects the classes of parsed source files into counts, lists and a
// dependency tree (each class under its base, files under the files they include, typedefs
// under their types, classes under the types of their fields), and a diagram model with a node
// per class and an edge per base or field type. It reads the parsed trees and never changes
// them: a member defined outside its class is listed with the class here, not moved into it.
#pragma once

#include "app/actions/GraphModel.h"
#include "app/actions/ObjectDependencies.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Collections.h"

#include <unordered_map>

namespace olv::codemodel {
class ClassC;
class ObjectComment;
} // namespace olv::codemodel

namespace olv::workspace {

class DataClassSet : public Extends<DataClassSet, CodeObject> {
public:
    static constexpr const char* s_className = "DataClassSet";
    static constexpr bool s_persistable = false;
    static constexpr double kBaseRestLength = 100;

    DataClassSet();
    ~DataClassSet() override;

    bool includeVariables = false;
    bool includeMethodParameters = false; // shown and toggled; nothing reads it
    bool showInterfaces = false;
    bool showIncludeFiles = false;

    int packageCount = 0, fileCount = 0, lineCount = 0;
    Ref<VectorObject> topNodes;
    Ref<app::GraphModel> graph;
    Ref<ObjectVector> classes;
    int classMethodCount = 0, classVariableCount = 0;
    Ref<ObjectVector> interfaces;
    int interfaceMethodCount = 0;
    Ref<ObjectVector> typedefs;
    int commentCount = 0, commentLineCount = 0, importCount = 0, includeCount = 0, defineCount = 0;
    Ref<ObjectVector> globalMethods, globalVariables, nativeMethods;
    Ref<VectorObject> unresolved;

    // Counters to 0, new empty lists and a new diagram model; options and topNodes stay.
    void reset();
    // Collects from one parsed object (nothing for an object that is not a parsed tree).
    void setObject(Object* object);
    // Walks a block's children into the counts, the lists and the index.
    void collectTypes(Object* block, app::ObjectDepIndex& index);
    // Lists each definition made outside its class with that class, when the class is
    // defined in the same document; the others stay unresolved.
    void resolve(app::ObjectDepIndex& index);
    // The "Statistics" vector: the counts as rows, the non-empty lists as children.
    Ref<ObjectVector> makeStatistics() const;
    // The definitions resolve listed with a class (none when it listed none).
    VectorObject* getResolvedMembers(Object* cls) const;

    void countComment(codemodel::ObjectComment& comment);
    // Keeps the nodes of a finished collection, to be emptied when the set is reset or goes.
    void keepNodes(const app::ObjectDepIndex& index);

private:
    void collectClass(codemodel::ClassC& cls, app::ObjectDepIndex& index);
    void collectTypedef(Object& statement, app::ObjectDepIndex& index);
    void collectVariableTypes(ObjectVector* node, const String& className, app::ObjectDepIndex& index);
    void countClassMembers(ObjectVector* node);
    void collectDefinition(Object* child, Object* block, ObjectVector* globals);

    std::unordered_map<const Object*, Ref<VectorObject>> m_resolved;
    std::vector<Ref<ObjectVector>> m_nodes;
};

void registerDataClassSet();

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::DataClassSet>;
