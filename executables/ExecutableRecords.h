// The headers and tables of MS-DOS, NE and PE images, COFF object files and library archives
// as record types, in the namespaces "MSDOS", "NE", "COFF" and "PE". The record views show
// every header of an executable's tree through them; namespace "Dbg" holds the debug records.
// All values are little-endian.
#pragma once

#include "platform/runtime/ObjectFields.h"

namespace olv::executables {

// The records in their order of declaration.
enum class ExeRecord {
    MSDOSHeader,
    Segment,
    OS2Header,
    NEHeader,
    COFFHeader,
    ArhiveMemberHeader,
    ImportHeader,
    Relocation,
    StandardHeader,
    Directory,
    Header32,
    ExportDirectory,
    SectionHeader,
    ImportDescriptor,
    LoadConfigDirectory,
    DelayImport,
    TLSDirectory32,
    BoundForwarderRef,
    BoundImportDescriptor,
    BaseRelocation,
    RelocationEntry,
    RuntimeFunctionEntry32,
    Symbol,
    LineNumber,
    LineNumber2,
    AuxSymbolEntry,
    SymbolAuxFunctionDef,
    SymbolAuxFunction,
    SymbolAuxSection,
    StandardHeader64,
    // The debug records of namespace "Dbg": separate debug files, debug directories, CodeView.
    SeparateDebugHeader,
    PEDebugDirectory,
    PEDebugFPO,
    PEDebugMisc,
    PEDebugCodeView,
    OMFDirHeader,
    OMFDirEntry,
    OMFModule,
    OMFSegDesc,
    OMFSymHash,
    OMFGlobalTypes,
    OMFLibrary,
    OMFSourceModule,
    CVSymbol32,
    CVPublicSymbol32,
    CVProcSymbol32,
};
inline constexpr int kExeRecordCount = static_cast<int>(ExeRecord::CVProcSymbol32) + 1;

// The bytes of the load-configuration fields declared, up to SEHandlerCount.
inline constexpr int kLoadConfigSize = 72;

// Declares every record once per process; later calls change nothing. Safe from several
// threads.
void registerExecutableRecordTypes();

// A record's declaration; none before registerExecutableRecordTypes ran.
ObjectFields* exeRecord(ExeRecord record);
const char* exeRecordName(ExeRecord record);

} // namespace olv::executables
