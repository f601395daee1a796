#include "javaclass/MethodDecompiler.h"

namespace olv::javaclass {

Ref<VectorObject> MethodDecompiler::decompile()
{
    return make<VectorObject>();
}

} // namespace olv::javaclass
