// QC compares of a copied folder tree: every file of the source tree against the file of the
// same relative path in the destination tree, by content or by size. Paths are the system's
// texts; "X:\..." lies on drive X's volume. Files only in the destination are not looked at, and
// a file named "KVTDB.xml" (any letter case) always counts as equal.
#pragma once

#include <string>

// 0 equal; 1 null argument; 3 a sub-folder differs; 4 a file differs; 15 the source folder
// cannot be listed.
int CompareFolderContent(const char* source, const char* destination);
int CompareFolderSize(const char* source, const char* destination);

// 0 equal (or the skipped name); 1 null argument; 2 either size unknown; 3 sizes differ;
// 4 source cannot be opened; 5 destination cannot be opened; 6 no memory; 7 source read short;
// 8 destination read short; 9 contents differ.
int CompareFileContent(const char* source, const char* destination);
// 0 equal (or the skipped name); 1 null argument; 2 source size unknown; 3 destination size
// unknown; 4 sizes differ; 5 source cannot be opened; 6 destination cannot be opened.
int CompareFileSize(const char* source, const char* destination);

// The part after the last backslash, or the whole path.
std::string FileNamePart(const std::string& path);
