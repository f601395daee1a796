/*
 * Hands the viewer a vector of two list objects; the lists themselves are read by those objects'
 * handlers when the tree asks for children.
 */
#include "database/ui/OdbcDataSourceBrowser.h"

#include "database/OdbcDataSource.h"

namespace olv::database {

OdbcDataSourceBrowser::OdbcDataSourceBrowser()
{
    auto top = make<VectorObject>();
    top->add(make<OdbcDataSources>());
    top->add(make<OdbcDrivers>());
    setObject(top.get());
}

void OdbcDataSourceBrowser::registerClass()
{
    olv::registerClass<OdbcDataSourceBrowser>();
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcDataSourceBrowser>;
