// The standard function table holds exactly the names of the families built
// so far, each found by its key of its own: all 214 names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stdlib/std_dispatch.h"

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
    const StdEntry first[] = {{"Sin", handler}, {"Cos", handler}};
    const StdEntry other[] = {{"Tan", handler}};
    const StdEntry again[] = {{"Tan", handler}, {"Cos", handler}};
    const StdEntry twice[] = {{"Exp", handler}, {"Exp", handler}};
    // The fifth step rotates the first unit's high bits down to the last unit.
    const StdEntry oneHash[] = {{"Aabcd", handler}, {"Qabcc", handler}};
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

TEST(StandardFunctionTable, NamesAreCaseSensitive) {
    EXPECT_EQ(FindStandardFunction("length"), nullptr);
    EXPECT_EQ(FindStandardFunction("SIN"), nullptr);
    EXPECT_EQ(FindStandardFunction(""), nullptr);
}

} // namespace
} // namespace zor
