// The shipped default settings hold the keys the dialog reads and saves, and
// give the program's own values where the program holds one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "app/ConnectionSettings.h"
#include "common/IniFile.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The keys of the section as the shipped file writes them, in its order.
std::vector<std::string> ShippedKeys(const std::string& section)
{
    std::ifstream in(kalvor_test::DefaultSettingsFile());
    std::vector<std::string> keys;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            inSection = line == "[" + section + "]";
            continue;
        }
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos) keys.push_back(line.substr(0, equals));
    }
    return keys;
}

TEST(ConnectionSettings, TheShippedFileHoldsEveryKeyOfTheTableAndNoOther)
{
    std::vector<std::string> tableKeys;
    for (const ConfigSetting* setting : kConfigSettings) tableKeys.push_back(Narrow(setting->key));
    EXPECT_EQ(ShippedKeys(Narrow(kConfigSection)), tableKeys);
}

TEST(ConnectionSettings, TheShippedValuesAreTheProgramsOwnExceptThePassword)
{
    const CIniFile& shipped = GetModuleIniFile();
    for (const ConfigSetting* setting : kConfigSettings) {
        const std::wstring value = shipped.GetString(setting->key, L"<missing>", kConfigSection);
        if (*setting->programDefault != L'\0')
            EXPECT_EQ(Narrow(value), Narrow(setting->programDefault)) << Narrow(setting->key);
        else   // only the shipped file gives a value
            EXPECT_TRUE(!value.empty() && value != L"<missing>") << Narrow(setting->key);
    }
}

}  // namespace
