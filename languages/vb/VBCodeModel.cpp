/*
 * Holds the one explicit instantiation of each VB kind's class record; the header's extern
 * declarations make other units link here.
 */
#include "languages/vb/VBCodeModel.h"

template class olv::ClassRecord<olv::languages::ObjectFileVB>;
template class olv::ClassRecord<olv::languages::ClassVB>;
template class olv::ClassRecord<olv::languages::FormVB>;
template class olv::ClassRecord<olv::languages::ControlVB>;
template class olv::ClassRecord<olv::languages::UserControlVB>;
template class olv::ClassRecord<olv::languages::WithBlockVB>;
