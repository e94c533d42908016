#include "common/memory_rule.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

TEST(MemoryRule, AcceptedAndRefusedValues) {
    struct Case {
        const wchar_t* text;
        MemoryKind kind;
        unsigned long number;
    } const cases[] = {
        {L"", MemoryKind::none, 0},          {L"512", MemoryKind::megabytes, 512},
        {L"60%", MemoryKind::percent, 60},   {L"100%", MemoryKind::percent, 100},
        {L"1%", MemoryKind::percent, 1},     {L"101%", MemoryKind::ignored, 101},
        {L"512m", MemoryKind::ignored, 512}, {L"2g", MemoryKind::ignored, 2},
        {L"60%x", MemoryKind::ignored, 60},  {L"60%%", MemoryKind::ignored, 60},
        {L"0", MemoryKind::ignored, 0},      {L"0%", MemoryKind::ignored, 0},
        {L"abc", MemoryKind::ignored, 0},    {L"%", MemoryKind::ignored, 0},
        {L"512 ", MemoryKind::ignored, 512},
    };
    for (const Case& c : cases) {
        MemorySetting s = parse_memory_setting(c.text);
        EXPECT_EQ(s.kind, c.kind) << narrow(c.text);
        if (c.kind != MemoryKind::ignored) {
            EXPECT_EQ(s.number, c.number) << narrow(c.text);
        }
    }
}

TEST(MemoryRule, PercentOfPhysicalMemory) {
    EXPECT_EQ(heap_megabytes(60, 16384), 9830u);
    EXPECT_TRUE(percent_gives_heap(60, 16384));
    EXPECT_EQ(heap_megabytes(100, 16384), 16384u);
    EXPECT_EQ(heap_megabytes(1, 50), 0u);
    EXPECT_FALSE(percent_gives_heap(1, 50));
    EXPECT_EQ(heap_megabytes(1, 100), 1u);
    EXPECT_TRUE(percent_gives_heap(1, 100));
    EXPECT_EQ(heap_megabytes(100, 1ull << 40), 1ull << 40); // no 32-bit overflow
}

} // namespace
