// Typed settings values: each converts between a value and its text and
// leaves the reading and writing to GetString/SetString.
#include "IniFile.h"

#include "StringUtilities.h"

#include <locale.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace {

// Settings files are shared between users and machines: numbers in them use
// the C locale's decimal point whatever this thread's locale says.
class CNumericLocale {
public:
    // When the shared C locale exists, switches only this thread to it and keeps what uselocale
    // returns, the thread's previous locale, for the destructor to restore; when newlocale failed,
    // previous is 0 and the thread's locale is left alone.
    CNumericLocale() : previous(Handle() ? uselocale(Handle()) : static_cast<locale_t>(0)) {}
    ~CNumericLocale()
    {
        if (previous) uselocale(previous);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    static locale_t Handle()
    {
        // Made once, on the first guard, and never freed, so every guard shares one handle; a null
        // result from newlocale turns every guard into a no-op.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }
    locale_t previous;
};

// The pointer argument carries no value and only picks the narrow or wide overload; "%f" writes
// six digits after the point, so 2.25 becomes "2.250000".
std::string FixedText(double value, const char*)
{
    const CNumericLocale c;
    return FormatString("%f", value);
}

std::wstring FixedText(double value, const wchar_t*)
{
    const CNumericLocale c;
    return FormatString(L"%f", value);
}

// Under the C locale too: another locale would let the wide reader skip
// blanks such as U+3000 that the narrow one never skips.
long long ParseInteger(const std::string& text, int base)
{
    // strtoll skips leading blanks, takes a sign, stops at the first character it cannot use
    // ("12ab" gives 12), gives 0 when nothing converts and saturates at LLONG_MAX or LLONG_MIN.
    const CNumericLocale c;
    return strtoll(text.c_str(), nullptr, base);
}

long long ParseInteger(const std::wstring& text, int base)
{
    const CNumericLocale c;
    return wcstoll(text.c_str(), nullptr, base);
}

// Under the C locale only "." is a decimal point, so "1,5" reads as 1; strtod also accepts "inf",
// "nan" and hex forms, and gives 0 when nothing converts.
double ParseDouble(const std::string& text)
{
    const CNumericLocale c;
    return strtod(text.c_str(), nullptr);
}

double ParseDouble(const std::wstring& text)
{
    const CNumericLocale c;
    return wcstod(text.c_str(), nullptr);
}

// Trimmed and lower-cased, then hex after "0x", else decimal, in 64 bits.
template <typename Char>
long long ReadInteger(std::basic_string<Char> text)
{
    // Trimming first lets " 0x1f " be seen as hex, and lower-casing lets "0X1F" match the prefix;
    // a sign before the prefix hides it, so "-0x10" goes to base 10 and reads as 0.
    TrimBoth(text);
    ToLowerAscii(text);
    static const Char kHexPrefix[] = {Char('0'), Char('x'), Char(0)};
    return ParseInteger(text, StartsWith(text, kHexPrefix) ? 16 : 10);
}

template <typename Char>
bool ReadBool(const std::basic_string<Char>& text)
{
    static const Char kTrue[] = {Char('t'), Char('r'), Char('u'), Char('e'), Char(0)};
    static const Char kOne[] = {Char('1'), Char(0)};
    // The size check keeps "trueish" from matching, since StartsWith alone would accept it;
    // nothing is trimmed, so " 1" and "yes" both read false.
    return (text.size() == 4 && StartsWith(text, kTrue, true)) || text == kOne;
}

int ClampToInt(long long value)
{
    // strtoll has already saturated at 64 bits; this applies the 32-bit limits, so "3000000000"
    // gives 2147483647.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Rounds to the nearest float. Only values from the midpoint between FLT_MAX
// and 2^128 on round to infinity (the tie goes to the even side, away from
// FLT_MAX); those between FLT_MAX and the midpoint give FLT_MAX. Casting a
// value beyond FLT_MAX is undefined, so the limits are taken here.
float NarrowToFloat(double value)
{
    // For example 3.5e38 lies past the midpoint and gives infinity, while 3.4028235e38 lies
    // between FLT_MAX and the midpoint and gives FLT_MAX; a NaN fails every comparison and reaches
    // the cast.
    constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
    if (value >= kRoundsToInfinity) return HUGE_VALF;
    if (value <= -kRoundsToInfinity) return -HUGE_VALF;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

template <typename Char>
const Char* SeparatorOrComma(const Char* separator)
{
    static const Char kComma[] = {Char(','), Char(0)};
    return (separator && *separator) ? separator : kComma;
}

template <typename Char>
std::basic_string<Char> JoinList(const std::vector<std::basic_string<Char>>& items, const Char* separator)
{
    const std::basic_string<Char> between = SeparatorOrComma(separator);
    std::basic_string<Char> text;
    for (const auto& item : items) {
        // The separator goes in only once the text is non-empty, so {"a", "", "c"} joins to "a,,c"
        // and {"a", ""} to "a,", while an empty list gives an empty value.
        if (!text.empty()) text += between;
        text += item;
    }
    return text;
}

// The text of key with the empty default, converted; an empty text gives def.
template <typename String, typename Value, typename Convert>
Value ReadTyped(const CIniFile& ini, const String& key, Value def, const String& section, Convert convert)
{
    // Asks with the empty default so that a missing value arrives as empty text and def is applied
    // here in its typed form, never formatted as text; a key stored with an empty value also gives
    // def.
    const String text = ini.GetString(key, String(), section);
    return text.empty() ? def : convert(text);
}

const auto kToBool = [](const auto& text) { return ReadBool(text); };
const auto kToInt = [](const auto& text) { return ClampToInt(ReadInteger(text)); };
const auto kToInt64 = [](const auto& text) { return static_cast<int64_t>(ReadInteger(text)); };
// Parsed as double and then narrowed, so "1e39" reads as positive infinity and "-1e39" as negative
// infinity.
const auto kToFloat = [](const auto& text) { return NarrowToFloat(ParseDouble(text)); };
const auto kToDouble = [](const auto& text) { return ParseDouble(text); };

}  // namespace

bool CIniFile::SetBool(const std::string& key, bool value, const std::string& section) const
{
    return SetString(key, std::string(value ? "1" : "0"), section);
}
bool CIniFile::SetBool(const std::wstring& key, bool value, const std::wstring& section) const
{
    return SetString(key, std::wstring(value ? L"1" : L"0"), section);
}
bool CIniFile::SetBool(const wchar_t* key, bool value, const wchar_t* section) const
{
    return SetString(key, value ? L"1" : L"0", section);
}

bool CIniFile::SetInt(const std::string& key, int value, const std::string& section) const
{
    // Integers need no locale guard: std::to_string writes only digits and a leading minus sign.
    return SetString(key, std::to_string(static_cast<long long>(value)), section);
}
bool CIniFile::SetInt(const std::wstring& key, int value, const std::wstring& section) const
{
    return SetString(key, std::to_wstring(static_cast<long long>(value)), section);
}
bool CIniFile::SetInt(const wchar_t* key, int value, const wchar_t* section) const
{
    return SetString(key, std::to_wstring(static_cast<long long>(value)).c_str(), section);
}

bool CIniFile::SetInt64(const std::string& key, int64_t value, const std::string& section) const
{
    return SetString(key, std::to_string(static_cast<long long>(value)), section);
}
bool CIniFile::SetInt64(const std::wstring& key, int64_t value, const std::wstring& section) const
{
    return SetString(key, std::to_wstring(static_cast<long long>(value)), section);
}
bool CIniFile::SetInt64(const wchar_t* key, int64_t value, const wchar_t* section) const
{
    return SetString(key, std::to_wstring(static_cast<long long>(value)).c_str(), section);
}

bool CIniFile::SetFloat(const std::string& key, float value, const std::string& section) const
{
    // The float is widened to double and written with six decimals, so small values are lost:
    // 1e-7f is written "0.000000" and reads back as 0.
    return SetString(key, FixedText(value, static_cast<const char*>(nullptr)), section);
}
bool CIniFile::SetFloat(const std::wstring& key, float value, const std::wstring& section) const
{
    return SetString(key, FixedText(value, static_cast<const wchar_t*>(nullptr)), section);
}
bool CIniFile::SetFloat(const wchar_t* key, float value, const wchar_t* section) const
{
    return SetString(key, FixedText(value, static_cast<const wchar_t*>(nullptr)).c_str(), section);
}

bool CIniFile::SetDouble(const std::string& key, double value, const std::string& section) const
{
    return SetString(key, FixedText(value, static_cast<const char*>(nullptr)), section);
}
bool CIniFile::SetDouble(const std::wstring& key, double value, const std::wstring& section) const
{
    return SetString(key, FixedText(value, static_cast<const wchar_t*>(nullptr)), section);
}
bool CIniFile::SetDouble(const wchar_t* key, double value, const wchar_t* section) const
{
    return SetString(key, FixedText(value, static_cast<const wchar_t*>(nullptr)).c_str(), section);
}

bool CIniFile::GetBool(const std::string& key, bool def, const std::string& section) const
{
    // Each typed getter goes through ReadTyped, so only empty text gives def; any other text is
    // converted even when it holds no number, so "abc" reads as false here and 0 in the numeric
    // getters.
    return ReadTyped(*this, key, def, section, kToBool);
}
bool CIniFile::GetBool(const std::wstring& key, bool def, const std::wstring& section) const
{
    return ReadTyped(*this, key, def, section, kToBool);
}

int CIniFile::GetInt(const std::string& key, int def, const std::string& section) const
{
    return ReadTyped(*this, key, def, section, kToInt);
}
int CIniFile::GetInt(const std::wstring& key, int def, const std::wstring& section) const
{
    return ReadTyped(*this, key, def, section, kToInt);
}

int64_t CIniFile::GetInt64(const std::string& key, int64_t def, const std::string& section) const
{
    return ReadTyped(*this, key, def, section, kToInt64);
}
int64_t CIniFile::GetInt64(const std::wstring& key, int64_t def, const std::wstring& section) const
{
    return ReadTyped(*this, key, def, section, kToInt64);
}

float CIniFile::GetFloat(const std::string& key, float def, const std::string& section) const
{
    return ReadTyped(*this, key, def, section, kToFloat);
}
float CIniFile::GetFloat(const std::wstring& key, float def, const std::wstring& section) const
{
    return ReadTyped(*this, key, def, section, kToFloat);
}

double CIniFile::GetDouble(const std::string& key, double def, const std::string& section) const
{
    return ReadTyped(*this, key, def, section, kToDouble);
}
double CIniFile::GetDouble(const std::wstring& key, double def, const std::wstring& section) const
{
    return ReadTyped(*this, key, def, section, kToDouble);
}

int CIniFile::GetList(std::vector<std::string>& out, const std::string& key, const std::string& separators,
                      const std::string& section) const
{
    const std::string text = GetString(key, std::string(), section);
    // An empty value never reaches SplitToVector, which is why out keeps its earlier items then
    // and 0 comes back.
    return text.empty() ? 0 : SplitToVector(text, separators, out);
}
int CIniFile::GetList(std::vector<std::wstring>& out, const std::wstring& key, const std::wstring& separators,
                      const std::wstring& section) const
{
    const std::wstring text = GetString(key, std::wstring(), section);
    return text.empty() ? 0 : SplitToVector(text, separators, out);
}

std::vector<std::string>& CIniFile::GetList(const char* key, std::vector<std::string>& out, const char* section,
                                            const char* separator) const
{
    const std::string text = GetString(key, "", section);
    // The separator string is handed over as the set of split characters; the count SplitToVector
    // returns is dropped and out itself is returned.
    if (!text.empty()) SplitToVector(text, SeparatorOrComma(separator), out);
    return out;
}

std::vector<std::wstring>& CIniFile::GetList(const wchar_t* key, std::vector<std::wstring>& out,
                                             const wchar_t* section, const wchar_t* separator) const
{
    const std::wstring text = GetString(key, L"", section);
    if (text.empty()) return out;
    // The whole separator is matched as one string: with "::", the value "a::b:c" gives "a" and
    // "b:c".
    const std::wstring between = SeparatorOrComma(separator);
    size_t from = 0;
    // Each search starts just past the last separator found; tracing "a,,b," with ",", the items
    // "a", "" and "b" are pushed and from ends at 5, the text's size.
    for (size_t at = text.find(between); at != std::wstring::npos; at = text.find(between, from)) {
        out.push_back(text.substr(from, at - from));
        from = at + between.size();
    }
    // Only a non-empty tail is pushed, which is why a trailing separator adds no empty item.
    if (from < text.size()) out.push_back(text.substr(from));
    return out;
}

bool CIniFile::SetList(const char* key, const std::vector<std::string>& items, const char* section,
                       const char* separator) const
{
    return SetString(key, JoinList(items, separator).c_str(), section);
}

bool CIniFile::SetList(const wchar_t* key, const std::vector<std::wstring>& items, const wchar_t* section,
                       const wchar_t* separator) const
{
    return SetString(key, JoinList(items, separator).c_str(), section);
}
