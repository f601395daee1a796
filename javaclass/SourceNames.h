// The names a decompiled class writes for the classes and types it uses: nested classes joined
// to their outer class with '.', imports for the classes of other packages, java.lang and the
// class's own package written by their simple name, and the full name wherever two classes
// would share a simple name or a member class or type variable hides it. Generic signatures
// read as the source writes them: "Map<String, List<T>>", "<T extends Comparable<T>>".
//
// Written in two passes: the first asks every name and so learns what the class uses; decide()
// then chooses the imports, and the second pass gets the final names.
#pragma once

#include "javaclass/ClassFileInfo.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace olv::javaclass {

class SourceNames {
public:
    explicit SourceNames(std::string topClass);

    // What InnerClasses attributes say of nested classes (any class's entries).
    void addInnerClasses(const std::vector<InnerClassEntry>& entries);
    // Names that hide a class's simple name inside the written class: its member classes and
    // type variables.
    void reserve(const std::string& simpleName) { m_reserved.insert(simpleName); }

    void decide();

    std::string className(std::string_view internalName);
    // A descriptor's type: "int", "String[]".
    std::string typeName(std::string_view descriptor);
    // A type signature's type (field, local, parameter, return, bound): "List<String>".
    std::string signatureType(std::string_view signature);
    // The formal type parameters a class or method signature opens with: "<K, V extends T>",
    // empty without any.
    std::string typeParameters(std::string_view signature);
    // The parameter and result types of a method signature, and its thrown types.
    struct MethodSignature {
        std::vector<std::string> params;
        std::string result;
        std::vector<std::string> thrown;
        bool valid = false;
    };
    MethodSignature methodSignature(std::string_view signature);
    // The superclass and interfaces of a class signature.
    std::vector<std::string> classSignatureTypes(std::string_view signature);

    std::string packageName() const;
    std::vector<std::string> imports() const;
    // The simple name of an internal name: the part after the last '/' and, for a nested
    // class, after its outer class.
    std::string simpleName(std::string_view internalName) const;
    // A class InnerClasses lists without a name.
    bool isAnonymous(std::string_view internalName) const;

private:
    std::string readType(std::string_view s, std::size_t& at);
    std::string readTypeParameters(std::string_view s, std::size_t& at);
    std::string topLevelName(const std::string& internalName);

    std::string m_top;
    std::string m_package;
    std::map<std::string, InnerClassEntry> m_inner;
    std::set<std::string> m_used; // top-level classes, internal names
    std::set<std::string> m_reserved;
    std::map<std::string, std::string> m_simple; // top-level internal name to its written name
    std::set<std::string> m_imports;
    bool m_decided = false;
};

} // namespace olv::javaclass
