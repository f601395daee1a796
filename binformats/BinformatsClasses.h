// Registration of the binary-format framework's classes with the runtime's class registry, so
// that parsers and decoders can be created by class name. Called once at start-up (and by
// tests); a second call changes nothing.
#pragma once

namespace olv::binformats {

// ParserBinary, ParserByteArray, ObjectStringMem and ObjectVectorMem.
void registerParserBinaryClasses();
// Everything of this subsystem: the parser base and the compression streams.
void registerBinformatsClasses();
// The subsystem at start-up: the classes above with every format's below.
void registerBinformats();
// ObjectPng, ParserPng, ViewerPng and PngRenderer, with the "Png" records.
void registerPngClasses();
// ObjectJpeg, JpegTile and ParserJpeg, with the "Jpeg" records.
void registerJpegClasses();
// ObjectGif, ParserGif and ViewerGif, with the "Gif" records.
void registerGifClasses();
// ObjectRiff, ObjectList, ObjectChunk and ParserRIFF.
void registerRiffClasses();
// ObjectTiff, TiffDirectory and ParserTiff, with the "Tiff" records.
void registerTiffClasses();
// ObjectPsd (with its field "m_layers"), ObjectPsdLayer, ParserPsd, ViewerPsd, PsdRenderer and
// its decoders; the parsers declare the "Psd" records when first made.
void registerPsdClasses();

} // namespace olv::binformats
