// Mutated images: bytes of a real image changed, dropped and repeated at
// random (a fixed seed). Loading and linking each must end without a crash
// or an out-of-bounds access; the sanitizers watch in the linux build.
#include <gtest/gtest.h>

#include <random>

#include "loader/linker.h"
#include "objects/object.h"
#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

const char kSource[] =
    "[MANIFEST]\r\nproject:name \"Mutant\"\r\nproject:date \"40393.5\"\r\n[/MANIFEST]\r\n"
    "[METADATA]\r\ntype i int int System\r\nclass object object 0 System\r\n0 2 p CClass "
    "FClassInfo 0\r\n"
    "class Exception object 0 System\r\n0 3 s string FMessage 0\r\n0 3 s string FStackTrace 0\r\n"
    "0 3 s string FExceptionClass 0\r\n2 0 s string Message FMessage FMessage n\r\n"
    "struct Pair 1 App\r\n0 1 i int A 0\r\n0 1 d double B 0\r\nenum Kind e App\r\nkOne 1\r\n"
    "class Holder object 0 App\r\n0 1 p Pair inner new\r\n0 1 e BYTE bytes 8\r\n"
    "proc Nothing i pi nolib.dll stdcall\r\n[/METADATA]\r\n"
    "[RESOURCE]\r\ndata.bin\r\n00FF10\r\n[/RESOURCE]\r\n"
    "[SOURCE]\r\nmethod object::object.[f:1][p:00][r:n][v:]\r\nret\r\n"
    "method Exception::Exception.[f:1][p:01][r:n][v:s]\r\ncreate object\r\nldvstr 0\r\nldarg 0\r\n"
    "stpstr Exception.FMessage\r\nret\r\nmethod Holder::Holder.[f:1][p:00][r:n][v:]\r\ncreate "
    "object\r\nret\r\n"
    "method WinMain.[f:1][p:04][r:i][v:pppiisd]\r\ntry 9\r\nldint 0x7F\r\nldlong -5\r\nlddbl "
    "1.5\r\n"
    "ldstr \"text, with. marks\"\r\ncomget Obj.2\r\ncallreal PChar.Free\r\nldpint Pair.A\r\ncatch "
    "12\r\n"
    "exc 4\r\ndelexc\r\ncmp 3\r\njmp 1\r\ninc 5\r\ncallstd Sin\r\nnewobj Holder\r\nsizeof Pair\r\n"
    "libproc Nothing\r\ncallmtd WinMain\r\nldcnst crlf\r\nreturn\r\n[/SOURCE]\r\n";

TEST(MutatedImages, LoadAndLinkWithoutFaults) {
    const std::string original(kSource, sizeof kSource); // with the final NUL
    std::mt19937 random(20261218);
    for (int round = 0; round < 1500; ++round) {
        std::string text = original;
        int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits && text.size() > 2; ++e) {
            size_t at = random() % (text.size() - 1); // the final NUL stays
            switch (random() % 4) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text.erase(at, 1 + random() % 16); break;
            case 2: text.insert(at, text.substr(random() % text.size(), random() % 32)); break;
            default: text[at] = " .,\r\n\"0x-"[random() % 10]; break;
            }
        }
        if (text.empty() || text.back() != '\0') text.push_back('\0');
        SCOPED_TRACE(round);
        LoadedImage image = LoadedImage::Raw(text);
        // Constructors and links, but no program code: a mutant may loop forever.
        if (!BindConstructors(image.runtime)) Link(image.runtime);
    }
}

} // namespace
} // namespace zor
