#pragma once

// The headers of the benchmarks on Qt Widgets, compiled once for all of them: the benchmarks'
// common ones with Qt's and the window library's, which take most of such a compile otherwise.
#include "bench/BenchHeaders.h"
#include "bench/GuiBench.h"

#include <QCoreApplication>
#include <QTreeView>
#include <QWidget>

#include "app/actions/ui/ObjectActions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/UiClasses.h"
