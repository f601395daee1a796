// Writes a project read from a project file (".dsp") back as such a file: its lines in the order
// they were read (BuildC::getLayout), each line the reader kept as it was written while it is
// unchanged, changed and new lines in the form the reader reads (switches quoted where their
// value needs it, a linker's switch values after ":"), and configuration blocks, groups and
// source files between their begin and end lines. Blank lines are the usual ones: the reader
// keeps none. A project loaded from an archive, which has no layout, is written in the usual
// order: settings, configurations, files outside groups, groups.
//
// Dependencies belong to the workspace file (".dsw"): those added to a project go into its
// section there, the rest of that file as it was.
//
// What is written must read back as the same project: checkProjectText reads the text with the
// project reader and compares the two trees (names, property lines with their switches,
// configurations, groups, files and the file's other lines), and saveProjectText writes nothing
// when they differ.
#pragma once

#include "build/BuildModel.h"

namespace olv::build {

// The project as project-file text, "\r\n" at each line's end.
String writeProjectText(const BuildProject& project);

// Why the project cannot be written as its file: a reader's note says the file was not read
// whole, or could not be read at all. Empty when it can.
String whyNotWritable(const BuildProject& project);

// The first difference between the project and what the project reader reads from the text,
// as "<what the project has>" would be read as "<what the text gives>"; empty when there is none.
String checkProjectText(const BuildProject& project, const String& text);

// Writes the project over its file as project-file text: through a temporary file beside it
// that replaces it only once written. Throws Exception saying why when the project cannot be
// written (whyNotWritable) or would not read back as itself (checkProjectText); the file is
// then left as it was.
void saveProjectText(const BuildProject& project, const String& path);

// Writes the project's dependencies that its workspace file does not list yet (those "Add
// Dependency..." made) into the project's section of that file, as the files list them; the
// rest of the file stays as it is. Nothing for a project of no workspace, or nothing to add.
// Throws Exception saying why when the section or its dependency block is not there; the file
// is then left as it was.
void saveWorkspaceDependencies(const BuildProject& project);

// Whether a project of that file name is saved as project-file text (".dsp", any case).
bool isProjectTextFile(const String& path);

} // namespace olv::build
