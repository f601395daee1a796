/*
 * Registers the Stg classes one by one and then calls one registration function for each other
 * format (gzip, tar, zip, dbx, cab), so a single call covers them together. A class added to one
 * of those formats belongs in that format's own function, while a new Stg class needs a line here.
 */
#include "archives/ArchivesClasses.h"

#include "archives/ObjectCab.h"
#include "archives/ObjectDbx.h"
#include "archives/ObjectGzip.h"
#include "archives/ObjectStg.h"
#include "archives/ObjectTar.h"
#include "archives/ObjectZip.h"
#include "archives/StgFileSet.h"
#include "archives/ViewerStg.h"

namespace olv::archives {

void registerArchivesClasses()
{
    registerClass<StgBase>();
    registerClass<StgFat>();
    registerClass<StgSectorChain>();
    registerClass<StgStream>();
    registerClass<StgStorage>();
    registerClass<StgMiniFat>();
    registerClass<StgDirectory>();
    registerClass<ObjectStg>();
    registerClass<StgDataFile>();
    registerClass<StgFileSet>();
    registerClass<RootStgFileSet>();
    registerClass<ParserStg>();
    registerClass<StgFileSetType>();
    registerClass<StgFileInfo>();
    registerClass<StgInputStream>();
    registerClass<StgOutputStream>();
    registerClass<StgPage>();
    registerClass<ViewerStg>();
    registerGzipClasses();
    registerTarClasses();
    registerZipClasses();
    registerDbxClasses();
    registerCabClasses();
}

} // namespace olv::archives
