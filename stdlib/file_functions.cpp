// Files and directories by path, and the splitting of paths. Paths go to
// the system unchanged, and each operation reports failure only through its
// result. The splitting knows only the backslash as separator and a colon
// as the second unit as drive mark; a slash is an ordinary unit.
#include <cstring>

#include "platform/files.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

using platform::PathKind;

// The system's errors "file not found", "path not found" and "invalid name"
// mean that nothing is there; any other failure of the attribute query, such
// as a file held open without sharing, falls back to the directory search.
void FileExists(StdArgs& call) {
    const char16_t* path = call.String(0).CStr();
    PathKind kind = platform::QueryPath(path);
    if (kind == PathKind::kUnknown) kind = platform::FindPathEntry(path);
    call.stack.PushBool(kind == PathKind::kFile);
}

void DirectoryExists(StdArgs& call) {
    call.stack.PushBool(platform::QueryPath(call.String(0).CStr()) == PathKind::kDirectory);
}

template <bool (*Operation)(const char16_t*)> void OnPath(StdArgs& call) {
    call.stack.PushBool(Operation(call.String(0).CStr()));
}

// The second path is on top.
template <bool (*Operation)(const char16_t*, const char16_t*)> void OnTwoPaths(StdArgs& call) {
    call.stack.PushBool(Operation(call.String(0).CStr(), call.String(1).CStr()));
}

void GetCurrentDir(StdArgs& call) {
    call.stack.PushString(platform::CurrentDirectory().c_str());
}

// Units [from, from + n) of a path.
struct Part {
    int32_t from;
    int32_t n;
};

// The last backslash, scanning back to the second unit: a backslash that
// is the first unit does not count. -1 when there is none.
int32_t LastSeparator(const WString& path) {
    for (int32_t i = path.length - 1; i > 0; --i)
        if (path.buffer[i] == u'\\') return i;
    return -1;
}

Part DirectoryPart(const WString& path) {
    int32_t last = LastSeparator(path);
    return {0, last < 0 ? 0 : last};
}

// A bare name without a backslash has no name part.
Part NamePart(const WString& path) {
    int32_t last = LastSeparator(path);
    return last < 0 ? Part{0, 0} : Part{last + 1, path.length - last - 1};
}

bool EndsExtension(char16_t unit) {
    return unit == u' ' || unit == u'%' || unit == u',' || unit == u'/' || unit == u'\\';
}

// From the first dot after the last backslash, so that "a.tar.gz" keeps
// both suffixes.
Part ExtensionPart(const WString& path) {
    int32_t dot = LastSeparator(path);
    if (dot < 0) dot = 0;
    while (dot < path.length && path.buffer[dot] != u'.')
        ++dot;
    if (dot == path.length) return {0, 0};
    int32_t end = dot + 1;
    while (end < path.length && !EndsExtension(path.buffer[end]))
        ++end;
    return {dot, end - dot};
}

// The first colon must be the second unit.
Part DrivePart(const WString& path) {
    bool drive = path.length >= 2 && path.buffer[1] == u':' && path.buffer[0] != u':';
    return {0, drive ? 2 : 0};
}

// Pops the path (a value of another tag is gone when the conversion fails)
// and pushes the part. The push takes the slot just popped, so the part
// moves to the front of the path's own buffer and nothing is allocated.
template <Part (*Find)(const WString&)> void Extract(StdArgs& call) {
    Part part = Find(call.String(0));
    WString& result = call.stack.PushScalar(kTagString).text;
    if (!result.buffer) return; // the empty path
    if (part.from > 0)
        std::memmove(result.buffer, result.buffer + part.from, size_t(part.n) * sizeof(char16_t));
    result.buffer[part.n] = 0;
    result.length = part.n;
}

const StdEntry kFiles[] = {
    ZOR_STD_ROW("FileExists", "s", 'b', FileExists),
    ZOR_STD_ROW("DirectoryExists", "s", 'b', DirectoryExists),
    ZOR_STD_ROW("CreateDir", "s", 'b', OnPath<platform::MakeDirectory>),
    ZOR_STD_ROW("RemoveDir", "s", 'b', OnPath<platform::RemoveEmptyDirectory>),
    ZOR_STD_ROW("DeleteFile", "s", 'b', OnPath<platform::RemoveFile>),
    ZOR_STD_ROW("RenameFile", "ss", 'b', OnTwoPaths<platform::MovePath>),
    ZOR_STD_ROW("CopyFile", "ss", 'b', OnTwoPaths<platform::CopyFileOver>),
    ZOR_STD_ROW("GetCurrentDir", "", 's', GetCurrentDir),
    ZOR_STD_ROW("SetCurrentDir", "s", 'b', OnPath<platform::ChangeDirectory>),
    ZOR_STD_ROW("ExtractFileDir", "s", 's', Extract<DirectoryPart>),
    ZOR_STD_ROW("ExtractFileName", "s", 's', Extract<NamePart>),
    ZOR_STD_ROW("ExtractFileExt", "s", 's', Extract<ExtensionPart>),
    ZOR_STD_ROW("ExtractFileDrive", "s", 's', Extract<DrivePart>),
};

} // namespace

StdFamily FileFunctions() {
    return Family(kFiles);
}

} // namespace zor
