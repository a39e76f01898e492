// Md5 of a string: the digest of its ANSI form as lower-case hexadecimal.
#include <gtest/gtest.h>

#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

TEST(Md5Function, DigestsTheAnsiForm) {
    const Case cases[] = {
        {"Md5", {Str(u"")}, Gives(Str(u"d41d8cd98f00b204e9800998ecf8427e"))},
        {"Md5", {Str(u"abc")}, Gives(Str(u"900150983cd24fb0d6963f7d28e17f72"))},
        {"Md5", {Str(u"message digest")}, Gives(Str(u"f96b697d7cb7938d525a2f31aaf161d0"))},
        // e-acute is the byte E9 in the ANSI code page.
        {"Md5", {Str(u"caf\u00e9")}, Gives(Str(u"961f50f6282239d09e48f812c1ca7276"))},
        // Units beyond the code page enter as its replacement character "?".
        {"Md5", {Str(u"a\u65e5b")}, Gives(Str(u"0166d849f21a9d699d896ea2a79a375f"))},
        {"Md5", {Str(u"a?b")}, Gives(Str(u"0166d849f21a9d699d896ea2a79a375f"))},
        // Also where the code page has a similar letter: U+0100 is not "A".
        {"Md5", {Str(u"\u0100")}, Gives(Str(u"d1457b72c3fb323a2671125aef3eab5d"))},
        // The hash ends at the first zero byte.
        {"Md5",
         {Str(std::u16string(u"ab\0cd", 5))},
         Gives(Str(u"187ef4436122d1cc2f40dc2b92f0eba0"))},
        {"Md5", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 0)},
    };
    StdCaller caller;
    caller.CheckAll(cases);
    const Missing missing[] = {{"Md5", {}}};
    caller.CheckUnderflows(missing);
}

} // namespace
} // namespace zor::test
