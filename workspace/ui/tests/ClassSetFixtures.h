// Shared by the class-view tests: parsed source files built in memory, as the parsers leave
// them (classes with bases, interfaces, members and fields; includes; definitions made outside
// their class), and a "parse" that answers them by file name.
#pragma once

#include "codemodel/Classes.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"
#include "codemodel/Methods.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"

#include "workspace/DataFile.h"

#include "app/actions/ActionRegistry.h"

#include <map>

namespace olv::workspace::classtest {

using namespace codemodel;

// Builds one document: every object made here shares the dictionary m_d, and classes, includes and
// outside definitions become children of m_file in call order. The references handed out rely on
// that tree to keep their objects, so a Source must outlive any use of them.
class Source {
public:
    explicit Source(const char* name, int lines = 10) : m_file(make<ObjectFileC>())
    {
        // The last line is counted from zero, so the default of 10 lines gives 9. The folder test
        // relies on this: two default sources add up to a line count of 20.
        m_file->setDictionary(m_d.get());
        m_file->setName(name);
        m_file->setLineLast(lines - 1);
    }
    ObjectFileC* file() const { return m_file.get(); }
    TokenDictionary* dictionary() const { return m_d.get(); }

    // An empty base leaves the class without one, as for a root class. Names are plain text and
    // need not exist anywhere, which is how tests set up missing bases and rings.
    ClassC& cls(const char* name, const char* base = "", std::initializer_list<const char*> interfaces = {},
                bool isInterface = false)
    {
        // The explicit Ref<ClassC> gives both arms of the conditional a common type; an InterfaceC
        // is then filled in as any ClassC is.
        Ref<ClassC> c = isInterface ? Ref<ClassC>(make<InterfaceC>()) : make<ClassC>();
        c->setDictionary(m_d.get());
        c->setName(name);
        // The class counts as a definition and not as a mere forward declaration.
        c->setDeclarationOnly(false);
        if (*base)
            c->setBaseClass(m_d->getIdentifierToken(base));
        for (const char* i : interfaces) {
            auto entry = make<ClassInterfaceC>();
            entry->setDictionary(m_d.get());
            entry->setName(i);
            c->addInterface(entry.get());
        }
        m_file->addChild(c.get());
        return *c;
    }
    MethodC& method(ClassC& in, const char* name, bool native = false)
    {
        auto m = make<MethodC>();
        m->setDictionary(m_d.get());
        m->setName(name);
        m->setFlag(MethodC::kNative, native);
        in.addChild(m.get());
        return *m;
    }
    VariableC& field(ClassC& in, const char* name, const char* type, bool isStatic = false)
    {
        auto t = make<DataTypeC>();
        t->setDictionary(m_d.get());
        t->setTypeToken(m_d->getIdentifierToken(type));
        auto v = make<VariableC>();
        v->setName(name);
        v->setType(t);
        v->setStatic(isStatic);
        in.addChild(v.get());
        return *v;
    }
    // Only the name is recorded; no file is opened, and a test collects a second Source if the
    // include is to meet a real document.
    void include(const char* name, bool system = false)
    {
        auto i = make<IncludePre>();
        i->setDictionary(m_d.get());
        i->setFileName(m_d->getIdentifierToken(name), system);
        m_file->addChild(i.get());
    }
    // "void Qualifier::name() {}" at file level: the qualifier is a namespace of this document.
    MethodC& definitionOutside(const char* qualifier, const char* name)
    {
        auto ns = make<NamespaceC>();
        ns->setDictionary(m_d.get());
        ns->setName(qualifier);
        // The namespace is not added to the file's tree, so this list keeps it alive for the
        // method that refers to it.
        m_qualifiers.push_back(ns);
        auto m = make<MethodC>();
        m->setDictionary(m_d.get());
        m->setName(name);
        m->setNamespace(ns.get());
        m_file->addChild(m.get());
        return *m;
    }

private:
    // Declared before m_file, so it is built first and released last; the constructor already
    // needs it for the file.
    Ref<TokenDictionary> m_d = make<TokenDictionary>();
    Ref<ObjectFileC> m_file;
    std::vector<Ref<NamespaceC>> m_qualifiers;
};

// "parse" answered from prepared trees by file name; none for other files.
class PreparedParse : public Extends<PreparedParse, CodeObject, app::IObjectAction> {
public:
    static constexpr const char* s_className = "ClassTestPreparedParse";
    String getName() override { return "parse"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(app::ActionContext&) override { return false; }
    int canHandle(app::ActionContext&) override { return 1; }
    // Counts the call before looking anything up, so a miss is counted too. An object that is no
    // DataFile, or a name without a tree, gives null.
    Ref<Object> perform(app::ActionContext& context) override
    {
        ++calls;
        auto* file = dynamic_cast<DataFile*>(context.object);
        const auto found = file ? trees.find(file->getFileName().str()) : trees.end();
        return found == trees.end() ? nullptr : found->second;
    }
    // Keyed by the bare file name without its folder: the file sub/B.java is found as "B.java".
    // Two files of the same name in different folders would share one tree.
    std::map<std::string, Ref<Object>> trees;
    int calls = 0;
};

} // namespace olv::workspace::classtest
