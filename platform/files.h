// Files and directories by wide path. Paths go to the system unchanged:
// relative ones are resolved against the current directory.
#pragma once

#include <cstdio>
#include <string>

namespace zor::platform {

// fopen with a UTF-16 path; mode as for fopen ("rb", "wb", ...).
std::FILE* OpenFile(const char16_t* path, const char* mode);

// Creates a file that must not exist yet and opens it for writing in binary
// mode ("wb"). Null when it cannot be created; *taken then tells whether
// that is because something of that name exists.
std::FILE* CreateNewFile(const char16_t* path, bool* taken);

// What the system reports at a path.
enum class PathKind { kAbsent, kFile, kDirectory, kUnknown };

// The attribute query. kAbsent only when the system says that nothing is
// there (file or path not found, an invalid name); any other failure, such
// as a file that another process holds open without sharing, is kUnknown.
PathKind QueryPath(const char16_t* path);
// The directory search for the path's last part (find-first-file): kFile,
// kDirectory, or kAbsent when the search finds nothing.
PathKind FindPathEntry(const char16_t* path);

// Each true when the one system call succeeds.
bool MakeDirectory(const char16_t* path); // only the last part; the parent must exist
bool RemoveEmptyDirectory(const char16_t* path);
bool RemoveFile(const char16_t* path);
bool MovePath(const char16_t* from, const char16_t* to);     // fails when `to` exists
bool CopyFileOver(const char16_t* from, const char16_t* to); // replaces an existing `to`
bool ReplacePath(const char16_t* from, const char16_t* to);  // moves over an existing file `to`
bool ChangeDirectory(const char16_t* path);

// The process's current directory, no trailing separator except at a root;
// empty when the query fails or the path needs more than 259 units.
std::u16string CurrentDirectory();

} // namespace zor::platform
