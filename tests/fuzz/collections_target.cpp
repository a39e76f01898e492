// Programs that call the collection functions with fuzzed arguments. The
// input is a sequence of operations, each a byte that picks a function or a
// step (below) and the bytes of its operands; the program made from them
// keeps a pointer list, a string list, a hash list and a hit-test map in its
// locals, calls each function inside a try, so that a runtime error ends only
// its own call, and frees its collections at the end. Indices are mostly
// small (around the lists' counts), sometimes any 32-bit value; a list
// operand is sometimes an address below 64 KB, where nothing is mapped, and
// the call raises the runtime's access violation.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/fuzz/fuzz_session.h"
#include "tools/zasm/source_assembler.h"

namespace {

// The program's locals after WinMain's four arguments.
constexpr int kPointerList = 5, kStringList = 6, kMap = 7, kHashList = 8;
constexpr int kFirstString = 9, kStrings = 3;
constexpr int kPointerResult = 12, kIntResult = 13, kMapItem = 14, kRect = 15;

// Operands: L the pointer list, S a string list (the string list or the
// hash list, whose records are string items too), M the map, i an int, r a
// reference to a string local, b a bool, R the rectangle record, I the map
// item last added. Results: p and i into their locals, I into the map item.
struct Operation {
    const char* function;
    const char* operands;
    char result;
};

const Operation kOperations[] = {
    {"list_add", "Li", 0},
    {"list_insert", "Lii", 0},
    {"list_get", "Li", 'p'},
    {"list_set", "Lii", 0},
    {"list_delete", "Li", 0},
    {"list_remove", "Li", 'i'},
    {"list_indexof", "Li", 'i'},
    {"list_exchange", "Lii", 0},
    {"list_set_capacity", "Li", 0},
    {"list_clear", "L", 0},
    {"strings_add", "Sr", 0},
    {"strings_add_object", "Sri", 0},
    {"strings_insert", "Sir", 0},
    {"strings_get", "Sir", 0},
    {"strings_set", "Sir", 0},
    {"strings_get_object", "Si", 'p'},
    {"strings_set_object", "Sii", 0},
    {"strings_delete", "Si", 0},
    {"strings_exchange", "Sii", 0},
    {"strings_clear", "S", 0},
    {"strings_indexof", "Sr", 'i'},
    {"strings_indexof_name", "Sr", 'i'},
    {"strings_indexof_object", "Si", 'i'},
    {"strings_get_text", "Sr", 0},
    {"strings_set_text", "Sr", 0},
    {"strings_values_get", "Srr", 0},
    {"strings_values_set", "Srr", 0},
    {"strings_sort", "Sb", 0},
    {"hash_list_add", "Sr", 0},
    {"hash_list_indexof", "Sr", 'i'},
    {"hash_list_remove", "Sr", 0},
    {"map_clear", "M", 0},
    {"map_add_coord", "Miiiii", 'I'},
    {"map_add_coord_top", "Miiiii", 0},
    {"map_add_rect", "MRi", 'I'},
    {"map_add_rect_top", "MRi", 0},
    {"map_find", "Mi", 'p'},
    {"map_get_coord", "Mii", 'p'},
    {"map_get_coord_data", "Mii", 'p'},
    {"map_get_edge", "Mii", 'p'},
    {"map_remove", "MI", 0},
    {"map_remove_data", "Mi", 0},
    {"map_disable_rect", "MR", 0},
    {"map_set_rect", "MiR", 0},
};
constexpr int kOperationCount = int(sizeof kOperations / sizeof kOperations[0]);

// The steps after the functions, by their number past the last function.
enum Step { kSetString, kAppendBreak, kSetRect, kFreeLists, kStepCount };

const char kAlphabet[] = "ab=AB_x1";

class Writer {
  public:
    Writer(const uint8_t* data, size_t size) : data(data), size(size) {}

    std::string Program() {
        text += "[METADATA]\ninclude \"../../sdk/system.zasm\"\n"
                "struct tagRECT 1 Demo\n0 1 i int left 0\n0 1 i int top 0\n"
                "0 1 i int right 0\n0 1 i int bottom 0\n[/METADATA]\n"
                "[SOURCE]\ninclude \"../../sdk/system_methods.zasm\"\n"
                "method WinMain.[f:1][p:04][r:i][v:pppipppppssspipp]\n";
        Create();
        text += "newobj tagRECT\nstvptr " + std::to_string(kRect) + "\n";
        for (int n = 0; at < size && n < 256; ++n)
            Operation(n);
        Free();
        text += "ldint 0\nreturn\n[/SOURCE]\n";
        return text;
    }

  private:
    uint8_t Next() { return at < size ? data[at++] : 0; }

    void Line(const std::string& line) { text += line + "\n"; }
    void Local(const char* op, int local) { Line(std::string(op) + " " + std::to_string(local)); }

    void Create() {
        for (int local : {kPointerList, kStringList, kHashList}) {
            Line("callstd list_create");
            Local("stvptr", local);
        }
        Line("callstd map_create");
        Local("stvptr", kMap);
        Line("ldint 0");
        Local("stvptr", kMapItem);
    }

    void Free() {
        Local("ldvptr", kPointerList);
        Line("callstd list_free");
        for (int local : {kStringList, kHashList}) {
            Local("ldvptr", local);
            Line("callstd strings_free");
        }
        Local("ldvptr", kMap);
        Line("callstd map_free");
    }

    // Mostly -2 to 9, around a small list's count; sometimes any value.
    int32_t Int() {
        uint8_t b = Next();
        if (b < 0xF0) return int32_t(b % 12) - 2;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Next();
        return int32_t(value);
    }

    // An address in the unmapped first 64 KB, 4-aligned and above the first
    // page: the sanitizers check a null or misaligned reference before the
    // access could fault, as the product does not.
    static int32_t ForgedAddress(int bits) { return (0x1000 + bits % 0xF000) & ~3; }

    void List(int local) {
        uint8_t selector = Next();
        if (selector == 0xFF) {
            int high = Next();
            Line("ldint " + std::to_string(ForgedAddress(high << 8 | Next())));
            return;
        }
        if (local == kStringList && (selector & 1)) local = kHashList;
        Local("ldvptr", local);
    }

    void Operand(char kind) {
        switch (kind) {
        case 'L': List(kPointerList); break;
        case 'S': List(kStringList); break;
        case 'M': List(kMap); break;
        case 'i': Line("ldint " + std::to_string(Int())); break;
        case 'r': Local("ldref", kFirstString + Next() % kStrings); break;
        case 'b': Line(Next() & 1 ? "ldint 1" : "ldint 0"); break;
        case 'R': Local("ldvptr", kRect); break;
        case 'I': Local("ldvptr", kMapItem); break;
        }
    }

    void Call(const ::Operation& operation, int n) {
        std::string handler = "@h" + std::to_string(n), after = "@a" + std::to_string(n);
        Line("try " + handler);
        for (const char* kind = operation.operands; *kind; ++kind)
            Operand(*kind);
        Line(std::string("callstd ") + operation.function);
        if (operation.result == 'p') Local("stvptr", kPointerResult);
        if (operation.result == 'i') Local("stvint", kIntResult);
        if (operation.result == 'I') Local("stvptr", kMapItem);
        Line("catch " + after);
        Line(handler + ":");
        Local("exc", 4);
        Line("delexc");
        Line(after + ":");
        // The map item may be gone with these.
        std::string function = operation.function;
        if (function == "map_clear" || function == "map_remove" || function == "map_remove_data") {
            Line("ldint 0");
            Local("stvptr", kMapItem);
        }
    }

    void Operation(int n) {
        int pick = Next() % (kOperationCount + kStepCount);
        if (pick < kOperationCount) return Call(kOperations[pick], n);
        switch (Step(pick - kOperationCount)) {
        case kSetString: {
            int local = kFirstString + Next() % kStrings;
            std::string literal;
            for (int length = Next() % 8; length > 0; --length)
                literal += kAlphabet[Next() % 8];
            Line("ldstr \"" + literal + "\"");
            Local("stvstr", local);
            break;
        }
        case kAppendBreak: {
            int local = kFirstString + Next() % kStrings;
            Local("ldvstr", local);
            Line(Next() & 1 ? "ldint 13" : "ldint 10");
            Line("callstd Chr");
            Line("add");
            Local("stvstr", local);
            break;
        }
        case kSetRect:
            for (const char* field : {"left", "top", "right", "bottom"}) {
                Line("ldint " + std::to_string(Int()));
                Local("ldvptr", kRect);
                Line(std::string("stpint tagRECT.") + field);
            }
            break;
        case kFreeLists:
            Free();
            Create();
            break;
        case kStepCount: break;
        }
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::string text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ZOR_FUZZ_SOURCE "/collections.zasm";
    const std::string program = Writer(data, size).Program();
    // The included files are read once.
    static std::map<std::string, std::string> included;
    auto read = [&](const std::string& name, std::string& contents) {
        if (name == path) {
            contents = program;
            return true;
        }
        auto found = included.find(name);
        if (found == included.end()) {
            if (!zor::zasm::ReadFile(name, contents)) return false;
            included.emplace(name, contents);
        } else {
            contents = found->second;
        }
        return true;
    };
    std::string image;
    zor::zasm::Error error;
    if (!zor::zasm::Assemble(path, read, image, error)) {
        std::fprintf(stderr, "%s\n", error.Text().c_str());
        std::abort(); // the writer makes only programs that assemble
    }
    zor::fuzz::Session session(zor::fuzz::Reach::kCollections);
    if (session.LoadText(reinterpret_cast<const uint8_t*>(image.data()), image.size()))
        session.RunWinMain();
    return 0;
}
