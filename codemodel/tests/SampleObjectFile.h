// A code file built by hand as the parser and the decompilers build one: classes of every kind
// with fields, friends, interfaces and template arguments, methods, an enum, an assembler
// block, directives with an "#if" group, and a pool that lists what the file declares and
// holds an unresolved reference. The save tests, the damaged-archive suite, the fuzz target's
// seeds and the benchmark start from it.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/tests/CodeModelFixture.h"

namespace olv::codemodel::testing {

// Builds one code file as a tree and, beside it, fills the pool that the file owns. The two are
// separate: addChild places an object in the tree, while the pool's add calls only list it, so
// several objects need both calls. Some expressions are fetched from the pool instead of made by
// the builder. Objects are filled in before or after they join their parent, and the file's own
// parent is set last.
inline Ref<ClassInterfaceC> sampleEntry(const ModelBuilder& m, const char* name)
{
    auto entry = m.made<ClassInterfaceC>();
    entry->setName(name);
    return entry;
}

inline Ref<ObjectFileC> sampleObjectFile(const ModelBuilder& m)
{
    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    file->setName("shapes.cpp");
    // A reference into the file, so it is usable only while the file lives.
    ObjectPoolC& pool = *file->getObjectPool();

    auto include = m.made<IncludePre>();
    include->setPreKeyword(m.word("#include"));
    include->setFileName(m.word("stdio.h"), true);
    file->addChild(include.get());
    auto define = m.made<DefinePre>();
    define->setPreKeyword(m.word("#define"));
    define->setNameToken(m.word("MAX"));
    // The whole parameter list "a , b" goes in as one group token through a single call, comma
    // included.
    define->addParam(m.group({"a", ",", "b"}));
    file->addChild(define.get());

    auto ns = m.made<NamespaceC>();
    ns->setName("shapes");
    ns->setDeclarationOnly(false);
    pool.addNamespace(ns.get());
    file->addChild(ns.get());

    auto shape = m.made<ClassC>();
    shape->setName("Shape");
    shape->setDeclarationOnly(false);
    shape->setBaseClass(m.word("Base"));
    // Entries made only of a name. Drawable is also declared as an interface further down, as a
    // separate object; Printable has no declaration here.
    shape->addInterface(sampleEntry(m, "Drawable").get());
    shape->addInterface(sampleEntry(m, "Printable").get());
    auto label = m.made<ScopeStatementC>();
    label->setKeyword(m.word("private"));
    shape->addChild(label.get());
    auto count = m.variable("count", m.type("int"));
    shape->addChild(count.get());
    pool.addField(count.get());
    auto area = m.made<MethodC>();
    area->setName("area");
    area->setReturnType(m.type("double").get());
    area->setDeclarationOnly(false);
    auto call = m.made<CallExpressionC>();
    call->setNameToken(m.word("compute"));
    auto returned = m.made<ReturnStatementC>();
    returned->setExpression(call.get());
    area->addChild(returned.get());
    // The file declares no compute, so the call is listed as unresolved together with the method
    // it stands in. It is the same object that the return statement holds, not a copy.
    pool.addUnresolved(call.get(), area.get());
    shape->addChild(area.get());
    pool.addMethod(area.get());
    auto friendOf = m.made<FriendStatementC>();
    friendOf->setExpression(pool.getIdentifier(m.word("Printer")).get());
    shape->addChild(friendOf.get());
    // The group nests as block, branch, then guarded body, with the closing directive as the
    // branch's sibling. The trace method is therefore no direct child of the class, and code that
    // looks for members must descend into the group.
    auto guarded = m.made<BlockIfPre>();
    auto branch = m.made<IfPre>();
    auto condition = make<UnknownPre>();
    TokenArray words({m.word("DEBUG")});
    // The condition keeps its words as plain tokens, with the directive keyword set apart from
    // them.
    condition->setTokens(m.d.get(), &words);
    condition->setPreKeyword(m.word("#ifdef"));
    branch->setCondition(condition.get());
    auto body = m.made<ObjectBlockPre>();
    auto trace = m.made<MethodC>();
    trace->setName("trace");
    body->addChild(trace.get());
    branch->setDefBlock(body.get());
    guarded->addChild(branch.get());
    auto endif = m.made<EndifPre>();
    endif->setPreKeyword(m.word("#endif"));
    guarded->addChild(endif.get());
    shape->addChild(guarded.get());
    ns->addChild(shape.get());
    pool.addNamespace(shape.get());

    auto drawable = m.made<InterfaceC>();
    drawable->setName("Drawable");
    auto draw = m.made<MethodC>();
    draw->setName("draw");
    drawable->addChild(draw.get());
    ns->addChild(drawable.get());
    pool.addNamespace(drawable.get());

    // From here on the struct, union and template class go into the tree only; unlike Shape and
    // Drawable, they are not listed in the pool.
    auto point = m.made<StructC>();
    point->setName("Point");
    point->setTag(m.word("tagPoint"));
    point->addChild(m.variable("x", m.type("int")).get());
    ns->addChild(point.get());
    auto value = m.made<UnionC>();
    // Only a tag and no name, so this covers a type known by its tag alone.
    value->setTag(m.word("tagValue"));
    ns->addChild(value.get());
    auto pair = m.made<TemplateClassC>();
    pair->setName("Pair");
    pair->getTemplateArguments()->add(TokenArray({m.word("T")}));
    pair->getTemplateArguments()->add(TokenArray({m.word("U")}));
    pair->addChild(m.variable("first", m.type("T")).get());
    ns->addChild(pair.get());

    auto colour = m.made<EnumC>();
    colour->setNameToken(m.word("Colour"));
    // The value is a constant obtained from the pool for the number token, not one made by the
    // builder.
    colour->addValue(m.word("RED"), pool.getConstant(m.d->getNumberToken("1")).get());
    ns->addChild(colour.get());

    auto lock = m.made<SynchronizedBlockC>();
    lock->setExpression(pool.getIdentifier(m.word("m")).get());
    ns->addChild(lock.get());
    auto assembly = m.made<AsmBlockC>();
    auto mov = m.made<UnknownAsm>();
    mov->setNameToken(m.word("mov"));
    // Operands are kept as a flat token list with the comma as an entry of its own: eax, the comma
    // and the bracketed group make three entries.
    mov->addParams(TokenArray({m.word("eax"), m.word(","), m.group({"[", "ebx", "+", "4", "]"})}));
    mov->setComment(TokenArray({m.word("load")}));
    assembly->addChild(mov.get());
    ns->addChild(assembly.get());

    // The result is dropped, so the call matters only for what it leaves in the pool; no namespace
    // std is added to the tree.
    pool.getNamespace(m.word("std"));
    file->setParent(nullptr, m.d.get());
    return file;
}

} // namespace olv::codemodel::testing
