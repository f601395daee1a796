// The runs of the "gzip", "tar" and "compress" actions: the save dialog ("JFileDialog", made by class
// name) proposes the file's or folder's path with ".gz", ".tar" or ".zip", and the chosen file is
// written. An empty choice writes nothing. A failure to write passes on to the caller (the
// action framework logs it), and the chosen file keeps its old bytes.
#pragma once

namespace olv::workspace {
class DataFile;
class FileSet;
} // namespace olv::workspace

namespace olv::archives {

// CreateGzipAction::compressFile: answers whether a file was written.
bool compressFile(workspace::DataFile* file);
// CreateTarAction::compressFileSet: answers whether a file was written.
bool compressFileSet(workspace::FileSet* folder);
// CompressZipAction::compressFileSet, proposing ".zip": answers whether a file was written.
bool compressZipFileSet(workspace::FileSet* folder);

} // namespace olv::archives
