// Decompiles a class and the classes nested in it into one source: its members with their
// bodies, member classes loaded through the caller's loader and written inside it, anonymous
// and local classes where their code creates them, lambdas and method references from their
// call sites, enum constants, and the static initialiser. What javac adds and source does not
// have (synthetic members, bridges, accessors, an enum's values and valueOf, the outer
// instance of an inner class) stays out.
#pragma once

#include "javaclass/ClassFileInfo.h"
#include "javaclass/DecompilerIR.h"
#include "javaclass/JavaTypes.h"

#include "platform/runtime/TokenDictionary.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace olv::codemodel {
class ClassC;
class ObjectFileC;
} // namespace olv::codemodel

namespace olv::javaclass {

// Another class of the same program by its internal name, or none when it cannot be had.
using ClassLoader = std::function<std::shared_ptr<const ClassFileInfo>(const std::string& internalName)>;

class ClassDecompiler {
public:
    // Nested classes deeper than this are left out: each level is one more class file.
    static constexpr int kMaxNesting = 32;

    ClassDecompiler(std::shared_ptr<const ClassFileInfo> info, ClassLoader loader);

    std::shared_ptr<jir::ClassDecl> decompile();
    // Writes the class into the reader's code file: the package line, the imports, and the
    // class object with its members, replacing the imports the reader made of descriptors.
    void writeInto(codemodel::ObjectFileC& file, codemodel::ClassC& cls, TokenDictionary* dictionary);
    // What could not be turned into Java, over every method of every class written.
    int problems() const { return m_problems; }

private:
    std::shared_ptr<jir::ClassDecl> declare(std::shared_ptr<const ClassFileInfo> info, unsigned flags,
                                            int depth, jir::ClassDecl* outer);
    std::shared_ptr<const ClassFileInfo> load(const std::string& name);
    void readMembers(jir::ClassDecl& decl, int depth);
    void makeEnum(jir::ClassDecl& decl);
    void moveStaticInitialisers(jir::ClassDecl& decl);
    void moveInstanceInitialisers(jir::ClassDecl& decl);
    void hideDefaultConstructor(jir::ClassDecl& decl);
    void rewrite(jir::ClassDecl& decl, int depth);
    void rewriteMethod(jir::ClassDecl& decl, jir::MethodDecl& method, int depth);
    void rewriteExpr(jir::ClassDecl& decl, jir::MethodDecl& method, jir::ExprP& e, int depth);
    void castOverloadedArguments(jir::Expr& call);
    void castPrivateReceiver(jir::Expr& call);
    void dropSuperOuter(const jir::ClassDecl& decl, jir::Expr& call);
    jir::ExprP makeLambda(jir::ClassDecl& decl, const jir::Expr& site, int depth);
    jir::ExprP inlineAccessor(const jir::Expr& call);
    void dropAccessMarker(jir::Expr& call);
    jir::ExprP referenceAsLambda(const jir::Expr& site, const MethodDescriptor& erased,
                                 const MethodDescriptor& instantiated);
    std::string nameableType(const std::string& type);
    std::string nameableOwner(const std::string& owner);
    jir::ExprP nestedCreation(jir::ClassDecl& decl, jir::MethodDecl& method, const jir::ExprP& creation,
                              int depth);
    void captureOuter(jir::ClassDecl& inner);
    void enumSwitches(jir::ClassDecl& decl, jir::Block& body);
    void finish(jir::ClassDecl& decl);
    void finishLambdas(jir::Block& body);
    void countProblems(const jir::ClassDecl& decl);
    jir::ClassDecl* findDecl(const std::string& name);

    std::shared_ptr<const ClassFileInfo> m_info;
    ClassLoader m_loader;
    std::map<std::string, std::shared_ptr<const ClassFileInfo>> m_loaded;
    std::set<std::string> m_declared;
    // Every class written, by internal name.
    std::map<std::string, jir::ClassDecl*> m_decls;
    // Local classes a class made inside their method created, declared in that method.
    std::map<const jir::ClassDecl*, std::vector<std::shared_ptr<jir::ClassDecl>>> m_lentLocals;
    // Methods being inlined as lambdas, against cycles.
    std::set<const jir::MethodDecl*> m_inlining;
    std::set<const jir::MethodDecl*> m_finished;
    std::set<const jir::ClassDecl*> m_finishedClasses;
    // Switch maps of enum switches: the map class's field to the case numbers' constant names.
    std::map<std::string, std::map<std::int64_t, std::string>> m_switchMaps;
    std::shared_ptr<jir::ClassDecl> m_decl;
    int m_problems = 0;
};

} // namespace olv::javaclass
