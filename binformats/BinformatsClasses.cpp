/*
 * Fills the runtime's class registry with the parsers, objects, viewers, renderers and decoders of
 * the binary formats, group by group. registerBinformats runs the groups in turn, the shared bases
 * first and then PNG, JPEG, GIF, RIFF, TIFF and PSD. No format group calls the base group, so a
 * caller that picks a single format adds registerBinformatsClasses itself when it needs
 * ParserBinary or Decoder by name.
 */
#include "binformats/BinformatsClasses.h"

#include "binformats/DecoderInput.h"
#include "binformats/EncoderOutput.h"
#include "binformats/GifRecords.h"
#include "binformats/JpegRecords.h"
#include "binformats/ObjectGif.h"
#include "binformats/ObjectJpeg.h"
#include "binformats/ObjectMem.h"
#include "binformats/ObjectPng.h"
#include "binformats/PackBitsDecoder.h"
#include "binformats/ParserByteArray.h"
#include "binformats/ParserGif.h"
#include "binformats/ParserJpeg.h"
#include "binformats/ParserPng.h"
#include "binformats/ParserPsd.h"
#include "binformats/ParserRIFF.h"
#include "binformats/ParserTiff.h"
#include "binformats/PassThroughDecoder.h"
#include "binformats/PngRenderer.h"
#include "binformats/PsdRenderer.h"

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
    // Brings in the parser base too, so a caller of this function needs no separate call for
    // ParserBinary.
    registerParserBinaryClasses();
    registerClass<Decoder>();
    registerClass<DecoderInput>();
    registerClass<EncoderOutput>();
}

void registerPngClasses()
{
    registerPngRecords();
    registerClass<ObjectPng>();
    registerClass<ParserPng>();
    registerClass<ViewerPng>();
    registerClass<PngRenderer>();
}

void registerJpegClasses()
{
    registerJpegRecords();
    registerClass<ObjectJpeg>();
    registerClass<JpegTile>();
    registerClass<ParserJpeg>();
}

void registerGifClasses()
{
    registerGifRecords();
    registerClass<ObjectGif>();
    registerClass<ParserGif>();
    registerClass<ViewerGif>();
}

void registerRiffClasses()
{
    registerClass<ObjectRiff>();
    registerClass<ObjectList>();
    registerClass<ObjectChunk>();
    registerClass<ParserRIFF>();
}

void registerTiffClasses()
{
    registerTiffRecords();
    registerClass<ObjectTiff>();
    registerClass<TiffDirectory>();
    registerClass<ParserTiff>();
}

void registerPsdClasses()
{
    // No record call comes first here, unlike PNG, JPEG, GIF and TIFF. The two decoders at the end
    // belong to this group, so registering the base group alone does not add them.
    registerClass<ObjectPsd>();
    registerClass<ObjectPsdLayer>();
    registerClass<ParserPsd>();
    registerClass<ViewerPsd>();
    registerClass<PsdRenderer>();
    registerClass<PackBitsDecoder>();
    registerClass<PassThroughDecoder>();
}

void registerBinformats()
{
    registerBinformatsClasses();
    registerPngClasses();
    registerJpegClasses();
    registerGifClasses();
    registerRiffClasses();
    registerTiffClasses();
    registerPsdClasses();
}

} // namespace olv::binformats
