# The libraries of the program by layer, lowest first, and what each may link and include
# (checked by LayeringCheck.cmake at every configure). A row names its libraries, the folders
# (or single files, named without their extension) its sources lie in, and the libraries of rows
# above it that it uses; only rows marked QT include Qt. A library uses its own row's files
# freely. Tests, fuzz targets and benchmarks are no rows: they may use what they test.
#
# An edge that is not plain from the two libraries' parts says why on the line above it.

olv_layer(runtime)
# The object runtime: strings, objects and references, classes by name, fields and archives,
# containers, streams, tokens and tokenizers, threads, processes, the file system.
olv_library(olv_runtime PATHS platform/runtime)

# The build's tool that draws the toolbar strip of the program's resources.
olv_library(olv_draw_toolbar_bitmap PATHS platform/os/resources)

olv_layer(services)
# What the Windows program asked of its system, in Linux terms.
olv_library(olv_os PATHS platform/os USES olv_runtime)
# The HTTP client and URLs.
olv_library(olv_net PATHS net USES olv_runtime)
# Events and the tree and table models, without Qt.
olv_library(olv_ui_model PATHS platform/ui/model USES olv_runtime)
# The window library on Qt 6 Widgets.
olv_library(olv_ui PATHS platform/ui USES olv_runtime olv_os olv_ui_model QT)
# What the leak checker is told to let be, linked into the program and the window library's tests.
olv_library(olv_leak_suppressions PATHS platform/ui/LeakSuppressions)

olv_layer(models)
# Workspaces, folders, files, their storage, and the extension table with the file kinds.
olv_library(olv_workspace PATHS workspace USES olv_runtime)
# The parsed document's tree, which parsers build and every front end extends.
olv_library(olv_codemodel_tree PATHS codemodel/ParsedDocumentTree USES olv_runtime)
# Tokenizers, dictionaries, token readers and the parser bases.
olv_library(olv_parsing PATHS parsing
  USES olv_runtime olv_codemodel_tree
       # A parser is given the workspace file it reads, whose kind chooses its rules.
       olv_workspace)
# The C-like code model and its printers.
olv_library(olv_codemodel PATHS codemodel USES olv_runtime olv_ui_model olv_codemodel_tree olv_parsing)
# The byte readers' base (ParserByteArray), record trees, and the image formats.
olv_library(olv_binformats PATHS binformats USES olv_runtime olv_ui_model)

olv_layer(framework)
# The action framework without windows: the project log, the action registry with its cache, and
# the file actions that choose a file's tokenizer, parser, reader and printer by its kind.
olv_library(olv_actions PATHS app/actions
  USES olv_runtime olv_os
       # Actions run on workspace files, and results are kept per file.
       olv_workspace
       # The file actions drive their workers through the workers' bases (the tokenizers' file
       # kinds, Parser, Formater, ParserByteArray); the kind tables name the workers' classes by
       # name, and a name the runtime does not know stops the program's start.
       olv_parsing olv_codemodel olv_binformats)
# ObjectActions with the per-class handlers, menus, viewers and the viewer registry, options runs
# and their threads.
olv_library(olv_actions_ui PATHS app/actions/ui
  USES olv_runtime olv_ui_model olv_ui olv_workspace olv_codemodel_tree olv_parsing olv_codemodel olv_actions
  QT)

olv_layer(cores)
# The feature cores, without Qt; a core uses another where one subsystem works on the other's
# objects.
olv_library(olv_cparser PATHS cparser USES olv_runtime olv_codemodel_tree olv_parsing olv_codemodel)
olv_library(olv_archives PATHS archives USES olv_runtime olv_workspace olv_binformats)
olv_library(olv_resources PATHS resources USES olv_runtime olv_os olv_binformats)
olv_library(olv_rcs PATHS rcs
  USES olv_runtime olv_os olv_workspace
       # Revision archives in compound files are read and written by the compound-file engine.
       olv_archives)
olv_library(olv_javaclass PATHS javaclass USES olv_runtime olv_parsing olv_codemodel olv_binformats)
olv_library(olv_native PATHS native USES olv_runtime olv_codemodel_tree olv_parsing olv_codemodel olv_actions)
olv_library(olv_executables PATHS executables
  USES olv_runtime olv_os olv_workspace olv_parsing olv_codemodel olv_binformats olv_actions
       # An image's resources are read by the resource reader, its code by the native-code analysis.
       olv_resources olv_native)
# The language front ends beyond the C family.
olv_library(olv_languages PATHS languages
  USES olv_runtime olv_workspace olv_codemodel_tree olv_parsing olv_codemodel
       # The web-log statistics take a referring page's host from its URL.
       olv_net)
olv_library(olv_database PATHS database
  USES olv_runtime
       # "Convert To Table" makes a table of a parsed class.
       olv_codemodel)
olv_library(olv_inspector PATHS inspector
  USES olv_runtime
       # "Save As Archive..." writes a class's instances as a table archive (ArchivedTable).
       olv_database)
olv_library(olv_build PATHS build USES olv_runtime olv_workspace olv_codemodel_tree olv_parsing olv_actions)
olv_library(olv_build_java PATHS build/java USES olv_runtime olv_workspace olv_actions)
olv_library(olv_build_debugger PATHS build/debugger USES olv_runtime olv_workspace olv_actions olv_build_java)

olv_layer(ui)
# The subsystems' ui/ libraries: per-class handlers, viewers, dialogs and commands.
olv_library(olv_codemodel_ui PATHS codemodel/ui
  USES olv_runtime olv_codemodel_tree olv_parsing olv_codemodel olv_actions_ui QT)
olv_library(olv_binformats_ui PATHS binformats/ui USES olv_runtime olv_os olv_ui olv_binformats olv_actions_ui QT)
olv_library(olv_resources_ui PATHS resources/ui
  USES olv_runtime olv_os olv_ui_model olv_ui olv_codemodel olv_binformats olv_actions olv_actions_ui
       olv_resources olv_binformats_ui
       # "Preview Form" builds a VB form's window from the VB front end's parse (VbFormBuilder).
       olv_languages
  QT)
olv_library(olv_workspace_ui PATHS workspace/ui
  USES olv_runtime olv_ui_model olv_ui olv_workspace olv_codemodel_tree olv_parsing olv_codemodel olv_actions
       olv_actions_ui
       # The file and folder properties dialogs are laid out from the program's dialog templates.
       olv_resources_ui
  QT)
olv_library(olv_archives_ui PATHS archives/ui
  USES olv_runtime olv_ui_model olv_ui olv_workspace olv_actions olv_actions_ui olv_archives olv_binformats_ui
  QT)
olv_library(olv_rcs_ui PATHS rcs/ui
  USES olv_runtime olv_ui_model olv_ui olv_workspace olv_actions olv_actions_ui olv_rcs olv_resources_ui
       # The revision commands of the workspace's files and folders, and their dialogs.
       olv_workspace_ui
  QT)
olv_library(olv_javaclass_ui PATHS javaclass/ui USES olv_javaclass olv_actions_ui QT)
olv_library(olv_native_ui PATHS native/ui
  USES olv_runtime olv_ui olv_parsing olv_codemodel olv_actions_ui olv_native QT)
olv_library(olv_executables_ui PATHS executables/ui USES olv_runtime olv_actions_ui olv_executables QT)
olv_library(olv_languages_ui PATHS languages/ui USES olv_runtime olv_actions_ui olv_languages QT)
olv_library(olv_database_ui PATHS database/ui USES olv_runtime olv_ui olv_actions_ui olv_database QT)
olv_library(olv_inspector_ui PATHS inspector/ui
  USES olv_runtime olv_ui_model olv_ui olv_workspace olv_actions_ui olv_database olv_inspector QT)
olv_library(olv_build_ui PATHS build/ui
  USES olv_runtime olv_ui_model olv_ui olv_workspace olv_actions olv_actions_ui olv_build
       # "Build" of a folder of Java sources compiles them in one javac run.
       olv_build_java
  QT)
olv_library(olv_build_debugger_ui PATHS build/debugger/ui
  USES olv_runtime olv_ui olv_workspace olv_codemodel_tree olv_actions olv_actions_ui olv_build_java
       olv_build_debugger
       # The debug window opens the source views, and the editor asks the debugger for its
       # breakpoints (workspace::EditorDebugger, set at start-up).
       olv_workspace_ui
  QT)
olv_library(olv_build_java_ui PATHS build/java/ui
  USES olv_runtime olv_ui olv_workspace olv_actions olv_actions_ui olv_build_java olv_build_debugger
       olv_build_debugger_ui
  QT)

olv_layer(program)
# Settings records and the version notice, without Qt.
olv_library(olv_app PATHS app USES olv_runtime olv_net)
# The main window and the ordered registration of every subsystem.
olv_library(olv_app_ui PATHS app/ui
  USES olv_runtime olv_os olv_net olv_ui_model olv_ui olv_workspace olv_parsing olv_codemodel olv_binformats
       olv_actions olv_actions_ui olv_cparser olv_archives olv_resources olv_rcs olv_javaclass olv_native
       olv_executables olv_languages olv_database olv_inspector olv_build olv_build_java olv_build_debugger
       olv_codemodel_ui olv_binformats_ui olv_resources_ui olv_workspace_ui olv_archives_ui olv_rcs_ui
       olv_javaclass_ui olv_native_ui olv_executables_ui olv_languages_ui olv_database_ui olv_inspector_ui
       olv_build_ui olv_build_debugger_ui olv_build_java_ui olv_app
  QT)
olv_library(olvani PATHS app/main USES olv_runtime olv_leak_suppressions olv_rcs olv_app olv_app_ui)
