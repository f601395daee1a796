// The command lines of the JDK tools and their starts: javac, java, the applet viewer (or the
// program's own applet host where the JDK has none) and jdb, each from its settings record.
//
// Every tool gets an argument vector (a path, class name or class path with blanks, quotes or
// ";" stays one argument) and an environment of its own: CLASSPATH goes into the applet
// viewer's and jdb's environment only, and this process's environment never changes.
//
// Class paths: entries are separated by ":" or ";"; a relative entry is taken relative to the
// folder of the source (or class, or page) the tool works on. javac writes its classes to the
// first entry ("-d") and reads the whole path ("-classpath"). An empty class path makes the
// runs and the debugger look in the source's own folder (its package root for a source that
// declares a package).
//
// The program of a tool is the settings' root folder, "/" and the tool's name; a root that
// does not exist is reported once ("Java tools folder ... not found; using javac from PATH")
// and the name alone is looked up on PATH.
#pragma once

#include "build/java/JavaSettings.h"

#include "app/actions/ProjectLog.h"

#include "platform/runtime/Process.h"

#include <utility>
#include <vector>

namespace olv::build {

// One start of a tool, before it happens.
struct JavaLaunch {
    std::vector<String> argv;
    // The working folder.
    String directory;
    // Set in the child's environment on top of this process's.
    std::vector<std::pair<String, String>> environment;
    // A folder made (with its parents) before the start: javac's "-d" folder.
    String outputFolder;
    // Said once in the log before the first start that needs it.
    String notice;
};

// Where a class of a source or class file is found: its name as java wants it and the folder
// at the root of its package.
struct JavaClassLocation {
    String className;
    String classRoot;
};

// The package a Java source declares ("p.q"), empty for none or when the file cannot be read.
String readJavaPackage(const String& sourcePath);
// For "dir/p/Hello.java" declaring package p: "p.Hello" in "dir". A class file (or a source
// without a package, or in a folder that does not end in its package's path) is its bare name
// in its own folder.
JavaClassLocation locateJavaClass(const String& path);

// The entries of a class path, each relative one resolved against `base`.
std::vector<String> classPathEntries(const String& classPath, const String& base);

// The program for a tool: root "/" tool, or the tool alone when the root is empty or does not
// exist; `notice` gets the line to report for a root that does not exist.
String javaToolProgram(const String& rootDir, const String& tool, String* notice = nullptr);

JavaLaunch javacLaunch(const SettingsJavaCompile& settings, const String& sourcePath);
// javac on many sources at once, in `folder` (the base of a relative class path). The sources
// follow the switches, or `argumentFile` ("@" and its path) stands for them when it is given.
JavaLaunch javacLaunch(const SettingsJavaCompile& settings, const String& folder,
                       const std::vector<String>& sources, const String& argumentFile = String());
JavaLaunch javaLaunch(const SettingsJavaRun& settings, const String& className, const String& folder);
// `hostFolder` holds the program's applet host, used when the viewer is the default name and
// no such program is found; empty means the configured viewer is always started.
JavaLaunch appletViewerLaunch(const SettingsJavaRun& settings, const String& fileName, const String& folder,
                              const String& hostFolder = String());
JavaLaunch jdbLaunch(const SettingsJavaCompile& settings, const String& mainClass,
                     const String& sourceFolder);

// Whether the applet-viewer start of these settings goes to the program's own host.
bool usesAppletHost(const SettingsJavaRun& settings);

// Starts the launch: makes its output folder, says its notice once, starts the tool with both
// of its output streams in one pipe (in the order the tool writes them). None when it cannot
// start, with the reason in `reason`.
Ref<Process> startJavaLaunch(const JavaLaunch& launch, const app::LogWriter* log, String& reason);

// The launchers: the settings records' values (ensureJavaSettings), then startJavaLaunch.
Ref<Process> startJavac(const String& sourcePath, const app::LogWriter* log, String& reason);
// Kept unused: startJava and startAppletViewer are the Java launchers' interface; the run action builds
// its launch itself and starts it with startJavaLaunch.
Ref<Process> startJava(const String& className, const String& folder, const app::LogWriter* log,
                       String& reason);
Ref<Process> startAppletViewer(const String& fileName, const String& folder, const String& hostFolder,
                               const app::LogWriter* log, String& reason);
Ref<Process> startJdb(const String& mainClass, const String& sourceFolder, const app::LogWriter* log,
                      String& reason);

} // namespace olv::build
