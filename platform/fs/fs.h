// Paths and file facts. The system's own texts name files with "\" separators and ".\" in front;
// every function here takes such a text (or a plain host path) and resolves it with hostPath.
// The host folder listing lives in a file of its own beside this one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat::fs {

// The host path of a system text, relative to the working folder:
//   ".\a\b" -> "./a/b"      "a\b" -> "a/b"
//   "\a\b"  -> "./a/b"      (the root of the current drive is the working folder)
//   "/abs"  -> "/abs"       (a host path stays as it is)
// Drive paths ("X:", "X:\...") and device or network names ("\\.\X:", "\\server\share") are not
// host paths; they are left to the volume and storage layers and come back unchanged.
std::string hostPath(const std::string& systemText);

// True for "X:" and "X:\..." texts (any letter case).
bool isDrivePath(const std::string& systemText);

// The size of a regular file, 64-bit; nullopt when it is missing or no regular file.
std::optional<uint64_t> fileSize(const std::string& path);

// True only for a regular file that can be opened for reading (a folder never "opens").
bool opensAsFile(const std::string& path);

// True when something (file or folder) exists under the path.
bool exists(const std::string& path);

bool isDirectory(const std::string& path);

// Creates one folder (not its parents) with the given mode (umask applies). True when the folder
// was created or already is a folder; an existing folder keeps its mode.
bool makeDirectory(const std::string& path, unsigned mode = 0755);

// The folder of the running program (from /proc/self/exe), without a trailing "/".
std::string programFolder();

// $TMPDIR when set and not empty, else "/tmp"; without a trailing "/".
std::string tempFolder();

}  // namespace plat::fs
