/*
 * Converts text between numbered code pages and wchar_t strings, and checks UTF-8 for
 * well-formedness. Each call first resolves its code page to a Charset, which routes it either to
 * the hand-written UTF-8 routines or to an iconv descriptor cached per thread. The text is
 * converted into a temporary string, and only then counted or copied into the caller's buffer. The
 * strict flags turn every substitution into a failure of the whole call. The two atomic overrides,
 * set by the testing hooks, are read on every resolution of CP_ACP or CP_OEMCP, so a change
 * reaches all threads at their next call.
 */
#include "CodePage.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <map>
#include <string>
#include <strings.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A value of 0 means no override, so the code page follows the locale. Relaxed ordering is enough
// because only the stored number matters, not its order against other memory.
std::atomic<unsigned> ansiOverride{0};
std::atomic<unsigned> oemOverride{0};

const wchar_t kUnicodeReplacement = 0xFFFD;

// Where a code page leads: our own UTF-8 routines, or an iconv character set.
struct Charset {
    bool utf8 = false;
    std::string iconvName;
};

Charset FromLocale()
{
    Charset cs;
    const char* codeset = nl_langinfo(CODESET);
    // An empty or plain-ASCII codeset is taken as UTF-8, since ASCII text is already valid UTF-8.
    if (!codeset || !*codeset || strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0 ||
        strcasecmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0 ||
        strcasecmp(codeset, "US-ASCII") == 0) {
        cs.utf8 = true;
    } else {
        cs.iconvName = codeset;
    }
    return cs;
}

Charset FromNumber(unsigned codePage)
{
    Charset cs;
    switch (codePage) {
    case CP_UTF8: cs.utf8 = true; return cs;
    case 1200: cs.iconvName = "UTF-16LE"; return cs;
    case 1201: cs.iconvName = "UTF-16BE"; return cs;
    case 12000: cs.iconvName = "UTF-32LE"; return cs;
    case 12001: cs.iconvName = "UTF-32BE"; return cs;
    case 20127: cs.iconvName = "ASCII"; return cs;
    case 20866: cs.iconvName = "KOI8-R"; return cs;
    case 21866: cs.iconvName = "KOI8-U"; return cs;
    case 50220: cs.iconvName = "ISO-2022-JP"; return cs;
    case 51932: cs.iconvName = "EUC-JP"; return cs;
    case 51949: cs.iconvName = "EUC-KR"; return cs;
    case 54936: cs.iconvName = "GB18030"; return cs;
    case 65000: cs.iconvName = "UTF-7"; return cs;
    case 10000: cs.iconvName = "MACINTOSH"; return cs;
    default: break;
    }
    // Numbers missing from the table are named by rule: 28591 to 28606 become ISO-8859-1 to
    // ISO-8859-16 (28605 gives "ISO-8859-15"), and any other becomes "CP<n>" (1252 gives
    // "CP1252"). The longest such name is "CP4294967295", which fits the buffer.
    char name[24];
    if (codePage >= 28591 && codePage <= 28606)
        snprintf(name, sizeof(name), "ISO-8859-%u", codePage - 28590);
    else
        snprintf(name, sizeof(name), "CP%u", codePage);
    cs.iconvName = name;
    return cs;
}

Charset Resolve(unsigned codePage)
{
    // Code page 3 shares the ANSI override, so both follow SetAnsiCodePageForTesting.
    if (codePage == CP_ACP || codePage == 3 /* the thread's ANSI code page */) {
        const unsigned forced = ansiOverride.load(std::memory_order_relaxed);
        return forced ? FromNumber(forced) : FromLocale();
    }
    if (codePage == CP_OEMCP) {
        const unsigned forced = oemOverride.load(std::memory_order_relaxed);
        return forced ? FromNumber(forced) : FromLocale();
    }
    if (codePage == 2)
        return FromNumber(10000);  // the Macintosh code page
    return FromNumber(codePage);
}

// iconv descriptors are not shareable between threads: each thread keeps its own.
class IconvCache {
public:
    ~IconvCache()
    {
        for (auto& entry : handles)
            iconv_close(entry.second);
    }
    // Returns (iconv_t)-1 when iconv does not know the character set.
    iconv_t Get(const std::string& to, const std::string& from)
    {
        // The key joins both names with a newline, so each direction of a pair gets its own
        // descriptor. A failed open is not stored, so every later call retries iconv_open.
        const std::string key = to + '\n' + from;
        auto it = handles.find(key);
        if (it != handles.end())
            return it->second;
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        handles.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::string, iconv_t> handles;
};

// Each thread builds its own cache on first use, and the destructor closes its descriptors when
// the thread ends.
thread_local IconvCache iconvCache;

const char kWideCharset[] = "WCHAR_T";

// ---- UTF-8 ----

// Decodes one sequence at s[i] (n bytes in all); advances i past it. Returns
// false for an invalid or truncated sequence (overlong forms, surrogates and
// values above U+10FFFF included), advancing i past the bad lead byte.
bool DecodeUtf8(const unsigned char* s, size_t n, size_t& i, uint32_t& cp)
{
    const unsigned char lead = s[i++];
    if (lead < 0x80) {
        cp = lead;
        return true;
    }
    int extra;
    uint32_t min;
    // Leads C0, C1 and F5 to FF fail at once. The minimum value rejects overlong forms: E0 80 80
    // decodes to 0, which is below 0x800.
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; min = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; min = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; min = 0x10000; }
    else return false;
    size_t j = i;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= n || (s[j] & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (s[j] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    // On failure i stays one past the lead, so the caller resumes at the next byte. For E2 28 A1,
    // the byte 0x28 is then decoded as '('.
    i = j;
    return true;
}

bool Utf8ToWide(const char* text, size_t n, bool strict, std::wstring& out)
{
    // Each byte yields at most one wchar_t, so writing through o never passes the end.
    out.resize(n);  // never more characters than bytes
    wchar_t* o = &out[0];
    size_t written = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            o[written++] = static_cast<wchar_t>(s[i++]);
            continue;
        }
        uint32_t cp;
        if (DecodeUtf8(s, n, i, cp)) {
            o[written++] = static_cast<wchar_t>(cp);
        } else {
            if (strict) {
                out.clear();
                return false;
            }
            // One U+FFFD replaces each rejected lead. Stray continuation bytes that follow are
            // rejected leads themselves, so each of them becomes one U+FFFD too.
            o[written++] = kUnicodeReplacement;
        }
    }
    out.resize(written);
    return true;
}

bool WideToUtf8(const wchar_t* text, size_t n, bool strict, std::string& out)
{
    out.resize(n * 4);  // at most four bytes a character
    char* o = &out[0];
    size_t written = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = static_cast<uint32_t>(text[i]);
        if (cp < 0x80) {
            o[written++] = static_cast<char>(cp);
            continue;
        }
        // A 32-bit wchar_t can hold surrogates or values above U+10FFFF. Neither has a UTF-8 form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (strict) {
                out.clear();
                return false;
            }
            cp = kUnicodeReplacement;
        }
        // For example, U+00E9 gives 0xC0 | (0xE9 >> 6) = C3, and then 0x80 | 0x29 = A9 from the
        // shared last step.
        if (cp < 0x800) {
            o[written++] = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            o[written++] = static_cast<char>(0xE0 | (cp >> 12));
            o[written++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            o[written++] = static_cast<char>(0xF0 | (cp >> 18));
            o[written++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            o[written++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        o[written++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    out.resize(written);
    return true;
}

// ---- iconv ----

// Runs cd over the input, appending to out; calls onBad for an input unit that
// cannot be converted (returns false to fail the whole conversion).
template <typename OutChar, typename OnBad>
bool RunIconv(iconv_t cd, const char* input, size_t inBytes, size_t unitSize, std::basic_string<OutChar>& out,
              OnBad onBad)
{
    // The descriptor is cached and reused, so any shift state left by a previous conversion is
    // cleared first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    char* in = const_cast<char*>(input);
    size_t inLeft = inBytes;
    OutChar chunk[512];
    for (;;) {
        char* outPtr = reinterpret_cast<char*>(chunk);
        size_t outLeft = sizeof(chunk);
        // After the input runs out, a call with null input flushes the closing shift sequence,
        // which stateful sets such as ISO-2022-JP need.
        const size_t r = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        // errno is saved before append, because append may change it.
        const int error = errno;
        out.append(chunk, static_cast<size_t>(outPtr - reinterpret_cast<char*>(chunk)) / sizeof(OutChar));
        if (r != static_cast<size_t>(-1)) {
            // The loop ends only when a flush call adds no output, which means nothing is left to
            // emit.
            if (inLeft == 0 && outPtr == reinterpret_cast<char*>(chunk))
                return true;  // input used up and shift state flushed
            continue;
        }
        // E2BIG means the chunk filled up. It has already been appended, so converting simply goes
        // on.
        if (error == E2BIG)
            continue;
        if (error != EILSEQ && error != EINVAL)
            return false;
        // An invalid or truncated sequence, or a character the target lacks.
        if (!onBad(out))
            return false;
        // One input unit is skipped for each bad spot: a byte for narrow input, a wchar_t for wide
        // input. The skip is clamped so that a truncated tail never moves past the end.
        const size_t skip = inLeft < unitSize ? inLeft : unitSize;
        in += skip;
        inLeft -= skip;
    }
}

bool NarrowToWideText(const Charset& cs, const char* text, size_t n, bool strict, std::wstring& out)
{
    if (cs.utf8)
        return Utf8ToWide(text, n, strict, out);
    iconv_t cd = iconvCache.Get(kWideCharset, cs.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Narrow-to-wide substitution is a wide '?'. Under strict mode the first bad unit fails the
    // call.
    return RunIconv(cd, text, n, 1, out, [strict](std::wstring& o) {
        if (strict)
            return false;
        o.push_back(L'?');
        return true;
    });
}

bool WideToNarrowText(const Charset& cs, const wchar_t* text, size_t n, bool strict, std::string& out)
{
    if (cs.utf8)
        return WideToUtf8(text, n, strict, out);
    iconv_t cd = iconvCache.Get(cs.iconvName, kWideCharset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // The substitute in the target's own encoding.
    std::string substitute;
    static const wchar_t kQuestionMark[] = L"?";
    // '?' is run through the same descriptor to get its bytes in the target encoding; for UTF-16LE
    // that is 3F 00. A target that cannot encode '?' fails the conversion outright.
    if (!RunIconv(cd, reinterpret_cast<const char*>(kQuestionMark), sizeof(wchar_t), sizeof(wchar_t), substitute,
                  [](std::string&) { return false; }))
        return false;
    return RunIconv(cd, reinterpret_cast<const char*>(text), n * sizeof(wchar_t), sizeof(wchar_t), out,
                    [&substitute](std::string& o) {
                        o += substitute;
                        return true;
                    });
}

// Counts the source (-1: through its NUL); false for a length the services reject.
template <typename Char>
bool SourceLength(const Char* text, int length, size_t& n)
{
    // A length of -1 counts through the NUL and includes it, so "ab" gives n = 3 and the output
    // then ends in a converted NUL.
    if (!text || length == 0 || length < -1)
        return false;
    if (length > 0) {
        n = static_cast<size_t>(length);
        return true;
    }
    size_t len = 0;
    while (text[len])
        ++len;
    n = len + 1;
    // The count must fit an int, because the result is returned as an int.
    return n <= static_cast<size_t>(INT_MAX);
}

// Hands the converted text to the caller: its count for a query, else a copy when it fits.
template <typename Char>
int Deliver(const std::basic_string<Char>& converted, Char* out, int capacity)
{
    if (converted.size() > static_cast<size_t>(INT_MAX))
        return 0;
    const int count = static_cast<int>(converted.size());
    // A capacity of 0 is a size query: the count is returned and nothing is written.
    if (capacity == 0)
        return count;
    // A buffer that is too small gets 0 and is left untouched.
    if (count > capacity)
        return 0;
    std::char_traits<Char>::copy(out, converted.data(), converted.size());
    return count;
}

}  // namespace

int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* text, int length, wchar_t* out,
                        int capacity)
{
    size_t n;
    // A negative capacity, or a nonzero capacity with no buffer, fails before any conversion.
    if (capacity < 0 || (capacity > 0 && !out) || !SourceLength(text, length, n))
        return 0;
    std::wstring converted;
    if (!NarrowToWideText(Resolve(codePage), text, n, (flags & MB_ERR_INVALID_CHARS) != 0, converted))
        return 0;
    return Deliver(converted, out, capacity);
}

int WideCharToMultiByte(unsigned codePage, unsigned long flags, const wchar_t* text, int length, char* out,
                        int capacity)
{
    size_t n;
    if (capacity < 0 || (capacity > 0 && !out) || !SourceLength(text, length, n))
        return 0;
    std::string converted;
    if (!WideToNarrowText(Resolve(codePage), text, n, (flags & WC_ERR_INVALID_CHARS) != 0, converted))
        return 0;
    return Deliver(converted, out, capacity);
}

bool MultiByteToWideString(unsigned codePage, unsigned long flags, const char* text, size_t length,
                           std::wstring& out)
{
    // The length is taken as given, with no NUL counting. A length of 0 succeeds with an empty
    // out, unlike MultiByteToWideChar.
    out.clear();
    if (!text)
        return false;
    return NarrowToWideText(Resolve(codePage), text, length, (flags & MB_ERR_INVALID_CHARS) != 0, out);
}

bool WideToMultiByteString(unsigned codePage, unsigned long flags, const wchar_t* text, size_t length,
                           std::string& out)
{
    out.clear();
    if (!text)
        return false;
    return WideToNarrowText(Resolve(codePage), text, length, (flags & WC_ERR_INVALID_CHARS) != 0, out);
}

bool IsUtf8CodePage(unsigned codePage) { return Resolve(codePage).utf8; }

bool IsValidUtf8(const char* text, size_t length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        // Runs of ASCII, by far the most of what devices send: 64 bytes a test
        // with SSE2 (always there on x86-64), else 16 bytes a test.
#if defined(__SSE2__)
        while (length - i >= 64) {
            // The four unaligned 16-byte loads are ORed together, so one movemask shows whether
            // any of the 64 bytes has its high bit set.
            const __m128i* block = reinterpret_cast<const __m128i*>(s + i);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                             _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
            // A non-ASCII byte in the block drops to the 16-byte loop, which finds it more
            // closely.
            if (_mm_movemask_epi8(any))
                break;
            i += 64;
        }
#endif
        while (length - i >= 16) {
            uint64_t a, b;
            memcpy(&a, s + i, 8);
            memcpy(&b, s + i + 8, 8);
            // The mask picks the high bit of each of the 16 bytes. Any set bit marks a non-ASCII
            // byte within the block.
            if ((a | b) & 0x8080808080808080ull)
                break;
            i += 16;
        }
        // A tail shorter than 16 bytes, or a non-ASCII byte, is checked one sequence at a time
        // below.
        if (i >= length)
            break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp;
        // Validation stops at the first malformed sequence. Valid ones advance i past all their
        // bytes.
        if (!DecodeUtf8(s, length, i, cp))
            return false;
    }
    return true;
}

// The new value reaches every thread at its next Resolve of CP_ACP or code page 3.
void SetAnsiCodePageForTesting(unsigned codePage) { ansiOverride.store(codePage, std::memory_order_relaxed); }

void SetOemCodePageForTesting(unsigned codePage) { oemOverride.store(codePage, std::memory_order_relaxed); }
