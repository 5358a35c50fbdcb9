// The interface catalogue: built-in entries and request files, listed by module.
#include <iterator>
#include <string>

#include "BuiltInModules.h"
#include "CatalogueRequestFiles.h"
#include "platform/FolderSearch.h"
#include "platform/Log.h"
#include "platform/ModuleFileName.h"
#include "ZQR_KalvorDlg.h"

namespace {

// The folders of request files beside the executable, one sub-folder per module.
const char kShortProtocolFolder[] = "/protocol_short/";
const char kLongProtocolFolder[] = "/protocol_long/";

// The built-in modules in combo order, each with its module id. "Schedule"
// stands before "Smart commands", whose id is the lower one.
struct BuiltInModule {
    const char* name;
    int moduleId;
};
const BuiltInModule kBuiltInModules[] = {
    {"System", kSystemModule},        {"Image", kImageModule},
    {"PTZ", kPtzModule},              {"Alarm", kAlarmModule},
    {"Playback", kPlaybackModule},    {"Network", kNetworkModule},
    {"Security", kSecurityModule},    {"Talkback", kTalkbackModule},
    {"Schedule", kScheduleModule},    {"Smart commands", kSmartCommandsModule},
    {"Maintain", kMaintainModule},
};

}  // namespace

void CZQR_KalvorDlg::AddInterface(int moduleId, CString interfaceName, CString correspondingInterface,
                                  CString xmlBody, int appendChannel, int appendMotion) {
    API_INTERFACE entry;
    entry.moduleId = moduleId;
    entry.appendChannel = appendChannel;
    entry.interfaceName = std::move(interfaceName);
    entry.correspondingInterface = std::move(correspondingInterface);
    entry.xmlBody = std::move(xmlBody);
    entry.appendMotion = appendMotion;
    catalogue.AddTail(entry);
}

void CZQR_KalvorDlg::InitInterfaceList() {
    UpdateData(true);
    view.ListDeleteAllItems(IDC_LIST_INTERFACE);
    catalogue.RemoveAll();

    // A rebuild always starts with Basic, and the mode in force agrees with the combo.
    view.ComboReset(IDC_COMBO_MODULES);
    view.ComboReset(IDC_COMBO_AUTH);
    view.ComboAddString(IDC_COMBO_AUTH, "Basic");
    view.ComboAddString(IDC_COMBO_AUTH, "Digest");
    view.ComboSetCurSel(IDC_COMBO_AUTH, 0);
    basicAuth = 1;

    const CString modulePath = GetModulePath();
    if (connectionMode == kLongConnection) {
        // Long connection: the modules are the folders of request files; the catalogue stays empty.
        FindSubFolders(modulePath + kLongProtocolFolder);
        for (const CString& folder : folderNames)
            view.ComboAddString(IDC_COMBO_MODULES, folder);
        view.ComboSetCurSel(IDC_COMBO_MODULES, 0);
    } else if (connectionMode == kShortConnection) {
        // Short connection: the request files of each folder first, so that they
        // shadow built-in entries of the same name, then the built-in modules and entries.
        const CString shortFolder = modulePath + kShortProtocolFolder;
        FindSubFolders(shortFolder);
        for (const CString& folder : folderNames) {
            const int moduleId = view.ComboAddString(IDC_COMBO_MODULES, folder);
            view.ComboSetItemData(IDC_COMBO_MODULES, moduleId, moduleId);
            const CString folderPath = shortFolder + folder + "/";
            FindXmlFiles(folderPath);
            for (size_t i = 0; i < requestFileNames.size(); ++i) {
                RequestFileName parts = ParseRequestFileName(requestFileNames[i]);
                // The body is read when the entry is used, not on every rebuild.
                AddInterface(moduleId, std::move(parts.interfaceName), std::move(parts.correspondingInterface),
                             CString(), parts.appendChannel, 0);
                std::prev(catalogue.end())->bodyFile = folderPath + requestFilesOnDisk[i];
            }
        }
        for (const BuiltInModule& module : kBuiltInModules) {
            const int index = view.ComboAddString(IDC_COMBO_MODULES, module.name);
            view.ComboSetItemData(IDC_COMBO_MODULES, index, module.moduleId);
        }
        AddBuiltInInterfaces();
        view.ComboSetCurSel(IDC_COMBO_MODULES, 0);
    }

    OnCbnSelchangeComboModules();
    WriteBackKeepingModuleSelection();
}

void CZQR_KalvorDlg::OnCbnSelchangeComboModules() {
    UpdateData(true);
    if (connectionMode == kLongConnection) {
        // With no module folder (none exists) the name is empty and the files
        // of "protocol_long" itself are listed; a click composes from them.
        const CString folder = GetModulePath() + kLongProtocolFolder + moduleName + "/";
        FindXmlFiles(folder);
        view.ListDeleteAllItems(IDC_LIST_INTERFACE);
        listedItems.clear();
        int item = 0;
        for (size_t i = 0; i < requestFileNames.size(); ++i) {
            view.ListInsertItem(IDC_LIST_INTERFACE, item++, requestFileNames[i]);
            listedItems.push_back({requestFileNames[i], folder + requestFilesOnDisk[i]});
        }
    } else if (connectionMode == kShortConnection) {
        const int selection = view.ComboGetCurSel(IDC_COMBO_MODULES);
        const long moduleId = selection >= 0 ? view.ComboGetItemData(IDC_COMBO_MODULES, selection) : -1;
        view.ListDeleteAllItems(IDC_LIST_INTERFACE);
        view.SetText(IDC_STATIC_CURRENT, CString());
        listedItems.clear();
        int item = 0;
        for (const API_INTERFACE& entry : catalogue) {
            if (entry.moduleId == moduleId) {
                view.ListInsertItem(IDC_LIST_INTERFACE, item++, entry.interfaceName);
                listedItems.push_back({entry.interfaceName, entry.interfaceName});
            }
        }
    }
    WriteBackKeepingModuleSelection();
}

// Writing the module name back selects the first item whose text begins with
// it. When an earlier item shares that beginning ("Alarm" before "Alarms"),
// the combo would show a module other than the one listed, and the next read
// of the module name would take the other folder; so the chosen item stays.
void CZQR_KalvorDlg::WriteBackKeepingModuleSelection() {
    const int chosen = view.ComboGetCurSel(IDC_COMBO_MODULES);
    UpdateData(false);
    if (view.ComboGetCurSel(IDC_COMBO_MODULES) != chosen)
        view.ComboSetCurSel(IDC_COMBO_MODULES, chosen);
}

void CZQR_KalvorDlg::FindSubFolders(CString folder) {
    folderNames.clear();
    for (std::string& name : kalvor::ListSubFolders(folder.str()))
        folderNames.emplace_back(std::move(name));
}

void CZQR_KalvorDlg::FindXmlFiles(CString folder) {
    requestFileNames.clear();
    requestFilesOnDisk.clear();
    for (std::string& name : kalvor::ListFilesWithExtension(folder.str(), ".xml")) {
        // A line break in the name would become extra header lines of the
        // request composed from it.
        if (name.find_first_of("\r\n") != std::string::npos) {
            KALVOR_LOG(kalvor::LOG_WARNING, "request file not listed, its name holds a line break: %s%s",
                       folder.GetString(), name.c_str());
            continue;
        }
        requestFilesOnDisk.emplace_back(name);
        name.resize(name.size() - 4);   // less the ".xml", whatever its letter case
        requestFileNames.emplace_back(std::move(name));
    }
}
