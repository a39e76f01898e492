/*
 * Answers locale queries from a fixed table searched from the front, so the result depends on
 * neither the thread nor the system settings. The text is cut to what the caller's buffer could
 * hold.
 */
#include "platform/locale.h"

namespace zor::platform {

namespace {

struct Item {
    uint32_t number;
    const char16_t* text;
};

// Fixed US-English answers under the Windows item numbers.
const Item kItems[] = {
    {4, u"0"},         {14, u"."},        {15, u","},       {29, u"/"},         {30, u":"},
    {31, u"M/d/yyyy"}, {35, u"0"},        {37, u"0"},       {40, u"AM"},        {41, u"PM"},
    {4101, u"0"},      {42, u"Monday"},   {43, u"Tuesday"}, {44, u"Wednesday"}, {45, u"Thursday"},
    {46, u"Friday"},   {47, u"Saturday"}, {48, u"Sunday"},  {49, u"Mon"},       {50, u"Tue"},
    {51, u"Wed"},      {52, u"Thu"},      {53, u"Fri"},     {54, u"Sat"},       {55, u"Sun"},
    {56, u"January"},  {57, u"February"}, {58, u"March"},   {59, u"April"},     {60, u"May"},
    {61, u"June"},     {62, u"July"},     {63, u"August"},  {64, u"September"}, {65, u"October"},
    {66, u"November"}, {67, u"December"}, {68, u"Jan"},     {69, u"Feb"},       {70, u"Mar"},
    {71, u"Apr"},      {72, u"May"},      {73, u"Jun"},     {74, u"Jul"},       {75, u"Aug"},
    {76, u"Sep"},      {77, u"Oct"},      {78, u"Nov"},     {79, u"Dec"},
};

} // namespace

std::u16string LocaleText(uint32_t item, int32_t bufferUnits) {
    for (const Item& entry : kItems) {
        if (entry.number != item) continue;
        std::u16string text(entry.text);
        // This must come before the cut below: a size of 0 would give a length of -1, which
        // becomes a huge size_t.
        if (bufferUnits <= 0) return std::u16string();
        // One unit is reserved for the NUL: item 42 with 4 units gives "Mon", and with 7 or more
        // the whole "Monday".
        if (int32_t(text.size()) > bufferUnits - 1) text.resize(size_t(bufferUnits - 1));
        return text;
    }
    return std::u16string();
}

} // namespace zor::platform
