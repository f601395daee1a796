// The record types of namespace "Jpeg" through which the structure view shows a JPEG file's
// segments, with the enumeration "Marker" that names each marker byte.
#pragma once

#include "platform/runtime/ObjectFields.h"

namespace olv::binformats {

struct JpegRecords {
    ObjectFields* jfif;
    ObjectFields* section;
    ObjectFields* adobe;
    ObjectFields* frame;
    ObjectFields* component;
    ObjectFields* scan;
    ObjectFields* scanComponent;
    ObjectFields* scanProgressive;
    ObjectFields* quantTable;
    ObjectFields* huffmanTable;
    ObjectFields* restartInterval;
    ObjectFields* jpegFile;
};

// Declares the records and the enumeration once per process (later calls change nothing).
void registerJpegRecords();
// The records, declared on first use.
const JpegRecords& jpegRecords();

} // namespace olv::binformats
