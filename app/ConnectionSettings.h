// The connection fields kept in the settings: their section, keys and the
// values the program holds itself. The per-user settings file falls back to
// the default settings shipped beside the program (res/kalvor.ini), which
// holds every key of this table.
#pragma once

inline constexpr wchar_t kConfigSection[] = L"CONFIG";

struct ConfigSetting {
    const wchar_t* key;
    // Shown when no settings file holds a value. The password has none: the
    // program holds no password of its own, only the shipped file does.
    const wchar_t* programDefault;
};

inline constexpr ConfigSetting kUserSetting{L"User", L"admin"};
inline constexpr ConfigSetting kPasswordSetting{L"Password", L""};
inline constexpr ConfigSetting kAddressSetting{L"IP", L"127.0.0.1"};
// The port keys end in ")", as the settings files have always named them.
inline constexpr ConfigSetting kLongPortSetting{L"LongPort)", L"8080"};
inline constexpr ConfigSetting kShortPortSetting{L"ShortPort)", L"80"};

// Every key of the section, in the shipped file's order.
inline constexpr const ConfigSetting* kConfigSettings[] = {&kUserSetting, &kPasswordSetting, &kAddressSetting,
                                                           &kLongPortSetting, &kShortPortSetting};
