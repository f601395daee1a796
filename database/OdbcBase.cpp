/*
 * Instantiates the class record that the header declares as extern template.
 */
#include "database/OdbcBase.h"

template class olv::ClassRecord<olv::database::OdbcBase>;
