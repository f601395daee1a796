/*
 * Gives the exceptions' class records their point of instantiation: the header declares the same
 * ten extern, so units that include it link against these, and a class added there with such a
 * line needs its counterpart here.
 */
#include "net/HTTPExceptions.h"

// The class records of the classes HTTPExceptions.h declares, compiled here once.
template class olv::ClassRecord<olv::net::HTTPClientBadRequest>;
template class olv::ClassRecord<olv::net::HTTPClientBadServer>;
template class olv::ClassRecord<olv::net::HTTPClientRedirection>;
template class olv::ClassRecord<olv::net::HTTPClientIncompleteRead>;
template class olv::ClassRecord<olv::net::HTTPClientIncompleteWrite>;
template class olv::ClassRecord<olv::net::HTTPClientReadException>;
template class olv::ClassRecord<olv::net::HTTPEncodedStringParseError>;
template class olv::ClassRecord<olv::net::HTTPEncodedStringParseEOD>;
template class olv::ClassRecord<olv::net::HTTPEncodedStringInvalidCode>;
template class olv::ClassRecord<olv::net::HTTPEncodedStringUnexpected>;
