// The standard function table holds exactly the names of the families built
// so far, each found by its key of its own: all 214 names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/name_hash.h"
#include "stdlib/std_dispatch.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

const std::vector<std::vector<const char*>> kFamilies = {
    // conversions and scalar operations
    {"Chr", "Asc", "Int", "Long", "Float", "String", "StrToInt", "StrToFloat", "StrToBool",
     "BoolToStr", "IntToHex", "Not", "BNot", "UnsignedShort", "UnsignedByte", "AbsInt", "Ptr"},
    // strings
    {"Length", "Trim", "LowerCase", "UpperCase", "LeftStr", "RightStr", "MidStr", "DeleteStr",
     "PosStr", "ReplaceStr", "ReplaceText", "GetChar", "Hash"},
    // arithmetic
    {"Sin", "Cos", "Tan", "ArcSin", "ArcCos", "ArcTan", "Sinh", "Cosh", "Tanh", "Exp", "Ln",
     "Log10", "Sqrt", "Power", "Ceil", "Floor", "AbsFloat"},
    // dates and times
    {"Now",        "CurrentDate", "CurrentTime", "EncodeDate", "EncodeTime",     "DecodeDate",
     "DecodeTime", "YearOf",      "MonthOf",     "DayOf",      "HourOf",         "MinuteOf",
     "SecondOf",   "DayOfWeek",   "WeekOf",      "IsLeapYear", "DaysInMonth",    "IncDay",
     "IncWeek",    "IncHour",     "IncMinute",   "IncSecond",  "IncMilliSecond", "IncMonth",
     "IncYear",    "DateOf",      "TimeOf",      "TimerStart", "TimerStop"},
    // date formatting and locale names
    {"DateToStr", "TimeToStr", "DateTimeToStr", "FormatDateTime", "ShortMonthName", "LongMonthName",
     "ShortDayName", "LongDayName"},
    // number formatting and rounding
    {"RoundTo", "FormatFloat", "FormatNumber"},
    // system and messages
    {"Md5", "ShowMessage", "Trace", "MessageLoop", "Beep", "Random", "Randomize", "LoadRes",
     "FreeRes"},
    // files and directories
    {"FileExists", "DirectoryExists", "CreateDir", "RemoveDir", "DeleteFile", "RenameFile",
     "CopyFile", "GetCurrentDir", "SetCurrentDir"},
    // path splitting
    {"ExtractFileDir", "ExtractFileName", "ExtractFileExt", "ExtractFileDrive"},
    // memory, pointers and rectangles
    {"malloc", "calloc", "realloc", "free", "memcpy", "memmove", "memset", "PtrIndex", "Rect",
     "RectFromSize"},
    // colours
    {"RGB", "GetRValue", "GetGValue", "GetBValue", "ColorToRGB"},
    // sets
    {"SetAdd", "SetRemove", "SetContains"},
    // objects and reflection
    {"ClassInfo",
     "CreateObject",
     "object_free",
     "object_class_name",
     "object_inherited_class",
     "object_class_is",
     "object_has_published_prop",
     "class_search_field",
     "class_search_prop",
     "GetObjField",
     "SetObjField",
     "GetFieldValue",
     "StoreFieldValue",
     "GetObjProp",
     "StoreObjProp",
     "GetPropValue",
     "StorePropValue",
     "TypeInfo",
     "EnumInfo",
     "UnitName"},
    // method addresses and globals
    {"NewMethodAddress", "CallMethod", "global_get", "global_set"},
    // native procedures
    {"ProcAddress", "CallProc"},
    // COM
    {"ComRelease"},
    // compression buffers
    {"zlib_compress", "zlib_uncompress", "zlib_compress_to_file", "zlib_uncompress_from_file"},
    // pointer lists
    {"list_create", "list_free", "list_clear", "list_add", "list_insert", "list_get", "list_set",
     "list_delete", "list_remove", "list_indexof", "list_exchange", "list_set_capacity"},
    // string lists
    {"strings_add",
     "strings_add_object",
     "strings_insert",
     "strings_get",
     "strings_set",
     "strings_get_object",
     "strings_set_object",
     "strings_delete",
     "strings_exchange",
     "strings_clear",
     "strings_free",
     "strings_indexof",
     "strings_indexof_name",
     "strings_indexof_object",
     "strings_get_text",
     "strings_set_text",
     "strings_values_get",
     "strings_values_set",
     "strings_sort",
     "strings_load_from_file",
     "strings_save_to_file",
     "strings_load_compressed_from_file",
     "strings_save_compressed_to_file"},
    // hash lists
    {"hash_list_add", "hash_list_indexof", "hash_list_remove"},
    // hit-test maps
    {"map_create", "map_free", "map_clear", "map_add_coord", "map_add_coord_top", "map_add_rect",
     "map_add_rect_top", "map_find", "map_get_coord", "map_get_coord_data", "map_get_edge",
     "map_remove", "map_remove_data", "map_disable_rect", "map_set_rect"},
    // native entry points
    {"EntryPoint"},
    // markup and serialisation
    {"markup_parse", "class_serialize"},
};

TEST(StandardFunctionTable, HoldsEveryBuiltNameAndNoOther) {
    int32_t names = 0;
    for (const auto& family : kFamilies) {
        for (const char* name : family) {
            EXPECT_NE(FindStandardFunction(name), nullptr) << name;
            ++names;
        }
    }
    EXPECT_EQ(StandardFunctionCount(), names);
    EXPECT_EQ(names, 214); // every standard function of the language
    // FormatNumber is a second name of FormatFloat.
    EXPECT_EQ(FindStandardFunction("FormatNumber"), FindStandardFunction("FormatFloat"));
}

TEST(StandardFunctionTable, EveryNameHasAKeyOfItsOwn) {
    EXPECT_STREQ(FindDuplicateName(), nullptr);
}

// Whichever families the two entries are in, and whatever their handlers.
TEST(StandardFunctionTable, FindsTheFirstNameWhoseKeyIsTaken) {
    const StdHandler handler = [](StdCall&) {};
    const StdEntry first[] = {OwnPops("Sin", "d", 'd', handler), OwnPops("Cos", "d", 'd', handler)};
    const StdEntry other[] = {OwnPops("Tan", "d", 'd', handler)};
    const StdEntry again[] = {OwnPops("Tan", "d", 'd', handler), OwnPops("Cos", "d", 'd', handler)};
    const StdEntry twice[] = {OwnPops("Exp", "d", 'd', handler), OwnPops("Exp", "d", 'd', handler)};
    // The fifth step rotates the first unit's high bits down to the last unit.
    const StdEntry oneHash[] = {OwnPops("Aabcd", "d", 'd', handler),
                                OwnPops("Qabcc", "d", 'd', handler)};
    struct Case {
        std::vector<StdFamily> families;
        const char* duplicate;
    };
    const Case cases[] = {
        {{Family(first), Family(other)}, nullptr},
        {{Family(first), Family(again)}, "Cos"},
        {{Family(first), Family(other), Family(again)}, "Tan"},
        {{Family(twice)}, "Exp"},
        {{Family(oneHash)}, "Qabcc"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FindDuplicateName(c.families.data(), int32_t(c.families.size())), c.duplicate);
}

const StdEntry& Row(const char* name) {
    const StdEntry* entry = FindStandardEntry(NameHash(name));
    EXPECT_NE(entry, nullptr) << name;
    static const StdEntry none = OwnPops("", "", '-', nullptr);
    return entry ? *entry : none;
}

TEST(StandardFunctionTable, RowsDeclareArgumentsResultAndWhoPops) {
    constexpr StdPops kDispatch = StdPops::Dispatch, kHandler = StdPops::Handler;
    struct Case {
        const char* name;
        const char* args;
        char result;
        StdPops pops;
    };
    const Case cases[] = {
        {"Power", "dd", 'd', kDispatch},
        {"Now", "", 'd', kDispatch},
        {"LeftStr", "Si", 's', kDispatch},
        {"Int", "V", 'i', kDispatch},
        {"BNot", "V", 'v', kDispatch},
        {"ShowMessage", "v", '-', kDispatch},
        {"GetChar", "ri", 's', kHandler},
        {"strings_values_get", "prr", '-', kDispatch},
        {"map_add_coord", "piiiip", 'p', kDispatch},
        {"DecodeTime", "dpppp", '-', kDispatch},
        {"ProcAddress", "ssssi", 'p', kDispatch},
        {"GetObjField", "ps", '?', kDispatch},
        {"StorePropValue", "mpps", '-', kDispatch},
        {"CreateObject", "*p", 'p', kDispatch},
        {"CallMethod", "*p", '?', kHandler},
        {"list_get", "pi", 'p', kHandler},
    };
    for (const Case& c : cases) {
        const StdEntry& row = Row(c.name);
        EXPECT_STREQ(row.args, c.args) << c.name;
        EXPECT_EQ(row.result, c.result) << c.name;
        EXPECT_EQ(row.pops == kDispatch, c.pops == kDispatch) << c.name;
    }
    // A second name is the same row under another key.
    const StdEntry &number = Row("FormatNumber"), &real = Row("FormatFloat");
    EXPECT_STREQ(number.args, "sd");
    EXPECT_STREQ(number.args, real.args);
    EXPECT_EQ(number.result, real.result);
    EXPECT_EQ(number.handler, real.handler);
}

// What a callstd takes and leaves, where the row makes it known.
TEST(StandardFunctionTable, EffectsOfTheRows) {
    struct Case {
        const char* name;
        bool known;
        int32_t pops, pushes;
    };
    const Case cases[] = {
        {"Sin", true, 1, 1},           {"free", true, 1, 0},
        {"Now", true, 0, 1},           {"MidStr", true, 3, 1},
        {"Trace", true, 0, 0},         {"map_add_coord_top", true, 6, 0},
        {"GetObjField", false, 0, 0},  {"SetObjField", false, 0, 0},
        {"CreateObject", false, 0, 0}, {"CallProc", false, 0, 0},
    };
    for (const Case& c : cases) {
        const StdEntry& row = Row(c.name);
        EXPECT_EQ(row.EffectKnown(), c.known) << c.name;
        if (!c.known) continue;
        EXPECT_EQ(row.Pops(), c.pops) << c.name;
        EXPECT_EQ(row.Pushes(), c.pushes) << c.name;
    }
    EXPECT_EQ(FindStandardEntry(NameHash("DeleteMethodAddress")), nullptr);
}

// Arguments for a probe: (int, double, string) read back by position.
void Probe(StdArgs& call) {
    call.stack.PushInt(call.Int(0) * 100 + int32_t(call.Double(1)) * 10 + call.String(2).length);
}

// The dispatch pops the last argument first, each by its letter's pop: a
// conversion error comes from the first argument (from the top) that has
// the wrong tag, with the arguments above it gone and those below it left.
TEST(StandardFunctionTable, DispatchPopsLastFirstByEachLetter) {
    const StdEntry probe = ZOR_STD_ROW("probe", "ids", 'i', Probe);
    test::StdCaller caller;
    auto run = [&](std::vector<test::Operand> args) {
        caller.stack.count = 0;
        for (const test::Operand& a : args)
            test::Push(caller.stack, a);
        StdCall call{caller.frame, caller.stack, caller.runtime};
        probe.handler(call);
    };
    run({test::Int(4), test::Int(2), test::Str(u"abc")}); // an int serves as a double
    EXPECT_EQ(caller.ResultInt(), 423);
    std::u16string message = test::RaisedMessage([&] {
        run({test::Str(u"x"), test::Str(u"y"), test::Str(u"abc")});
    });
    EXPECT_EQ(test::Narrow(message), "Cannot convert 'string' to 'double'");
    ASSERT_EQ(caller.stack.count, 1);
    EXPECT_EQ(test::Narrow(test::Text(caller.stack.slots[0].text)), "x");
}

// Every row's letters come from the alphabet, the handler's own letters
// stand first, and the dispatch's rows fit a call.
TEST(StandardFunctionTable, EveryRowUsesTheLetters) {
    for (const auto& family : kFamilies) {
        for (const char* name : family) {
            const StdEntry& row = Row(name);
            SCOPED_TRACE(name);
            EXPECT_NE(std::strchr("idlbpsv-?", row.result), nullptr);
            EXPECT_LE(row.ArgumentCount(), StdArgs::kMaxArgs);
            for (int32_t i = 0; i < row.ArgumentCount(); ++i)
                EXPECT_NE(std::strchr(i == 0 ? "idlbpsrvISVm*" : "idlbpsrv", row.args[i]), nullptr);
        }
    }
}

TEST(StandardFunctionTable, NamesAreCaseSensitive) {
    EXPECT_EQ(FindStandardFunction("length"), nullptr);
    EXPECT_EQ(FindStandardFunction("SIN"), nullptr);
    EXPECT_EQ(FindStandardFunction(""), nullptr);
}

} // namespace
} // namespace zor
