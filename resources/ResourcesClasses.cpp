/*
 * Forwards to each reader's own registration, bitmap classes before the resource parser.
 */
#include "resources/ResourcesClasses.h"

#include "resources/ParseRES.h"
#include "resources/ParserBmp.h"

namespace olv::resources {

void registerResources()
{
    registerBmpClasses();
    registerParseRESClass();
}

} // namespace olv::resources
