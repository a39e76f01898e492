/*
 * Carries out file and directory operations with Linux system calls, after turning each UTF-16
 * path into a temporary UTF-8 string. Copying is layered: CopyFileOver opens and checks the
 * source, CopyInto opens and empties the target, CopyBytes and WriteAll move the data. QueryPath
 * follows symbolic links, while FindPathEntry reports the link itself as a file, so a dangling
 * link is kAbsent to one and kFile to the other.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

namespace zor::platform {

namespace {

// File names here are UTF-8.
std::string NarrowPath(const char16_t* path) {
    int32_t n = 0;
    while (path[n])
        ++n;
    // A unit needs at most three bytes, and a surrogate pair four for its two units, so 3 * n
    // suffices; the resize then cuts the unused tail.
    std::string narrow(3 * size_t(n), '\0');
    narrow.resize(size_t(Utf16ToUtf8(path, n, &narrow[0], 3 * n)));
    return narrow;
}

PathKind KindOf(mode_t mode) {
    return S_ISDIR(mode) ? PathKind::kDirectory : PathKind::kFile;
}

// The kind of a directory entry; some file systems leave the type to a query.
PathKind KindOf(DIR* directory, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR ? PathKind::kDirectory : PathKind::kFile;
    struct stat status;
    // The link is not followed, to agree with d_type. An entry that cannot be queried was still
    // listed, hence kFile.
    bool known = fstatat(dirfd(directory), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    return known ? KindOf(status.st_mode) : PathKind::kFile;
}

bool WriteAll(int out, const char* bytes, ssize_t n) {
    while (n > 0) {
        // write may take less than it is given: of 100 bytes with 60 written, the next turn offers
        // the other 40. Zero written counts as failure, so the loop cannot spin.
        ssize_t written = write(out, bytes, size_t(n));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        n -= written;
    }
    return true;
}

bool CopyBytes(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (!WriteAll(out, buffer, n)) return false;
    }
}

// The target is emptied only once it is known not to be the source itself.
bool CopyInto(int in, const struct stat& source, const char* target) {
    // O_TRUNC here would already have erased the source when both paths name one file. Comparing
    // device and inode also catches hard and symbolic links.
    int out = open(target, O_WRONLY | O_CREAT | O_CLOEXEC, source.st_mode & 07777);
    if (out < 0) return false;
    struct stat existing;
    bool other = fstat(out, &existing) == 0 &&
                 (existing.st_dev != source.st_dev || existing.st_ino != source.st_ino);
    bool copied = other && ftruncate(out, 0) == 0 && CopyBytes(in, out);
    // close comes first so that it runs even after a failed copy; its own error also fails the
    // copy.
    return close(out) == 0 && copied;
}

} // namespace

std::FILE* OpenFile(const char16_t* path, const char* mode) {
    return std::fopen(NarrowPath(path).c_str(), mode);
}

std::FILE* CreateNewFile(const char16_t* path, bool* taken) {
    // O_EXCL makes the existence test and the creation one step, so no other process can slip in
    // between.
    int fd = open(NarrowPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    *taken = fd < 0 && errno == EEXIST;
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}

PathKind QueryPath(const char16_t* path) {
    struct stat status;
    if (stat(NarrowPath(path).c_str(), &status) == 0) return KindOf(status.st_mode);
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kAbsent : PathKind::kUnknown;
}

// The entry of that exact name in the directory that the path names before
// its last slash.
PathKind FindPathEntry(const char16_t* path) {
    std::string narrow = NarrowPath(path);
    size_t slash = narrow.rfind('/');
    std::string name = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
    // "a/b" searches "a" for "b", "b" searches ".", and "/b" needs its own case because the part
    // before its slash is empty. "a/" leaves no name and is kAbsent.
    std::string parent = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : narrow.substr(0, slash);
    DIR* directory = name.empty() ? nullptr : opendir(parent.c_str());
    if (!directory) return PathKind::kAbsent;
    PathKind kind = PathKind::kAbsent;
    while (const dirent* entry = readdir(directory)) {
        if (name == entry->d_name) {
            kind = KindOf(directory, *entry);
            break;
        }
    }
    closedir(directory);
    return kind;
}

bool MakeDirectory(const char16_t* path) {
    return mkdir(NarrowPath(path).c_str(), 0777) == 0;
}

bool RemoveEmptyDirectory(const char16_t* path) {
    return rmdir(NarrowPath(path).c_str()) == 0;
}

bool RemoveFile(const char16_t* path) {
    return unlink(NarrowPath(path).c_str()) == 0;
}

bool MovePath(const char16_t* from, const char16_t* to) {
    // The flag makes the kernel refuse an existing target within the rename itself; plain rename
    // could replace it.
    return renameat2(AT_FDCWD, NarrowPath(from).c_str(), AT_FDCWD, NarrowPath(to).c_str(),
                     RENAME_NOREPLACE) == 0;
}

bool ReplacePath(const char16_t* from, const char16_t* to) {
    return rename(NarrowPath(from).c_str(), NarrowPath(to).c_str()) == 0;
}

// Only a regular file is copied; its permission bits go to a new target.
bool CopyFileOver(const char16_t* from, const char16_t* to) {
    int in = open(NarrowPath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat source;
    bool copied = fstat(in, &source) == 0 && S_ISREG(source.st_mode) &&
                  CopyInto(in, source, NarrowPath(to).c_str());
    close(in);
    return copied;
}

bool ChangeDirectory(const char16_t* path) {
    return chdir(NarrowPath(path).c_str()) == 0;
}

std::u16string CurrentDirectory() {
    std::vector<char> path(PATH_MAX);
    if (!getcwd(path.data(), path.size())) return {};
    int32_t n = int32_t(std::char_traits<char>::length(path.data()));
    // A four-byte sequence gives two units, so n units suffice.
    std::u16string wide(size_t(n), u'\0');
    wide.resize(size_t(Utf8ToUtf16(path.data(), n, &wide[0], n)));
    return wide.size() < 260 ? wide : std::u16string();
}

} // namespace zor::platform
