/*
 * Hands the subsystem's classes to the runtime one by one; the parser and viewer have their own
 * function, so they can be registered without the rest, and the full registration starts by
 * calling it.
 */
#include "javaclass/JavaClassClasses.h"

#include "javaclass/InstructionTypes.h"
#include "javaclass/JavaModelClasses.h"
#include "javaclass/ObjectPropIndex.h"
#include "javaclass/ParserCLASS.h"
#include "javaclass/ViewerCLASS.h"

namespace olv::javaclass {

void registerClassFileParserClasses()
{
    registerClass<ParserCLASS>();
    registerClass<ViewerCLASS>();
}

void registerJavaClassClasses()
{
    registerClassFileParserClasses();
    registerInstructionClasses();
    registerClass<ObjectPropIndex>();
    registerClass<JavaAsmBlockC>();
    registerClass<JavaExpressionC>();
    registerClass<JavaConditionalC>();
}

} // namespace olv::javaclass
