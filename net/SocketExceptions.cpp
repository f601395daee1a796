#include "net/SocketExceptions.h"

// The class records of the classes SocketExceptions.h declares, compiled here once.
template class olv::ClassRecord<olv::net::SocketException>;
template class olv::ClassRecord<olv::net::ConnectException>;
template class olv::ClassRecord<olv::net::BindException>;
template class olv::ClassRecord<olv::net::UnknownHostException>;
