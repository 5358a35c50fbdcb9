/*
 * Checks CIniFile's typed getters and setters for bools, 32- and 64-bit integers, floats, doubles
 * and lists, each in narrow and wide forms. A typed read first finds the text through the same
 * three-file order as GetString and then converts it. Only text found empty or not found gives the
 * default. Numbers are parsed and printed with a decimal point whatever the thread's locale, and
 * integers clamp at their type's limits. The setters write fixed text forms, which the tests read
 * back through GetString.
 */
#include "common/IniFile.h"

#include "GeneratedLocale.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

using kalvortest::ReadFile;
using kalvortest::ScratchFolder;
using kalvortest::WriteFile;

namespace {

// Widens byte by byte with no decoding, which is right only for ASCII text.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Values go into the primary file as written here; the local-override and
// fallback files take part as in every read.
class TypedSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Overridden has a non-empty local value and LocalEmpty an empty one. EmptyInPrimary and
        // OnlyInFallback can be answered only by the fallback file.
        WriteFile(dir / "s.local.ini", "[S]\nOverridden=7\nLocalEmpty=\n");
        WriteFile(dir / "fallback.ini", "[S]\nEmptyInPrimary=0x10\nOnlyInFallback=true\n");
    }
    // One key "V" in section S of the primary file; quoted so that blanks at
    // either end survive.
    void PutValue(const std::string& value)
    {
        // Each call rewrites the whole primary file, dropping any key a setter wrote before. The
        // last three keys pair with the local and fallback files from SetUp. The quotes are
        // expected not to be part of the value that is read.
        WriteFile(dir / "s.ini", "[S]\nV=\"" + value + "\"\nOverridden=1\nLocalEmpty=5\nEmptyInPrimary=\n");
    }
    std::string Primary() const { return ReadFile(dir / "s.ini"); }

    ScratchFolder dir;
    // Initialized after dir because members are built in declaration order. Reads see each later
    // PutValue, so nothing read earlier is reused.
    const CIniFile ini{W(dir / "s.ini"), false, W(dir / "fallback.ini")};
};

TEST_F(TypedSettings, GetBool)
{
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"1", true},   {"true", true}, {"TRUE", true}, {"True", true}, {"tRuE", true},
        {"0", false},  {"yes", false}, {"on", false},  {"2", false},   {"\ttrue", false},  // no trimming
        {"1 ", false}, {"truex", false}, {"tru", false},
    };
    for (const Case& c : cases) {
        PutValue(c.text);
        // Both defaults must give the same answer, which proves the default plays no part once
        // text is found.
        for (bool def : {false, true}) {
            EXPECT_EQ(ini.GetBool(std::string("V"), def, std::string("S")), c.expected) << c.text;
            EXPECT_EQ(ini.GetBool(std::wstring(L"V"), def, std::wstring(L"S")), c.expected) << c.text;
        }
    }
    for (bool def : {false, true}) {
        EXPECT_EQ(ini.GetBool(std::string("Absent"), def, std::string("S")), def);
        EXPECT_EQ(ini.GetBool(std::wstring(L"Absent"), def, std::wstring(L"S")), def);
    }
    // A key present only in the fallback file is reached even though a non-empty default is given.
    EXPECT_TRUE(ini.GetBool(std::string("OnlyInFallback"), false, std::string("S")));
}

TEST_F(TypedSettings, GetIntAndGetInt64)
{
    // Leading blanks are skipped and parsing stops at the first bad character, for example 12abc
    // gives 12. Hex needs 0x or 0X right at the start, so -0x10 reads as decimal -0, stops at x,
    // and gives 0. Values out of range clamp to the nearest limit: 4294967296 gives INT_MAX from
    // GetInt but the exact value from GetInt64.
    struct Case {
        const char* text;
        int expected32;
        long long expected64;
    } cases[] = {
        {"0x1F", 31, 31},
        {"0X1f", 31, 31},
        {" 42\t", 42, 42},
        {"12abc", 12, 12},
        {"-7", -7, -7},
        {"abc", 0, 0},
        {"-0x10", 0, 0},  // not "0x" at the start: decimal
        {"0x", 0, 0},
        {"+5", 5, 5},
        {"4294967296", INT_MAX, 4294967296LL},  // beyond 32 bits: the nearest limit, not a wrapped value
        {"-4294967296", INT_MIN, -4294967296LL},
        {"2147483648", INT_MAX, 2147483648LL},
        {"0xffffffff", INT_MAX, 0xffffffffLL},
        {"9223372036854775807", INT_MAX, LLONG_MAX},
        {"9223372036854775808", INT_MAX, LLONG_MAX},
        {"-9223372036854775809", INT_MIN, LLONG_MIN},
        {"0x7FFFFFFFFFFFFFFF", INT_MAX, LLONG_MAX},
        {"99999999999999999999999", INT_MAX, LLONG_MAX},
        {" \t ", 0, 0},  // blanks only: 0, not the default
    };
    for (const Case& c : cases) {
        PutValue(c.text);
        // No case expects 99, so a leaked default would show up as a mismatch.
        EXPECT_EQ(ini.GetInt(std::string("V"), 99, std::string("S")), c.expected32) << c.text;
        EXPECT_EQ(ini.GetInt(std::wstring(L"V"), 99, std::wstring(L"S")), c.expected32) << c.text;
        EXPECT_EQ(ini.GetInt64(std::string("V"), 99, std::string("S")), c.expected64) << c.text;
        EXPECT_EQ(ini.GetInt64(std::wstring(L"V"), 99, std::wstring(L"S")), c.expected64) << c.text;
    }
    EXPECT_EQ(ini.GetInt(std::string("Absent"), 99, std::string("S")), 99);
    EXPECT_EQ(ini.GetInt64(std::wstring(L"Absent"), -99, std::wstring(L"S")), -99);
}

TEST_F(TypedSettings, ReadsFollowTheFileOrder)
{
    // V is now empty in the primary file, with no other file to answer for it.
    PutValue("");
    // Empty in the primary file: the fallback file's text is converted.
    EXPECT_EQ(ini.GetInt(std::string("EmptyInPrimary"), 99, std::string("S")), 16);
    EXPECT_EQ(ini.GetInt64(std::wstring(L"EmptyInPrimary"), 99, std::wstring(L"S")), 16);
    // A non-empty local-override value wins; an empty one is ignored.
    EXPECT_EQ(ini.GetInt(std::wstring(L"Overridden"), 99, std::wstring(L"S")), 7);
    EXPECT_EQ(ini.GetDouble(std::string("LocalEmpty"), 99, std::string("S")), 5.0);
    // Found empty everywhere: the default.
    EXPECT_EQ(ini.GetInt(std::string("V"), 99, std::string("S")), 99);
    EXPECT_EQ(ini.GetFloat(std::wstring(L"V"), 2.5f, std::wstring(L"S")), 2.5f);
    // Writing never touches the other two files.
    const std::string local = ReadFile(dir / "s.local.ini"), fallback = ReadFile(dir / "fallback.ini");
    EXPECT_TRUE(ini.SetInt(L"Overridden", 3, L"S"));
    // The primary file now says 3, but the local 7 still wins when reading.
    EXPECT_EQ(ini.GetInt(std::string("Overridden"), 99, std::string("S")), 7);
    EXPECT_EQ(ReadFile(dir / "s.local.ini"), local);
    EXPECT_EQ(ReadFile(dir / "fallback.ini"), fallback);
}

TEST_F(TypedSettings, GetFloatAndGetDouble)
{
    // GetFloat acts like narrowing the parsed double. Too small a value gives 0, as with 1e-50,
    // and too large a value gives FLT_MAX or an infinity of the same sign, depending on where it
    // falls against the rounding midpoint.
    struct Case {
        const char* text;
        double expectedDouble;
        float expectedFloat;
    } cases[] = {
        {"1.5", 1.5, 1.5f},
        {"1.500000", 1.5, 1.5f},
        {"-0.25x", -0.25, -0.25f},
        {"abc", 0, 0},
        {"1e3", 1000, 1000},
        {"1,5", 1, 1},  // a comma is never a decimal point here
        {"3.4028234e38", 3.4028234e38, FLT_MAX},
        // Beyond FLT_MAX but nearer to it than to 2^128: still FLT_MAX.
        {"3.40282347e+38", 3.40282347e+38, FLT_MAX},
        {"3.4028235e38", 3.4028235e38, FLT_MAX},
        {"-3.4028235e38", -3.4028235e38, -FLT_MAX},
        {"0x1.fffffefffffffp+127", 0x1.fffffefffffffp+127, FLT_MAX},  // just below the midpoint
        {"0x1.ffffffp+127", 0x1.ffffffp+127, HUGE_VALF},               // the midpoint: rounds to even, infinite
        {"1e39", 1e39, HUGE_VALF},  // beyond float: an infinity of the same sign
        {"-1e39", -1e39, -HUGE_VALF},
        {"1e308", 1e308, HUGE_VALF},
        {"1e-50", 1e-50, 0.0f},
        {"inf", HUGE_VAL, HUGE_VALF},
    };
    for (const Case& c : cases) {
        PutValue(c.text);
        EXPECT_EQ(ini.GetDouble(std::string("V"), 99, std::string("S")), c.expectedDouble) << c.text;
        EXPECT_EQ(ini.GetDouble(std::wstring(L"V"), 99, std::wstring(L"S")), c.expectedDouble) << c.text;
        EXPECT_EQ(ini.GetFloat(std::string("V"), 99, std::string("S")), c.expectedFloat) << c.text;
        EXPECT_EQ(ini.GetFloat(std::wstring(L"V"), 99, std::wstring(L"S")), c.expectedFloat) << c.text;
    }
    // NaN never equals itself, so it is checked with isnan outside the table.
    PutValue("nan");
    EXPECT_TRUE(std::isnan(ini.GetFloat(std::string("V"), 1, std::string("S"))));
    // The largest float comes back as itself through its "%f" text.
    for (float extreme : {FLT_MAX, -FLT_MAX}) {
        // FLT_MAX in %f form is a 39-digit whole number with six zero decimals, and that text
        // parses back exactly.
        ASSERT_TRUE(ini.SetFloat(std::string("V"), extreme, std::string("S")));
        EXPECT_EQ(ini.GetFloat(std::string("V"), 0, std::string("S")), extreme);
        EXPECT_EQ(ini.GetFloat(std::wstring(L"V"), 0, std::wstring(L"S")), extreme);
    }
}

TEST_F(TypedSettings, SettersWriteTheTextForms)
{
    PutValue("");
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"Bool1", "1"}, {"Bool0", "0"}, {"Int", "-42"}, {"Int64", "-9223372036854775808"},
        {"Double", "1.500000"}, {"Tiny", "0.000000"}, {"Float", "0.100000"},
        {"Big", "100000000000000000000.000000"},  // no exponent
    };
    // Every form writes the same text; each pass starts from a fresh primary file.
    for (int form = 0; form < 3; ++form) {
        PutValue("");
        // set runs only the call chosen by form, so each form writes into its own fresh file.
        auto set = [&](auto narrowCall, auto wideCall, auto wideNulCall) {
            bool ok = false;
            if (form == 0) ok = narrowCall();
            if (form == 1) ok = wideCall();
            if (form == 2) ok = wideNulCall();
            EXPECT_TRUE(ok) << "form " << form;
        };
        set([&] { return ini.SetBool(std::string("Bool1"), true, std::string("S")); },
            [&] { return ini.SetBool(std::wstring(L"Bool1"), true, std::wstring(L"S")); },
            [&] { return ini.SetBool(L"Bool1", true, L"S"); });
        set([&] { return ini.SetBool(std::string("Bool0"), false, std::string("S")); },
            [&] { return ini.SetBool(std::wstring(L"Bool0"), false, std::wstring(L"S")); },
            [&] { return ini.SetBool(L"Bool0", false, L"S"); });
        set([&] { return ini.SetInt(std::string("Int"), -42, std::string("S")); },
            [&] { return ini.SetInt(std::wstring(L"Int"), -42, std::wstring(L"S")); },
            [&] { return ini.SetInt(L"Int", -42, L"S"); });
        set([&] { return ini.SetInt64(std::string("Int64"), INT64_MIN, std::string("S")); },
            [&] { return ini.SetInt64(std::wstring(L"Int64"), INT64_MIN, std::wstring(L"S")); },
            [&] { return ini.SetInt64(L"Int64", INT64_MIN, L"S"); });
        set([&] { return ini.SetDouble(std::string("Double"), 1.5, std::string("S")); },
            [&] { return ini.SetDouble(std::wstring(L"Double"), 1.5, std::wstring(L"S")); },
            [&] { return ini.SetDouble(L"Double", 1.5, L"S"); });
        set([&] { return ini.SetDouble(std::string("Tiny"), 0.0000001, std::string("S")); },
            [&] { return ini.SetDouble(std::wstring(L"Tiny"), 0.0000001, std::wstring(L"S")); },
            [&] { return ini.SetDouble(L"Tiny", 0.0000001, L"S"); });
        set([&] { return ini.SetFloat(std::string("Float"), 0.1f, std::string("S")); },
            [&] { return ini.SetFloat(std::wstring(L"Float"), 0.1f, std::wstring(L"S")); },
            [&] { return ini.SetFloat(L"Float", 0.1f, L"S"); });
        set([&] { return ini.SetDouble(std::string("Big"), 1e20, std::string("S")); },
            [&] { return ini.SetDouble(std::wstring(L"Big"), 1e20, std::wstring(L"S")); },
            [&] { return ini.SetDouble(L"Big", 1e20, L"S"); });
        for (const Case& c : cases) {
            // The setters write %f-style text with six decimals and no exponent, so 0.0000001 is
            // stored as 0.000000.
            EXPECT_EQ(ini.GetString(c.key, "", "S"), c.text) << c.key << " form " << form;
        }
        // These texts parse back exactly: 1e20 and INT64_MIN lose nothing through their text
        // forms.
        EXPECT_EQ(ini.GetDouble(std::string("Big"), 0, std::string("S")), 1e20);
        EXPECT_EQ(ini.GetInt64(std::string("Int64"), 0, std::string("S")), INT64_MIN);
    }
    // Checks the raw file line itself, not only the value read back.
    EXPECT_NE(Primary().find("\nInt=-42\n"), std::string::npos);
}

// Numbers are written and read with a decimal point even while the thread's
// locale uses a decimal comma.
TEST_F(TypedSettings, NumbersIgnoreTheLocale)
{
    // Builds a locale with a decimal comma. The test cannot run without it.
    const kalvortest::GeneratedLocale decimalComma;
    ASSERT_TRUE(decimalComma.Handle()) << "localedef could not build the test locale";
    PutValue("2.25");
    // The locale applies to this thread only, for the rest of the test.
    const kalvortest::ScopedThreadLocale scope(decimalComma.Handle());
    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the test locale should use a decimal comma";

    EXPECT_EQ(ini.GetDouble(std::string("V"), 0, std::string("S")), 2.25);
    EXPECT_EQ(ini.GetDouble(std::wstring(L"V"), 0, std::wstring(L"S")), 2.25);
    EXPECT_EQ(ini.GetFloat(std::string("V"), 0, std::string("S")), 2.25f);
    EXPECT_EQ(ini.GetFloat(std::wstring(L"V"), 0, std::wstring(L"S")), 2.25f);
    // Under the comma locale the setters still write a decimal point, as the GetString checks
    // below show.
    EXPECT_TRUE(ini.SetDouble(std::string("D"), 1.5, std::string("S")));
    EXPECT_TRUE(ini.SetDouble(L"WD", -0.5, L"S"));
    EXPECT_TRUE(ini.SetFloat(std::wstring(L"F"), 0.1f, std::wstring(L"S")));
    EXPECT_TRUE(ini.SetInt(std::string("I"), -1234567, std::string("S")));
    EXPECT_EQ(ini.GetString("D", "", "S"), "1.500000");
    EXPECT_EQ(ini.GetString("WD", "", "S"), "-0.500000");
    EXPECT_EQ(ini.GetString("F", "", "S"), "0.100000");
    EXPECT_EQ(ini.GetString("I", "", "S"), "-1234567");
    EXPECT_EQ(ini.GetDouble(std::string("D"), 0, std::string("S")), 1.5);
    PutValue("TRUE");
    EXPECT_TRUE(ini.GetBool(std::wstring(L"V"), false, std::wstring(L"S")));
    // An ideographic space (U+3000) is no blank for a number, wide or narrow.
    PutValue("\xE3\x80\x80" "42");
    // These three bytes are not an ASCII blank, so parsing stops at once. The result is 0, not the
    // default, because the text is not empty.
    EXPECT_EQ(ini.GetInt(std::string("V"), 99, std::string("S")), 0);
    EXPECT_EQ(ini.GetInt(std::wstring(L"V"), 99, std::wstring(L"S")), 0);
    EXPECT_EQ(ini.GetInt64(std::string("V"), 99, std::string("S")), 0);
    EXPECT_EQ(ini.GetInt64(std::wstring(L"V"), 99, std::wstring(L"S")), 0);
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the thread's own locale is back after each conversion";
}

TEST_F(TypedSettings, CountingGetList)
{
    // This form splits at any one of the separator characters and drops empty items. It replaces
    // the vector's old content and returns the item count. With no separators, the whole text is
    // one item.
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> items;
    } cases[] = {
        {"a,,b,", ",", {"a", "b"}},
        {",a,b", ",", {"a", "b"}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"a, b", ", ", {"a", "b"}},
        {"a,b", "", {"a,b"}},
        {",,,", ",", {}},
    };
    for (const Case& c : cases) {
        PutValue(c.text);
        std::vector<std::string> narrow = {"old"};
        EXPECT_EQ(ini.GetList(narrow, std::string("V"), std::string(c.separators), std::string("S")),
                  static_cast<int>(c.items.size()))
            << c.text;
        EXPECT_EQ(narrow, c.items);
        std::vector<std::wstring> wide = {L"old"};
        EXPECT_EQ(ini.GetList(wide, std::wstring(L"V"), W(c.separators), std::wstring(L"S")),
                  static_cast<int>(c.items.size()));
        std::vector<std::wstring> wideItems;
        for (const std::string& item : c.items) wideItems.push_back(W(item));
        EXPECT_EQ(wide, wideItems);
    }
    // An empty value leaves the vector as it was.
    std::vector<std::string> untouched = {"old"};
    EXPECT_EQ(ini.GetList(untouched, std::string("Absent"), std::string(","), std::string("S")), 0);
    EXPECT_EQ(untouched, std::vector<std::string>{"old"});
}

TEST_F(TypedSettings, VectorGetListNarrowSplitsAtAnySeparatorCharacter)
{
    // The separator is a set of characters here too, and null or empty means a comma. The vector
    // is replaced, and the reference returned is the vector that was passed in.
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> items;
    } cases[] = {
        {"a,,b,", nullptr, {"a", "b"}},
        {"a,,b,", "", {"a", "b"}},
        {"a, b;c", ", ", {"a", "b;c"}},
        {"a;b", ";", {"a", "b"}},
    };
    for (const Case& c : cases) {
        PutValue(c.text);
        std::vector<std::string> out = {"old"};
        // Comparing addresses proves the call returns the caller's own vector.
        EXPECT_EQ(&ini.GetList("V", out, "S", c.separator), &out);
        EXPECT_EQ(out, c.items) << c.text;
    }
    std::vector<std::string> untouched = {"old"};
    EXPECT_EQ(ini.GetList("Absent", untouched, "S"), std::vector<std::string>{"old"});
}

TEST_F(TypedSettings, VectorGetListWideSplitsAtTheWholeSeparatorAndAppends)
{
    // The wide form splits only at the whole separator string, with null or empty meaning a comma.
    // It keeps empty items between separators, or at the start, but drops the one after a trailing
    // separator. It appends after what the vector already held.
    struct Case {
        const char* text;
        const wchar_t* separator;
        std::vector<std::wstring> items;
    } cases[] = {
        {"a,,b,", nullptr, {L"old", L"a", L"", L"b"}},  // kept empty item, no trailing one
        {"a,,b,", L",", {L"old", L"a", L"", L"b"}},
        {"a, b", L", ", {L"old", L"a", L"b"}},
        {"a,b, c", L", ", {L"old", L"a,b", L"c"}},
        {",a", L"", {L"old", L"", L"a"}},
        {"abc", L"::", {L"old", L"abc"}},
    };
    for (const Case& c : cases) {
        PutValue(c.text);
        std::vector<std::wstring> out = {L"old"};
        EXPECT_EQ(&ini.GetList(L"V", out, L"S", c.separator), &out);
        EXPECT_EQ(out, c.items) << c.text;
    }
    std::vector<std::wstring> untouched = {L"old"};
    EXPECT_EQ(ini.GetList(L"Absent", untouched, L"S"), std::vector<std::wstring>{L"old"});
}

TEST_F(TypedSettings, SetList)
{
    // Items are joined with the separator, a comma when it is null or empty. Per the case comment,
    // an empty item adds nothing while the text is still empty, yet a middle empty item still
    // leaves two separators.
    struct Case {
        std::vector<std::string> items;
        const char* separator;
        const char* text;
    } cases[] = {
        {{"a", "b", "c"}, nullptr, "a,b,c"},
        {{"a", "", "c"}, nullptr, "a,,c"},
        {{"", "b"}, nullptr, "b"},  // nothing built yet: no separator before b
        {{}, nullptr, ""},
        {{"a", "b"}, "", "a,b"},
        {{"a", "b"}, ";", "a;b"},
    };
    PutValue("");
    for (const Case& c : cases) {
        EXPECT_TRUE(ini.SetList("L", c.items, "S", c.separator));
        // Putting a newline on both sides makes the search match the whole line.
        EXPECT_NE(Primary().find("\nL=" + std::string(c.text) + "\n"), std::string::npos) << c.text;
        std::vector<std::wstring> wide;
        for (const std::string& item : c.items) wide.push_back(W(item));
        // The temporary wide string lives until the end of the full expression, so its c_str
        // pointer stays valid during the call.
        EXPECT_TRUE(ini.SetList(L"WL", wide, L"S", c.separator ? W(c.separator).c_str() : nullptr));
        EXPECT_NE(Primary().find("\nWL=" + std::string(c.text) + "\n"), std::string::npos) << c.text;
    }
    // No escaping: an item holding the separator comes back as two.
    EXPECT_TRUE(ini.SetList("L", {"x,y", "z"}, "S"));
    std::vector<std::string> back;
    // Joined with commas, x,y and z give x,y,z, which splits back into three items.
    EXPECT_EQ(ini.GetList(back, std::string("L"), std::string(","), std::string("S")), 3);
}

}  // namespace
