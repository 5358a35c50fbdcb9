// A locale with a decimal comma whose letters include é <-> É (German rules,
// Latin-1 bytes), compiled with localedef into a scratch folder, so tests can
// show that our text and number handling ignores the thread's locale without
// relying on locales the machine happens to have.
#pragma once

#include "tests/platform/ScratchFolder.h"

#include <locale.h>

#include <cstdlib>
#include <string>

namespace kalvortest {

class GeneratedLocale {
public:
    GeneratedLocale()
    {
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 '" + folder_ / "de_latin1" + "' >/dev/null 2>&1";
        // localedef exits with 1 when it only warns; newlocale tells whether it worked.
        if (std::system(command.c_str()) == -1) return;
        ScopedEnv path("LOCPATH", folder_.Path().c_str());
        handle_ = newlocale(LC_ALL_MASK, "de_latin1", static_cast<locale_t>(0));
    }
    ~GeneratedLocale()
    {
        if (handle_) freelocale(handle_);
    }
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    locale_t Handle() const { return handle_; }

private:
    ScratchFolder folder_;
    locale_t handle_ = static_cast<locale_t>(0);
};

// Makes a locale the calling thread's locale for one scope.
class ScopedThreadLocale {
public:
    explicit ScopedThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
    ~ScopedThreadLocale() { uselocale(previous_); }
    ScopedThreadLocale(const ScopedThreadLocale&) = delete;
    ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

private:
    locale_t previous_;
};

}  // namespace kalvortest
