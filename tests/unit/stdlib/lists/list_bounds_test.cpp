// Indices outside a list: every standard function that takes one raises
// "List index out of bounds (N)" once its arguments are popped, and a
// program's handler receives it. Each case runs in a program on a list of
// two items, under the sanitizers in the checking build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// One function: the instructions that push its arguments between the list
// and the index and after the index, and whether the index is a place for
// a new item (0 to Count) rather than an item.
struct IndexedFunction {
    const char* function;
    bool strings;
    const char* before;
    const char* after;
    bool insert;
};

const IndexedFunction kFunctions[] = {
    {"list_get", false, "", "", false},
    {"list_set", false, "", "ldvptr 0\n", false},
    {"list_delete", false, "", "", false},
    {"list_insert", false, "", "ldvptr 0\n", true},
    {"list_exchange", false, "", "ldint 0\n", false},
    {"list_exchange", false, "ldint 1\n", "", false},
    {"strings_get", true, "", "ldref 7\n", false},
    {"strings_set", true, "", "ldref 7\n", false},
    {"strings_delete", true, "", "", false},
    {"strings_insert", true, "", "ldref 7\n", true},
    {"strings_exchange", true, "", "ldint 0\n", false},
    {"strings_exchange", true, "ldint 1\n", "", false},
    {"strings_get_object", true, "", "", false},
    {"strings_set_object", true, "", "ldvptr 0\n", false},
};

// A list of two items in local 0, pushed for the call by `list`; the
// marker 40 lies below the call's arguments. Ends with 1 when the handler
// received `message` and the call left only the marker, else 0.
std::string Program(const IndexedFunction& f, const std::string& index, const std::string& message,
                    const std::string& list = "ldvptr 0\n") {
    std::string add = f.strings ? "ldvptr 0\nldref 7\ncallstd strings_add\n"
                                : "ldvptr 0\nldvptr 0\ncallstd list_add\n";
    return "method WinMain.[f:1][p:04][r:i][v:pppiiiiss]\n"
           "callstd list_create\nstvptr 0\nldstr \"a\"\nstvstr 7\n" +
           add + add + "ldint 40\ntry @handler\n" + list + f.before + index + f.after + "callstd " +
           f.function +
           "\ncatch @after\n@handler:\nexc 1\nldvptr 1\nldpstr Exception.FMessage\nstvstr 8\n"
           "delexc\n@after:\nstvint 4\nldvptr 0\ncallstd " +
           (f.strings ? "strings_free" : "list_free") +
           "\nldvint 4\nldint 40\nbeq\ncmp @no\nldvstr 8\nldstr \"" + message +
           "\"\nbeq\ncmp @no\nldint 1\nreturn\n@no:\nldint 0\nreturn\n";
}

TEST(ListBounds, IndicesOutsideTheListRaiseAfterPopping) {
    for (const IndexedFunction& f : kFunctions) {
        // An insert may use Count itself; one past it is outside.
        for (int32_t index : {-1, f.insert ? 3 : 2, 1000000}) {
            SCOPED_TRACE(std::string(f.function) + " " + f.before + std::to_string(index));
            std::string message = "List index out of bounds (" + std::to_string(index) + ")";
            LoadedImage image = LoadedImage::Program(
                "", Program(f, "ldint " + std::to_string(index) + "\n", message));
            EXPECT_EQ(image.Run(), 1);
            EXPECT_TRUE(image.reports.empty()) << image.reports.front();
        }
    }
}

// list_get turns an int index above a list pointer into the item in place;
// a list passed as an int takes the general path, which checks the same.
TEST(ListBounds, AListPassedAsAnIntIsCheckedToo) {
    LoadedImage image =
        LoadedImage::Program("", Program(kFunctions[0], "ldint 2\n", "List index out of bounds (2)",
                                         "ldref 0\nldpint CPointerList.Data\n"));
    EXPECT_EQ(image.Run(), 1);
    EXPECT_TRUE(image.reports.empty()) << image.reports.front();
}

} // namespace
} // namespace zor
