// The splitting of paths: the last backslash, ignoring a leading one, parts
// the directory from the name; a slash separates nothing.
#include <gtest/gtest.h>

#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// The parting backslash itself is dropped, so C:\file.txt gives "C:" and not the root. Since a
// leading backslash does not count, \file.txt has no directory. In a path of two backslashes the
// second one parts it, and the first is what remains.
TEST(PathFunctions, Directory) {
    const Case cases[] = {
        {"ExtractFileDir", {Str(u"C:\\dir\\file.txt")}, Gives(Str(u"C:\\dir"))},
        {"ExtractFileDir", {Str(u"C:\\file.txt")}, Gives(Str(u"C:"))},
        {"ExtractFileDir", {Str(u"file.txt")}, Gives(Str(u""))},
        {"ExtractFileDir", {Str(u"dir\\")}, Gives(Str(u"dir"))},
        {"ExtractFileDir", {Str(u"\\file.txt")}, Gives(Str(u""))},
        {"ExtractFileDir", {Str(u"\\\\server\\share")}, Gives(Str(u"\\\\server"))},
        {"ExtractFileDir", {Str(u"\\\\")}, Gives(Str(u"\\"))},
        {"ExtractFileDir", {Str(u"a/b/c.txt")}, Gives(Str(u""))},
        {"ExtractFileDir", {Str(u"a\\b/c.txt")}, Gives(Str(u"a"))},
        {"ExtractFileDir",
         {Str(u"D:\\\u00e9t\u00e9\\\u65e5\u672c.txt")},
         Gives(Str(u"D:\\\u00e9t\u00e9"))},
        {"ExtractFileDir", {Str(u"")}, Gives(Str(u""))},
    };
    StdCaller().CheckAll(cases);
}

// Without a backslash that counts there is no name either: file.txt gives an empty string and not
// itself, and so does \file.txt. A caller cannot tell these from a path that ends in a backslash.
// In a\b/c the slash is an ordinary character, so the name is b/c.
TEST(PathFunctions, Name) {
    const Case cases[] = {
        {"ExtractFileName", {Str(u"C:\\dir\\file.txt")}, Gives(Str(u"file.txt"))},
        {"ExtractFileName", {Str(u"file.txt")}, Gives(Str(u""))},
        {"ExtractFileName", {Str(u"C:\\dir\\")}, Gives(Str(u""))},
        {"ExtractFileName", {Str(u"\\file.txt")}, Gives(Str(u""))},
        {"ExtractFileName", {Str(u"a\\b/c")}, Gives(Str(u"b/c"))},
        {"ExtractFileName", {Str(u"\\\\server\\share")}, Gives(Str(u"share"))},
        {"ExtractFileName",
         {Str(u"D:\\\u00e9t\u00e9\\\u65e5\u672c.txt")},
         Gives(Str(u"\u65e5\u672c.txt"))},
        {"ExtractFileName", {Str(u"")}, Gives(Str(u""))},
    };
    StdCaller().CheckAll(cases);
}

// The first dot after the last backslash, up to a blank, "%", ",", "/" or
// backslash.
TEST(PathFunctions, Extension) {
    // Starting at the first dot keeps double endings whole, as in .tar.gz, and starting after the
    // last backslash keeps the dot of dir.x out. The scan stops at the first ending character, so
    // a.b/c.d gives .b and never reaches the second dot. It does not depend on ExtractFileName,
    // which finds no name in file.txt although the extension is .txt.
    const Case cases[] = {
        {"ExtractFileExt", {Str(u"file.txt")}, Gives(Str(u".txt"))},
        {"ExtractFileExt", {Str(u"C:\\dir\\file.txt")}, Gives(Str(u".txt"))},
        {"ExtractFileExt", {Str(u"C:\\dir.x\\file")}, Gives(Str(u""))},
        {"ExtractFileExt", {Str(u"name.tar.gz")}, Gives(Str(u".tar.gz"))},
        {"ExtractFileExt", {Str(u"a.b c")}, Gives(Str(u".b"))},
        {"ExtractFileExt", {Str(u"a.b%c")}, Gives(Str(u".b"))},
        {"ExtractFileExt", {Str(u"a.b,c")}, Gives(Str(u".b"))},
        {"ExtractFileExt", {Str(u"a.b/c.d")}, Gives(Str(u".b"))},
        {"ExtractFileExt", {Str(u"a.")}, Gives(Str(u"."))},
        {"ExtractFileExt", {Str(u"a.. b")}, Gives(Str(u".."))},
        {"ExtractFileExt", {Str(u"\\.hidden")}, Gives(Str(u".hidden"))},
        {"ExtractFileExt", {Str(u"x\\.b")}, Gives(Str(u".b"))},
        {"ExtractFileExt", {Str(u"\u65e5.\u672c")}, Gives(Str(u".\u672c"))},
        {"ExtractFileExt", {Str(u"noext")}, Gives(Str(u""))},
        {"ExtractFileExt", {Str(u"")}, Gives(Str(u""))},
    };
    StdCaller().CheckAll(cases);
}

// Only a first colon in the second unit makes a drive.
TEST(PathFunctions, Drive) {
    // The result is the first two units, colon included. In ::x the second unit is a colon, but
    // the first colon comes before it, so there is no drive; in abc:x it comes too late. A server
    // path has none.
    const Case cases[] = {
        {"ExtractFileDrive", {Str(u"C:\\x")}, Gives(Str(u"C:"))},
        {"ExtractFileDrive", {Str(u"C:")}, Gives(Str(u"C:"))},
        {"ExtractFileDrive", {Str(u"\\\\server\\share")}, Gives(Str(u""))},
        {"ExtractFileDrive", {Str(u"abc:x")}, Gives(Str(u""))},
        {"ExtractFileDrive", {Str(u"::x")}, Gives(Str(u""))},
        {"ExtractFileDrive", {Str(u"C")}, Gives(Str(u""))},
        {"ExtractFileDrive", {Str(u"")}, Gives(Str(u""))},
    };
    StdCaller().CheckAll(cases);
}

// The path is popped before its tag is checked.
TEST(PathFunctions, TakeOnlyStrings) {
    // The 0 in each row fits a stack left empty: the wrong operand is already gone when the error
    // is raised. The message names the type found and the type wanted.
    const Case cases[] = {
        {"ExtractFileDir", {Int(5)}, Raises("Cannot convert 'int' to 'string'", 0)},
        {"ExtractFileName", {Ptr(5)}, Raises("Cannot convert 'pointer' to 'string'", 0)},
        {"ExtractFileExt", {Dbl(1.5)}, Raises("Cannot convert 'double' to 'string'", 0)},
        {"ExtractFileDrive", {Bool(1)}, Raises("Cannot convert 'bool' to 'string'", 0)},
    };
    StdCaller caller;
    caller.CheckAll(cases);
    // With no operand at all the call must report an underflow before any conversion is tried.
    const Missing missing[] = {
        {"ExtractFileDir", {}},
        {"ExtractFileName", {}},
        {"ExtractFileExt", {}},
        {"ExtractFileDrive", {}},
    };
    caller.CheckUnderflows(missing);
}

} // namespace
} // namespace zor::test
