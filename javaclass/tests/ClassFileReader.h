// Runs the class-file reader over bytes for tests, and finds the parts of the code file it
// builds: the groups of the pool, the imports and the class.
#pragma once

#include "javaclass/JavaClassClasses.h"
#include "javaclass/ParserCLASS.h"
#include "javaclass/tests/ClassFileBytes.h"

#include "codemodel/Classes.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ObjectPool.h"
#include "parsing/ParsingClasses.h"
#include "platform/runtime/RuntimeClasses.h"

#include <memory>
#include <string>
#include <vector>

namespace olv::javaclass::testing {

inline void registerReaderClasses()
{
    registerRuntimeClasses();
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    registerJavaClassClasses();
}

// A reader over a copy of exactly the bytes, so that a read one past the end is seen. The copy
// lives as long as the reader.
class ReaderRun {
public:
    explicit ReaderRun(const Bytes& bytes)
        : m_copy(new std::uint8_t[bytes.size() + 1]), m_reader(make<ParserCLASS>())
    {
        std::copy(bytes.begin(), bytes.end(), m_copy.get());
        m_reader->setData(m_copy.get(), static_cast<int>(bytes.size()));
    }
    Ref<codemodel::ObjectFileC> parse(const char* name = "Sample.class")
    {
        return ref_cast<codemodel::ObjectFileC>(m_reader->parse(name));
    }
    ParserCLASS& reader() { return *m_reader; }

private:
    std::unique_ptr<std::uint8_t[]> m_copy;
    Ref<ParserCLASS> m_reader;
};

// The file's child of that class and name (any name when empty), or none.
template <class T>
T* childNamed(const codemodel::ObjectBlock& block, const std::string& name = {})
{
    for (int i = 0; i < block.getChildCount(); ++i) {
        auto* child = dynamic_cast<T*>(block.getChild(i));
        if (!child)
            continue;
        if constexpr (std::is_base_of_v<ObjectVector, T>) {
            if (!name.empty() && child->getName().str() != name)
                continue;
        }
        return child;
    }
    return nullptr;
}

inline codemodel::ClassC* classOf(const codemodel::ObjectFileC& file)
{
    return dynamic_cast<codemodel::ClassC*>(file.getChild(file.getChildCount() - 1));
}

inline std::vector<std::string> importsOf(const codemodel::ObjectFileC& file)
{
    std::vector<std::string> out;
    for (int i = 0; i < file.getChildCount(); ++i)
        if (auto* import = dynamic_cast<codemodel::ImportStatementC*>(file.getChild(i)))
            out.push_back(import->getName().str());
    return out;
}

inline std::vector<codemodel::MethodC*> methodsOf(const codemodel::ClassC& cls)
{
    std::vector<codemodel::MethodC*> out;
    for (int i = 0; i < cls.getChildCount(); ++i)
        if (auto* method = dynamic_cast<codemodel::MethodC*>(cls.getChild(i)))
            out.push_back(method);
    return out;
}

} // namespace olv::javaclass::testing
