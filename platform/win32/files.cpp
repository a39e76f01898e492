/*
 * Wraps Win32 and C runtime file calls for UTF-16 paths, which W recasts without converting.
 * Failures come back as null, false, an empty string or a PathKind instead of being raised. The
 * two lookups differ in how they treat an error: QueryPath tells absent from unknown,
 * FindPathEntry does not.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/win32/wide.h"

namespace zor::platform {

namespace {

PathKind KindOf(DWORD attributes) {
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kFile;
}

} // namespace

std::FILE* OpenFile(const char16_t* path, const char* mode) {
    std::wstring wideMode(mode, mode + strlen(mode));
    return _wfopen(W(path), wideMode.c_str());
}

std::FILE* CreateNewFile(const char16_t* path, bool* taken) {
    // _O_EXCL makes the existence check and the creation one step: when two callers race for a
    // name, one gets the file and the other sees EEXIST, reported through taken.
    int fd = _wopen(W(path), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    *taken = fd < 0 && errno == EEXIST;
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    // Once _fdopen succeeds the stream owns fd, so it is closed here only on failure.
    if (!file) _close(fd);
    return file;
}

PathKind QueryPath(const char16_t* path) {
    DWORD attributes = GetFileAttributesW(W(path));
    if (attributes != INVALID_FILE_ATTRIBUTES) return KindOf(attributes);
    DWORD error = GetLastError();
    bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                  error == ERROR_INVALID_NAME;
    // Other errors, such as access denied, leave open whether something is there.
    return absent ? PathKind::kAbsent : PathKind::kUnknown;
}

PathKind FindPathEntry(const char16_t* path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(W(path), &found);
    if (search == INVALID_HANDLE_VALUE) return PathKind::kAbsent;
    FindClose(search);
    return KindOf(found.dwFileAttributes);
}

bool MakeDirectory(const char16_t* path) {
    return CreateDirectoryW(W(path), nullptr);
}

bool RemoveEmptyDirectory(const char16_t* path) {
    return RemoveDirectoryW(W(path));
}

bool RemoveFile(const char16_t* path) {
    return DeleteFileW(W(path));
}

bool MovePath(const char16_t* from, const char16_t* to) {
    return MoveFileW(W(from), W(to));
}

// Unlike MovePath, which fails when the target exists, this overwrites an existing file.
bool ReplacePath(const char16_t* from, const char16_t* to) {
    return MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING);
}

bool CopyFileOver(const char16_t* from, const char16_t* to) {
    return CopyFileW(W(from), W(to), FALSE);
}

bool ChangeDirectory(const char16_t* path) {
    return SetCurrentDirectoryW(W(path));
}

// A path that does not fit makes the query report the length it needs.
std::u16string CurrentDirectory() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    // On success n leaves out the terminator: 259 units still fit, while a path of 300 reports 301
    // and yields an empty string.
    if (n == 0 || n >= MAX_PATH) return {};
    return std::u16string(U(buffer), n);
}

} // namespace zor::platform
