#include "javaclass/ParserCLASS.h"

#include "javaclass/ClassFileRecords.h"
#include "javaclass/InstructionTypes.h"

namespace olv::javaclass {

ParserCLASS::ParserCLASS() : m_imports(make<HashTableString>())
{
    registerClassFileRecords();
    registerInstructionClasses();
    setBigEndian(true);
    m_constants = make<VectorObject>();
}

} // namespace olv::javaclass
