// The system prelude, loaded by the runtime's own loader: its records must lay
// out exactly as the runtime records that programs read through them.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <vector>

#include "base/name_hash.h"
#include "base/ptr_list.h"
#include "host/runtime.h"
#include "loader/error_report.h"
#include "loader/image_buffer.h"
#include "loader/instruction.h"
#include "loader/records.h"
#include "loader/section_loop.h"
#include "loader/tables.h"
#include "tools/zasm/source_assembler.h"

namespace zor::zasm {
namespace {

// The prelude as a program includes it: inside the metadata section.
std::string PreludeImageText() {
    // Three levels up from tests/unit/tools is the root that holds sdk. If __FILE__ has no slash
    // in it, find_last_of gives npos, npos + 1 wraps to 0, and the path starts from the working
    // directory.
    std::string here = __FILE__;
    std::string prelude = here.substr(0, here.find_last_of("/\\") + 1) + "../../../sdk/system.zasm";
    // Only image.zasm comes from memory; the prelude and whatever it includes go through ReadFile
    // to the disk. Because image.zasm has no directory part, the include path inside it resolves
    // without a prefix.
    Reader read = [&](const std::string& path, std::string& contents) {
        if (path != "image.zasm") return ReadFile(path, contents);
        contents = "[METADATA]\ninclude \"" + prelude + "\"\n[/METADATA]\n";
        return true;
    };
    std::string text;
    Error error;
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which does
    // not compile in a function that returns a string. After a failure the caller still gets a
    // text and goes on with it.
    EXPECT_TRUE(Assemble("image.zasm", read, text, error)) << error.Text();
    return text;
}

std::vector<std::string> reports; // of the latest load

// The sink receives nothing but the message, so it hands its results on through reports. Each
// 16-bit unit is cut to one char: ASCII text survives, while U+65E5 would become the byte E5.
void CollectReport(const WString& message) {
    std::string text;
    for (int32_t i = 0; i < message.length; ++i)
        text += char(message.buffer[i]);
    reports.push_back(text);
}

// A runtime with the prelude loaded into it. The runtime member is constructed before the
// constructor body runs, so ParseSections can fill its tables there.
struct LoadedPrelude {
    Runtime runtime;

    LoadedPrelude() {
        std::string text = PreludeImageText();
        // The size counts the closing NUL that the assembler puts at the end of its text.
        // string::copy adds no terminator of its own, so that NUL has to come from the text.
        ImageBuffer buffer{int32_t(text.size())};
        text.copy(reinterpret_cast<char*>(buffer.data), text.size());
        // The list is emptied before the sink goes in, and the sink is taken out after the parse,
        // so reports holds the messages of this load alone even when several tests run in one
        // process.
        reports.clear();
        SetReportSink(CollectReport);
        ParseSections(runtime, buffer);
        SetReportSink(nullptr);
    }

    // The class table is searched by the hash of the name, so the spelling must match what the
    // prelude declares.
    const ClassDef* Class(const char* name) const { return runtime.classes->Find(NameHash(name)); }
};

// The size covers the whole record, while offsets lists only the fields that the record declares
// itself. Exception shows the difference: its size is 16, yet its three fields start at 4, after
// the 4 bytes that object takes.
struct Expected {
    const char* record;
    size_t size;
    std::vector<std::pair<const char*, size_t>> offsets; // every own field, in order
};

TEST(SystemPrelude, LoadsWithoutReports) {
    LoadedPrelude prelude;
    // Calling front() on an empty vector is undefined, but gtest evaluates the streamed message
    // only when the check fails, and then there is at least one report.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST(SystemPrelude, RecordsLayOutAsTheRuntimeRecords) {
    LoadedPrelude prelude;
    // Most numbers come from sizeof and offsetof, so moving a listed field in a runtime struct
    // fails this test until the prelude follows. The strings are the prelude's names and may
    // differ from the C++ ones: Data of CPointerList is items of PtrList. Keep the rows in
    // declaration order, because the loop below compares field by field.
    const Expected expected[] = {
        {"object", 4, {{"FClassInfo", 0}}},
        {"Exception", 16, {{"FMessage", 4}, {"FStackTrace", 8}, {"FExceptionClass", 12}}},
        {"CSystem",
         sizeof(SystemBlock),
         {{"ErrorReporting", offsetof(SystemBlock, ErrorReporting)},
          {"ExeMode", offsetof(SystemBlock, ExeMode)},
          {"ProjectName", offsetof(SystemBlock, ProjectName)},
          {"ProjectTitle", offsetof(SystemBlock, ProjectTitle)},
          {"ProjectCompany", offsetof(SystemBlock, ProjectCompany)},
          {"ProjectVersion", offsetof(SystemBlock, ProjectVersion)},
          {"ProjectDate", offsetof(SystemBlock, ProjectDate)},
          {"ExeName", offsetof(SystemBlock, ExeName)},
          {"FileName", offsetof(SystemBlock, FileName)},
          {"CmdLine", offsetof(SystemBlock, CmdLine)},
          {"CmdShow", offsetof(SystemBlock, CmdShow)},
          {"LoadingTime", offsetof(SystemBlock, LoadingTime)},
          {"Date", offsetof(SystemBlock, Date)},
          {"Version", offsetof(SystemBlock, Version)}}},
        {"CPointerList",
         sizeof(PtrList),
         {{"Data", offsetof(PtrList, items)},
          {"Count", offsetof(PtrList, count)},
          {"Capacity", offsetof(PtrList, capacity)}}},
        {"zlibbuffer",
         sizeof(ImageBuffer),
         {{"pBuf", offsetof(ImageBuffer, data)},
          {"nLen", offsetof(ImageBuffer, size)},
          {"nSize", offsetof(ImageBuffer, capacity)}}},
        {"CClass",
         sizeof(ClassDef),
         {{"is_struct", offsetof(ClassDef, is_struct)},
          {"internal_class", offsetof(ClassDef, internal_class)},
          {"unit_id", offsetof(ClassDef, unit_id)},
          {"hash", offsetof(ClassDef, hash)},
          {"size", offsetof(ClassDef, size)},
          {"pack_size", offsetof(ClassDef, pack_size)},
          {"name", offsetof(ClassDef, name)},
          {"class_type", offsetof(ClassDef, class_type)},
          {"base_class", offsetof(ClassDef, base_class)},
          {"fields", offsetof(ClassDef, fields)},
          {"properties", offsetof(ClassDef, properties)},
          {"methods", offsetof(ClassDef, methods)},
          {"constructor", offsetof(ClassDef, constructor)},
          {"destructor", offsetof(ClassDef, destructor)}}},
        {"CMember",
         sizeof(FieldDef),
         {{"flag", offsetof(FieldDef, flag)},
          {"type", offsetof(FieldDef, type)},
          {"class_name", offsetof(FieldDef, class_name)},
          {"name", offsetof(FieldDef, name)},
          {"read", offsetof(FieldDef, read)},
          {"write", offsetof(FieldDef, write)},
          {"default_value", offsetof(FieldDef, default_value)},
          {"array_length", offsetof(FieldDef, array_length)},
          {"address", offsetof(FieldDef, address)}}},
        {"CPropAttrib",
         sizeof(PropAttrib),
         {{"name", offsetof(PropAttrib, name)},
          {"type", offsetof(PropAttrib, type)},
          {"ptr", offsetof(PropAttrib, ptr)}}},
        {"CType",
         sizeof(TypeDef),
         {{"short_name", offsetof(TypeDef, short_name)},
          {"size", offsetof(TypeDef, size)},
          {"unit_id", offsetof(TypeDef, unit_id)},
          {"name", offsetof(TypeDef, name)},
          {"base_type", offsetof(TypeDef, base_type)}}},
        {"CEnum",
         sizeof(EnumDef),
         {{"unit_id", offsetof(EnumDef, unit_id)},
          {"type", offsetof(EnumDef, type)},
          {"name", offsetof(EnumDef, name)},
          {"members", offsetof(EnumDef, members)}}},
        {"CEnumMember",
         sizeof(EnumMember),
         {{"name", offsetof(EnumMember, name)}, {"value", offsetof(EnumMember, value)}}},
        {"resource",
         sizeof(ResourceEntry),
         {{"name", offsetof(ResourceEntry, name)},
          {"source", offsetof(ResourceEntry, source)},
          {"size", offsetof(ResourceEntry, size)}}},
        {"CMethod",
         sizeof(MethodSignature),
         {{"type", offsetof(MethodSignature, type)},
          {"flag", offsetof(MethodSignature, flag)},
          {"var_counts", offsetof(MethodSignature, var_counts)},
          {"var_types", offsetof(MethodSignature, var_types)}}},
        {"CMethodInfo",
         sizeof(MethodInfo),
         {{"name", offsetof(MethodInfo, name)},
          {"hash", offsetof(MethodInfo, hash)},
          {"name_hash", offsetof(MethodInfo, name_hash)},
          {"line", offsetof(MethodInfo, line)}}},
        // The first two fields of a method header instruction.
        {"CMethodLine",
         8,
         {{"lineno", offsetof(Instruction, line)}, {"method", offsetof(Instruction, ref)}}},
    };
    for (const Expected& e : expected) {
        const ClassDef* record = prelude.Class(e.record);
        ASSERT_NE(record, nullptr) << e.record;
        EXPECT_EQ(size_t(record->size), e.size) << e.record;
        // A different count ends the test before the loop, which would otherwise ask the list for
        // fields it lacks. It also catches a field added to the prelude alone, which comparing the
        // listed ones would miss.
        ASSERT_EQ(size_t(record->fields->count), e.offsets.size()) << e.record;
        for (size_t i = 0; i < e.offsets.size(); ++i) {
            const FieldDef* field = static_cast<const FieldDef*>(record->fields->Get(int32_t(i)));
            // STREQ compares the characters; EXPECT_EQ on two char pointers would compare
            // addresses.
            EXPECT_STREQ(field->name, e.offsets[i].first) << e.record;
            // The address of a field is its byte offset from the start of the whole record,
            // inherited part included, so FMessage is expected at 4 and not at 0.
            EXPECT_EQ(size_t(field->address), e.offsets[i].second)
                << e.record << "." << e.offsets[i].first;
        }
    }
}

TEST(SystemPrelude, DeclaresThePointerClassesAsInternal) {
    LoadedPrelude prelude;
    for (const char* name :
         {"PInt", "PPointer", "PShort", "PChar", "PByte", "PAnsiChar", "PBool", "PFloat", "PDouble",
          "PLong", "PCharArray", "PAnsiCharArray", "PString", "PAnsiString", "comobject"}) {
        const ClassDef* record = prelude.Class(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_TRUE(record->internal_class) << name;
    }
    // Two ordinary classes must come out false; otherwise a loader that flagged every class would
    // pass the loop above.
    EXPECT_FALSE(prelude.Class("object")->internal_class);
    EXPECT_FALSE(prelude.Class("Exception")->internal_class);
}

// The declaration that the current line belongs to. None covers the lines before the first
// declaration and those after a type line, which takes no member lines.
enum class Block { None, Record, Enum };

// The number of tokens that the metadata parser reads for a line, by its
// first token and the declaration it belongs to; 0 for a stray line.
size_t TokenCount(const std::string& first, Block block) {
    // The keywords are tested before the block, so a new declaration needs no closing line for the
    // one before it.
    if (first == "class" || first == "type") return 5;
    if (first == "struct" || first == "enum") return 4;
    if (block == Block::Enum) return 2;
    if (block == Block::Record) return first == "2" ? 8 : 6;
    // A line has at least one token, so 0 never matches and a stray line fails the test.
    return 0;
}

// The parser takes surplus tokens as the start of the next line, which may
// still lay out right; every line must carry its count exactly.
TEST(SystemPrelude, EveryLineHasItsKindsTokenCount) {
    std::string text = PreludeImageText();
    // Without this cut the closing NUL would come out as one more line. pop_back would empty that
    // line, and tokens[0] would then read from an empty vector.
    std::istringstream lines(text.substr(0, text.size() - 1));
    Block block = Block::None;
    for (std::string line; std::getline(lines, line);) {
        line.pop_back(); // the CR
        if (line[0] == '[') continue;
        std::vector<std::string> tokens;
        std::istringstream words(line);
        // Splitting at every single space turns two spaces in a row into an empty token, which is
        // counted, so doubled blanks inside a line fail the check as well.
        for (std::string word; std::getline(words, word, ' ');)
            tokens.push_back(word);
        const std::string& first = tokens[0];
        EXPECT_EQ(tokens.size(), TokenCount(first, block)) << line;
        // The block changes for the member lines that follow. A line such as "type i int int
        // System" is complete with its 5 tokens, so it resets the block, and a member line right
        // after it counts as stray.
        if (first == "class" || first == "struct") block = Block::Record;
        if (first == "enum") block = Block::Enum;
        if (first == "type") block = Block::None;
    }
}

} // namespace
} // namespace zor::zasm
