// Decompiles code bytes for tests against a small pool of a class C, and writes the statement
// tree one line per statement as the model writes it, the statements of a block indented by
// two blanks under its head.
#pragma once

#include "javaclass/BytecodeDecoder.h"
#include "javaclass/MethodDecompiler.h"
#include "javaclass/tests/ClassFileReader.h"

#include "codemodel/Conditionals.h"
#include "codemodel/Methods.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/ObjectStringLiteral.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Values.h"

#include <string>
#include <vector>

namespace olv::javaclass::testing {

// The statement and, under a block's head, its statements.
inline void renderStatement(const Object* statement, int depth, std::vector<std::string>& out)
{
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                  (statement ? statement->toString().str() : std::string("<none>")));
    // Only kinds of ConditionalC are descended into; any other statement stays one line, even if
    // its text describes nested parts.
    if (const auto* block = asKindOf<codemodel::ConditionalC>(statement))
        for (int i = 0; i < block->getChildCount(); ++i)
            renderStatement(block->getChild(i), depth + 1, out);
}

// The result is one flat list in which a block's statements follow their head directly, and
// nesting shows only in the indentation, so tests can compare plain lists of lines.
inline std::vector<std::string> renderStatements(const VectorObject& statements)
{
    std::vector<std::string> out;
    for (const Ref<Object>& statement : statements)
        renderStatement(statement.get(), 0, out);
    return out;
}

// The shape of the method decompiled: static or not, and its parameter types by name.
struct MethodShape {
    bool isStatic = false;
    // Basic type names such as "int" or "long" and class names such as "String" are both accepted;
    // typeNamed() decides which it is.
    std::vector<std::string> params;
};

class DecompilerBench {
public:
    DecompilerBench()
        : m_dictionary(ref_cast<TokenDictionary>(globalRuntime().createObject("TokenDictionaryJava"))),
          m_file(make<codemodel::ObjectFileC>()), m_pool(make<VectorObject>()),
          m_class(make<codemodel::ClassC>())
    {
        m_file->setDictionary(m_dictionary.get());
        m_class->setDictionary(m_dictionary.get());
        // The dictionary comes first, then the name token taken from it; the fields and methods
        // below use this class as their namespace.
        m_class->setNameToken(m_dictionary->getIdentifierToken("C"));
        // The trailing numbers count from one, so the first entry added is 1.
        m_pool->add(field("f", "int", false));                                 // 1
        m_pool->add(method("m", {}, "", false, true));                         // 2
        m_pool->add(method("s", {}, "int", true, true));                       // 3
        m_pool->add(m_class);                                                  // 4
        // The constructor entry: it carries the name of the class, an int parameter and no return
        // type.
        m_pool->add(method("C", {"int"}, "", false, true, true));              // 5
        m_pool->add(make<ObjectStringLiteral>("hi"));                          // 6
        m_pool->add(field("count", "int", true));                              // 7
        m_pool->add(method("flag", {}, "boolean", false, true));               // 8
        m_pool->add(make<Integer>(100000));                                    // 9
        // Unlike in a class file, the long takes a single place here, so the next entry is 11 and
        // not 12.
        m_pool->add(make<Long>(5));                                            // 10
        m_pool->add(field("b", "boolean", false));                             // 11
        // Not a member, so it gets no namespace, unlike the other methods of the pool.
        m_pool->add(method("makeConcat", {"String"}, "String", false, false)); // 12
        m_pool->add(method("take", {"long"}, "", false, true));                // 13
        m_pool->add(make<Double>(2.5));                                        // 14
    }

    // Decodes the bytes and decompiles them as the body of `run` of the given shape.
    Ref<VectorObject> decompile(const MethodShape& shape, const Bytes& code)
    {
        // `run` is built as a non-member, so class C is not set as its namespace. Its pool is the
        // shared one, but the method itself is not added to it.
        const Ref<codemodel::MethodC> run = method("run", shape.params, "", shape.isStatic, false);
        BytecodeDecoder decoder(m_pool);
        const Ref<VectorObject> instructions = decoder.decodeAll(code.data(), static_cast<int>(code.size()));
        // The targets are taken from the same decoder after decodeAll has gone through the code,
        // and they are handed on together with the instructions they belong to.
        return decompileInstructions(*run, *instructions, decoder.getJumpTargets());
    }
    Ref<VectorObject> decompileInstructions(codemodel::MethodC& run, VectorObject& instructions,
                                            const IntArray& targets)
    {
        return MethodDecompiler(m_dictionary.get(), m_file.get(), &instructions,
                                targets.isEmpty() ? nullptr : &targets, &run)
            .decompile();
    }
    std::vector<std::string> lines(const MethodShape& shape, const Bytes& code)
    {
        return renderStatements(*decompile(shape, code));
    }

    const Ref<VectorObject>& pool() const { return m_pool; }
    TokenDictionary* dictionary() const { return m_dictionary.get(); }

    // An empty result text leaves the return type unset, which is how the void methods and the
    // constructor are made. Parameters are named from one, so two of them become param_1 and
    // param_2.
    Ref<codemodel::MethodC> method(const char* name, const std::vector<std::string>& params,
                                   const char* result, bool isStatic, bool member, bool constructor = false)
    {
        auto made = make<codemodel::MethodC>();
        made->setDictionary(m_dictionary.get());
        made->setNameToken(m_dictionary->getIdentifierToken(name));
        made->setConstructor(constructor);
        made->setStatic(isStatic);
        if (member)
            made->setNamespace(m_class.get());
        for (std::size_t i = 0; i < params.size(); ++i) {
            auto param = make<codemodel::VariableC>();
            param->setName("param_" + std::to_string(i + 1));
            param->setType(typeNamed(params[i]));
            made->addParam(param.get());
        }
        if (*result)
            made->setReturnType(typeNamed(result).get());
        // The bench keeps its own reference, so a method such as `run` lives as long as the bench
        // even after the function that asked for it has returned.
        m_keep.push_back(made);
        return made;
    }

private:
    static Ref<TypeBase> typeNamed(const std::string& name)
    {
        // "String" skips the lookup of basic types and always becomes a reference by name; other
        // names do so only when the lookup finds nothing, so "long" stays a basic type.
        if (Ref<TypeBase> basic = name == "String" ? nullptr : TypeBase::getBasicType(name))
            return basic;
        return make<TypeReference>(String(name));
    }
    // Fields are not added to m_keep; the pool they are put into holds them.
    Ref<codemodel::VariableC> field(const char* name, const char* type, bool isStatic)
    {
        auto made = make<codemodel::VariableC>();
        made->setName(name);
        made->setType(typeNamed(type));
        made->setNamespace(m_class.get());
        made->setStatic(isStatic);
        return made;
    }

    // Members are initialised in this order, whatever the constructor's list says; the dictionary
    // stands first and is set on the file and the class in the constructor body.
    Ref<TokenDictionary> m_dictionary;
    Ref<codemodel::ObjectFileC> m_file;
    Ref<VectorObject> m_pool;
    Ref<codemodel::ClassC> m_class;
    std::vector<Ref<codemodel::MethodC>> m_keep;
};

} // namespace olv::javaclass::testing
