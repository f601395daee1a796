#include "javaclass/JavaModelClasses.h"

#include "javaclass/ClassFileNames.h"

namespace olv::javaclass {

String JavaAsmBlockC::toString() const
{
    return names::kJavaAsm;
}

String JavaExpressionC::toString() const
{
    return m_object ? m_object->toString() : String(names::kNull);
}

} // namespace olv::javaclass
