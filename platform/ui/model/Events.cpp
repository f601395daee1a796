#include "platform/ui/model/Events.h"

// The class records of the classes Events.h declares, compiled here once.
template class olv::ClassRecord<olv::ui::ActionEvent>;
template class olv::ClassRecord<olv::ui::KeyEvent>;
template class olv::ClassRecord<olv::ui::MouseEvent>;
template class olv::ClassRecord<olv::ui::ItemEvent>;
template class olv::ClassRecord<olv::ui::FocusEvent>;
template class olv::ClassRecord<olv::ui::RunnableAction>;
