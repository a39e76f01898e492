// Files and directories through the standard functions, against real files
// in a directory of their own: every failure comes back as false.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/unit/base/scratch_files.h"
#include "tests/unit/stdlib/std_call.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zor::test {
namespace {

namespace fs = std::filesystem;

// Names with units beyond ASCII and beyond the ANSI code page.
const std::u16string kWideName = u"caf\u00e9 \u65e5\u672c \u0416";

// Leaves the separator to fs::path. The name must be relative, because joining an absolute one
// would drop the directory.
std::u16string Inside(const std::u16string& directory, const std::u16string& name) {
    return (fs::path(directory) / fs::path(name)).u16string();
}

// Each test starts from the same tree: file.txt holding "file", dir with inner.txt holding
// "inner", and nothing at missing. Where contents matter, a test reads the disk itself instead of
// asking another standard function.
class FileFunctions : public StdCallTest {
  protected:
    FileFunctions() {
        WriteAll(File(), "file");
        fs::create_directory(Dir());
        WriteAll(fs::path(Inside(Dir(), u"inner.txt")), "inner");
    }

    // Members are built before the constructor's body runs, so File() and Dir() already have a
    // directory to point into there.
    ScratchDirectory scratch{u"files"};

    // These three only build paths. They go on naming the same place after a test has moved or
    // deleted what was there, which is how the tests check that something is gone.
    std::u16string File() const { return scratch.At(u"file.txt"); }
    std::u16string Dir() const { return scratch.At(u"dir"); }
    std::u16string Absent() const { return scratch.At(u"missing"); }

    // Calls a function of path arguments, which must leave a bool.
    bool Ask(const char* function, std::initializer_list<std::u16string> paths) {
        // Drops whatever an earlier call left, since ResultBool expects its bool to be the only
        // value. The paths then go on in source order, so the last one ends on top.
        stack.count = 0;
        for (const std::u16string& path : paths)
            stack.PushString(path.c_str());
        Call(function);
        return ResultBool();
    }
};

// The expected answers for one path. Both are false where nothing is found; no path is a file and
// a directory at once.
struct Existence {
    std::u16string path;
    bool file, directory;
};

TEST_F(FileFunctions, ExistenceOfFilesAndDirectories) {
    WriteAll(fs::path(scratch.At(kWideName)), "wide");
    // A missing parent and a parent that is a file both make the lookup itself fail, which must
    // read as false just like a name that is merely absent. The empty path counts as absent too.
    const Existence cases[] = {
        {File(), true, false},
        {Dir(), false, true},
        {scratch.At(kWideName), true, false},
        {Inside(Dir(), u"inner.txt"), true, false},
        {Absent(), false, false},
        {Inside(Absent(), u"x"), false, false},
        {Inside(File(), u"x"), false, false},
        {u"", false, false},
        // A pattern is a name of its own, even where a file matches it.
        {scratch.At(u"*.txt"), false, false},
    };
    for (const Existence& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(Ask("FileExists", {c.path}), c.file);
        EXPECT_EQ(Ask("DirectoryExists", {c.path}), c.directory);
    }
}

TEST_F(FileFunctions, CreateDirMakesOnlyTheLastPart) {
    EXPECT_TRUE(Ask("CreateDir", {scratch.At(u"new")}));
    EXPECT_TRUE(fs::is_directory(fs::path(scratch.At(u"new"))));
    EXPECT_TRUE(Ask("CreateDir", {scratch.At(kWideName)}));
    EXPECT_TRUE(Ask("DirectoryExists", {scratch.At(kWideName)}));
    // A name already taken fails, whether a directory or a file holds it.
    EXPECT_FALSE(Ask("CreateDir", {Dir()}));
    EXPECT_FALSE(Ask("CreateDir", {File()}));
    // The parent is missing here. The check that follows makes sure the failed call did not create
    // the parent on its way.
    EXPECT_FALSE(Ask("CreateDir", {Inside(Absent(), u"child")}));
    EXPECT_FALSE(fs::exists(fs::path(Absent())));
}

TEST_F(FileFunctions, RemoveDirRemovesOnlyEmptyDirectories) {
    // Each refusal is followed by a look at the disk, because a call could delete something and
    // still return false.
    EXPECT_FALSE(Ask("RemoveDir", {Dir()})); // it holds a file
    EXPECT_TRUE(fs::exists(fs::path(Inside(Dir(), u"inner.txt"))));
    EXPECT_FALSE(Ask("RemoveDir", {File()}));
    EXPECT_TRUE(fs::exists(fs::path(File())));
    EXPECT_FALSE(Ask("RemoveDir", {Absent()}));
    // With its only file gone the same directory can be removed, so the contents were what blocked
    // the first attempt.
    fs::remove(fs::path(Inside(Dir(), u"inner.txt")));
    EXPECT_TRUE(Ask("RemoveDir", {Dir()}));
    EXPECT_FALSE(fs::exists(fs::path(Dir())));
}

TEST_F(FileFunctions, DeleteFileDeletesOnlyFiles) {
    // A directory has to go through RemoveDir; here it is refused and stays in place.
    EXPECT_FALSE(Ask("DeleteFile", {Dir()}));
    EXPECT_TRUE(fs::is_directory(fs::path(Dir())));
    EXPECT_FALSE(Ask("DeleteFile", {Absent()}));
    EXPECT_TRUE(Ask("DeleteFile", {File()}));
    EXPECT_FALSE(fs::exists(fs::path(File())));
}

TEST_F(FileFunctions, RenameFileNeverReplaces) {
    WriteAll(fs::path(scratch.At(u"other.txt")), "other");
    // The POSIX rename call silently replaces an existing file, so a false result alone would
    // prove little. Both files are read back to show that neither changed.
    EXPECT_FALSE(Ask("RenameFile", {File(), scratch.At(u"other.txt")}));
    EXPECT_EQ(ReadAll(fs::path(File())), "file");
    EXPECT_EQ(ReadAll(fs::path(scratch.At(u"other.txt"))), "other");
    // An existing directory as the target is a taken name, not a place to move the file into.
    EXPECT_FALSE(Ask("RenameFile", {File(), Dir()}));
    EXPECT_FALSE(Ask("RenameFile", {Absent(), scratch.At(u"new")}));
    EXPECT_FALSE(fs::exists(fs::path(scratch.At(u"new"))));

    // From here the steps build on one another: file.txt takes the wide name, moves to dir as
    // moved.txt, and then dir itself becomes renamed, carrying inner.txt along. Reordering them
    // would leave later steps without their source.
    EXPECT_TRUE(Ask("RenameFile", {File(), scratch.At(kWideName)}));
    EXPECT_FALSE(fs::exists(fs::path(File())));
    EXPECT_EQ(ReadAll(fs::path(scratch.At(kWideName))), "file");
    // A move into another directory, and a directory's own rename.
    EXPECT_TRUE(Ask("RenameFile", {scratch.At(kWideName), Inside(Dir(), u"moved.txt")}));
    EXPECT_EQ(ReadAll(fs::path(Inside(Dir(), u"moved.txt"))), "file");
    EXPECT_TRUE(Ask("RenameFile", {Dir(), scratch.At(u"renamed")}));
    EXPECT_EQ(ReadAll(fs::path(Inside(scratch.At(u"renamed"), u"inner.txt"))), "inner");
}

TEST_F(FileFunctions, CopyFileReplacesTheTarget) {
    EXPECT_TRUE(Ask("CopyFile", {File(), scratch.At(kWideName)}));
    EXPECT_EQ(ReadAll(fs::path(scratch.At(kWideName))), "file");
    // Unlike a rename, a copy leaves the source where it was.
    EXPECT_EQ(ReadAll(fs::path(File())), "file");
    // A longer target is replaced, not overwritten at its start.
    WriteAll(fs::path(scratch.At(u"long.txt")), "a longer text");
    EXPECT_TRUE(Ask("CopyFile", {File(), scratch.At(u"long.txt")}));
    // Writing over only the first four characters would have left "filenger text" here.
    EXPECT_EQ(ReadAll(fs::path(scratch.At(u"long.txt"))), "file");

    // A failed copy must not leave an empty target behind, so the absence of new is checked as
    // well. The rows after it refuse a directory on either side and a target whose parent does not
    // exist.
    EXPECT_FALSE(Ask("CopyFile", {Absent(), scratch.At(u"new")}));
    EXPECT_FALSE(fs::exists(fs::path(scratch.At(u"new"))));
    EXPECT_FALSE(Ask("CopyFile", {Dir(), scratch.At(u"new")}));
    EXPECT_FALSE(Ask("CopyFile", {File(), Dir()}));
    EXPECT_FALSE(Ask("CopyFile", {File(), Inside(Absent(), u"x")}));
    // Onto itself the copy fails and the file keeps its contents.
    EXPECT_FALSE(Ask("CopyFile", {File(), File()}));
    // Emptying the target before noticing that it is also the source would lose the text for good.
    EXPECT_EQ(ReadAll(fs::path(File())), "file");
}

// The process's current directory, restored at the end.
class CurrentDirectory : public FileFunctions {
  protected:
    // This body runs before the base's members are destroyed, so the process has left the scratch
    // directory by the time that object goes. Windows does not let a process's current directory
    // be removed.
    ~CurrentDirectory() override { fs::current_path(original_); }

    std::u16string Current() {
        stack.count = 0;
        Call("GetCurrentDir");
        return ResultString();
    }

    // Read while the fixture is being built, before a test can change the directory.
    fs::path original_ = fs::current_path();
};

TEST_F(CurrentDirectory, IsReadAndChanged) {
    EXPECT_EQ(Narrow(Current()), Narrow(original_.u16string()));
    fs::create_directory(fs::path(scratch.At(kWideName)));
    EXPECT_TRUE(Ask("SetCurrentDir", {scratch.At(kWideName)}));
    EXPECT_EQ(Narrow(Current()), Narrow(scratch.At(kWideName)));
    // Relative paths now start there.
    EXPECT_TRUE(Ask("SetCurrentDir", {u".."}));
    // The step up led from the wide directory to the scratch directory, where file.txt and dir
    // lie, so the bare names resolve.
    EXPECT_TRUE(Ask("FileExists", {u"file.txt"}));
    EXPECT_TRUE(Ask("DirectoryExists", {u"dir"}));
    EXPECT_FALSE(Ask("SetCurrentDir", {Absent()}));
    EXPECT_FALSE(Ask("SetCurrentDir", {File()}));
    // The two failed changes before this must have left the current directory alone.
    EXPECT_EQ(Narrow(Current()), Narrow(scratch.path().u16string()));
}

TEST_F(FileFunctions, PathsMustBeStrings) {
    // The number after each message fits the operands still on the stack. RenameFile pops its int
    // first and fails with the string beneath it, leaving 1; CopyFile has already popped its
    // string when it meets the int, leaving 0.
    const Case cases[] = {
        {"FileExists", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 0)},
        {"DirectoryExists", {Ptr(1)}, Raises("Cannot convert 'pointer' to 'string'", 0)},
        {"CreateDir", {Bool(1)}, Raises("Cannot convert 'bool' to 'string'", 0)},
        {"RemoveDir", {Dbl(1)}, Raises("Cannot convert 'double' to 'string'", 0)},
        {"DeleteFile", {Long(1)}, Raises("Cannot convert 'long' to 'string'", 0)},
        {"SetCurrentDir", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 0)},
        // The second path is taken first.
        {"RenameFile", {Str(u"a"), Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"CopyFile", {Int(1), Str(u"b")}, Raises("Cannot convert 'int' to 'string'", 0)},
    };
    CheckAll(cases);
    // Each row gives one operand fewer than the function takes: none for a single path, one for a
    // pair.
    const Missing missing[] = {
        {"FileExists", {}},          {"DirectoryExists", {}},   {"CreateDir", {}},
        {"RemoveDir", {}},           {"DeleteFile", {}},        {"SetCurrentDir", {}},
        {"RenameFile", {Str(u"a")}}, {"CopyFile", {Str(u"a")}},
    };
    CheckUnderflows(missing);
}

#if defined(_WIN32)

// A handle that shares nothing with other openers of the path.
class Unshared {
  public:
    // A share mode of 0 makes other opens of the path fail while this handle lives. The backup
    // flag is needed because CreateFileW opens a directory only with it. The cast holds because
    // wchar_t has 16 bits on Windows.
    explicit Unshared(const std::u16string& path)
        : handle_(CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~Unshared() { CloseHandle(handle_); }
    // CreateFileW reports failure as INVALID_HANDLE_VALUE and not as null, so a null test would
    // miss it.
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// A sharing violation (error 32) says nothing about existence: the
// directory search still finds the file.
TEST_F(FileFunctions, AFileHeldWithoutSharingStillExists) {
    Unshared held(File());
    ASSERT_TRUE(held.open());
    // The second open is a control: it proves that the first handle really blocks others, without
    // which the checks below would mean nothing.
    Unshared again(File());
    EXPECT_FALSE(again.open());
    // No other Windows call may come between the failed open and this read, since it could replace
    // the error code.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(Ask("FileExists", {File()}));
    EXPECT_FALSE(Ask("DirectoryExists", {File()}));
    // Finding the file needs no access to it, but deleting, moving and reading it do, so these
    // three fail while the handle is open.
    EXPECT_FALSE(Ask("DeleteFile", {File()}));
    EXPECT_FALSE(Ask("RenameFile", {File(), scratch.At(u"new")}));
    EXPECT_FALSE(Ask("CopyFile", {File(), scratch.At(u"new")}));
}

TEST_F(FileFunctions, ADirectoryHeldWithoutSharingIsNotRemoved) {
    // The directory is emptied first, so that the open handle is the only thing left that can stop
    // its removal.
    fs::remove(fs::path(Inside(Dir(), u"inner.txt")));
    {
        Unshared held(Dir());
        ASSERT_TRUE(held.open());
        EXPECT_FALSE(Ask("RemoveDir", {Dir()}));
        EXPECT_TRUE(Ask("DirectoryExists", {Dir()}));
        EXPECT_FALSE(Ask("FileExists", {Dir()}));
    }
    // The inner block has closed the handle, and the same call now succeeds.
    EXPECT_TRUE(Ask("RemoveDir", {Dir()}));
}

#else

// A path that the attribute query cannot follow (a link to itself) falls back
// to the directory search, which finds the link: an entry, not a directory.
TEST_F(FileFunctions, AnEntryThatCannotBeQueriedIsFoundBySearch) {
    // The target "loop" is relative to the link's own directory, so the link names itself and
    // following it never ends.
    fs::create_symlink("loop", fs::path(scratch.At(u"loop")));
    EXPECT_TRUE(Ask("FileExists", {scratch.At(u"loop")}));
    EXPECT_FALSE(Ask("DirectoryExists", {scratch.At(u"loop")}));
    // The search can find the link but cannot pass through it, so a name beneath it does not
    // exist.
    EXPECT_FALSE(Ask("FileExists", {Inside(scratch.At(u"loop"), u"x")}));
}

// A directory deeper than 259 units has no text.
TEST_F(CurrentDirectory, LongerThan259UnitsIsEmpty) {
    std::u16string deep = scratch.path().u16string();
    // Each round adds one level, because create_directory does not make missing parents. A round
    // adds 51 units, a separator and 50 letters, so the path ends between 300 and 350 units when
    // it starts below 300, while each name stays short enough for the file system.
    while (deep.size() < 300) {
        deep = Inside(deep, std::u16string(50, u'd'));
        fs::create_directory(fs::path(deep));
    }
    // Entering the directory works; the limit lies only in reporting it. The text comes back
    // empty, neither cut short nor raised as an error.
    EXPECT_TRUE(Ask("SetCurrentDir", {deep}));
    EXPECT_EQ(Current(), u"");
}

#endif

} // namespace
} // namespace zor::test
