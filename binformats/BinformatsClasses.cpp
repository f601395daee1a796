#include "binformats/BinformatsClasses.h"

#include "binformats/DecoderInput.h"
#include "binformats/EncoderOutput.h"
#include "binformats/ObjectMem.h"
#include "binformats/ParserByteArray.h"

namespace olv::binformats {

void registerParserBinaryClasses()
{
    registerClass<ParserBinary>();
    registerClass<ParserByteArray>();
    registerClass<ObjectStringMem>();
    registerClass<ObjectVectorMem>();
}

void registerBinformatsClasses()
{
    registerParserBinaryClasses();
    registerClass<Decoder>();
    registerClass<DecoderInput>();
    registerClass<EncoderOutput>();
}

} // namespace olv::binformats
