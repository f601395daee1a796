#pragma once

// The headers of the test targets on Qt Widgets, compiled once for all of them: the tests' common
// ones, Qt's most used widgets and its test library, the window library's core and the object
// actions most of them drive. Those headers take most of such a test's compile time otherwise.
// The test helpers stay out for the reason TestHeaders.h gives.
#include "testing/TestHeaders.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>
#include <QWidget>

#include "app/actions/ui/ObjectActions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Component.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/UiClasses.h"
#include "platform/ui/model/Events.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
