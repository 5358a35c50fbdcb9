// The main dialog: owns every piece of the device client's state and receives
// every user action through its message map. It reaches its controls only
// through an IDialogView, so the same logic runs in the window and in tests.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ApiInterface.h"
#include "ConnectionMode.h"
#include "common/Base64Codec.h"
#include "platform/CList.h"
#include "platform/CString.h"
#include "view/DialogView.h"
#include "resource.h"

class CXmlDocument;
class HttpMessageSplitter;
struct MessageBuffer;

class CZQR_KalvorDlg : public kalvor::INotificationSink {
public:
    explicit CZQR_KalvorDlg(kalvor::IDialogView& view);
    ~CZQR_KalvorDlg();
    CZQR_KalvorDlg(const CZQR_KalvorDlg&) = delete;
    CZQR_KalvorDlg& operator=(const CZQR_KalvorDlg&) = delete;

    kalvor::IDialogView& View() { return view; }

    // ---- framing of the dialog's life (dialog core) ----
    bool OnInitDialog();
    void OnDestroy();
    void OnCtlColor(kalvor::CtlColorRequest& request);
    void DoDataExchange(bool saveAndValidate);
    bool UpdateData(bool saveAndValidate = true) { DoDataExchange(saveAndValidate); return true; }

    // The message map: control id + notification -> handler. False when no entry matches.
    bool Dispatch(int controlId, int notification);
    void OnNotify(int controlId, int notification) override { Dispatch(controlId, notification); }

    // ---- connection fields and small handlers ----
    void OnBnClickedButtonChangeuser();
    void OnBnClickedButtonChangeport();
    void OnBnClickedRadioLong();
    void OnBnClickedRadioShort();
    void OnBnClickedButtonSend();
    void OnCbnSelchangeComboAuth();
    void OnEnChangeEditIp();
    void OnEnChangeEditUser();
    void OnEnChangeEditPassword();
    void OnEnChangeEditLongport();
    void OnBnClickedButtonClear();
    void OnBnClickedButtonOk();
    void OnBnClickedButtonReset();

    // ---- interface catalogue ----
    using API_INTERFACE = ::API_INTERFACE;   // one catalogue entry (ApiInterface.h)
    void AddInterface(int moduleId, CString interfaceName, CString correspondingInterface, CString xmlBody,
                      int appendChannel, int appendMotion);
    void InitInterfaceList();
    void OnCbnSelchangeComboModules();
    void FindSubFolders(CString folder);
    void FindXmlFiles(CString folder);
    void AddBuiltInInterfaces();   // the built-in rows, in their order
    void WriteBackKeepingModuleSelection();

    // ---- request composition ----
    void OnNMClickListInterface();
    void OnBnClickedButtonSelectprotocol();
    int MakeRequestFromFile(const CString& hostText, const CString& interfaceName);
    int ReadProtocolFile(char** body, int* bodyLength);
    int BuildHttpRequest(std::string* area, const CString& hostText, int* textLength, const char* interfaceName,
                         const char* body, int bodyLength);

    // ---- authorization headers ----
    int Base64EncodeText(const char* text, std::string& out);
    CString GetBasicAuthHeader(CString user, CString password);
    void GetCnonce(char* out);
    CString GetDigestAuthHeader(CString user);
    void HttpDigest(const std::string& realm, const std::string& nonce, const std::string& qop,
                    const std::string& cnonce, const std::string& nc, const std::string& uri, char* response);

    // ---- short connection ----
    bool httpPost(const std::string& uri, const std::string& body, std::string& answer);
    void ShortConnectSend();
    void SendSetRequest();
    void CopyXmlTree(CXmlDocument* source, CXmlDocument* target);
    CString ToDisplayText(CString text);
    // Address, user name and password: locked unless being changed.
    void EnableAddressFields(bool enable);
    // Every connection field locked, both change buttons back to their captions.
    void LockAddressFields();
    // The Set request and response panes and the Set pane's Send button.
    void EnableSetPanes(bool enable);
    // A post gives up connecting after connectTimeoutSeconds, and is aborted
    // when no byte moves for stallTimeoutSeconds (tests shorten both).
    long connectTimeoutSeconds = 10;
    long stallTimeoutSeconds = 60;

    // ---- long connection and receiver ----
    void OnBnClickedButtonStartconnect();
    void OnBnClickedButtonStopconnect();
    void OnBnClickedButtonSend3();
    void recvProc();
    bool GetAcceptHttp(HttpMessageSplitter& splitter);
    int RecvData(char* buffer, int size);
    // One message the receiver cut from the stream (NUL-terminated, ours to
    // change): an event is shown and its pictures saved, an answer shown and
    // its server address remembered.
    void HandleReceivedMessage(MessageBuffer& message);

    // ---- pushed events and pictures ----
    void HandleEventXml(const char* xml, int length);
    void SaveBase64ToPic(std::string base64, CString type, CString kind, CString id);

    // ---- members, in order of declaration ----
    // (the current-interface label, the interface list, the response pane and
    // the two combos are reached through the view by their IDC_ ids)
    CBase64Codec base64Codec;            // credentials and passwords; no line breaks
    CString host;                        // host part of "http://" + address + ":" + short port
    CString authorizationLine;           // the current Authorization line
    CString baseInterface;               // interface name without suffixes
    CString currentInterface;            // interface path with suffixes; also the Digest uri
    CString setInterface;                // the Set twin of the current Get interface
    CString setUri;                      // path of the Set request
    CList<API_INTERFACE> catalogue{10};
    std::vector<CString> folderNames;
    std::vector<CString> requestFileNames;
    std::vector<CString> requestFilesOnDisk;   // the same files' names as they are on disk
    struct ListedItem {
        CString text;                    // the item's text as listed
        CString target;                  // what it stands for: a request file's path (long
                                         // connection) or an interface name (short), exactly
    };
    std::vector<ListedItem> listedItems;  // the interface list's items, in order
    char* fileBuffer = nullptr;          // last request-file buffer, length + 1 bytes, NUL-terminated
    std::string sendText;                // the text being sent on the long connection
    int longSocket = -1;                 // the long connection's socket; -1 when there is none
    std::string ipText;                  // address handed to composition and the long connection
    std::atomic<int> connected{0};       // 1 while the long connection is established
    std::string requestFilePath;         // the request file being composed
    CString rememberedAddress;           // server address the last answer named; guarded by addressLock
    int chineseText = 1;                 // nonzero selects the Chinese texts
    std::atomic<int> stopped{1};         // 1 while the long connection is stopped
    unsigned char basicAuth = 1;         // 1 Basic, 0 Digest
    CString entryBody;                   // body of the chosen catalogue entry, password replaced
    std::thread receiverThread;          // the receiver; not joinable when there is none
    int connectionMode = kShortConnection;   // radio group IDC_RADIO_LONG/IDC_RADIO_SHORT
    CString moduleName;                  // text of the module combo

    std::mutex addressLock;              // guards rememberedAddress between the two threads

private:
    kalvor::IDialogView& view;
};

// The receiver thread's start routine: runs recvProc on the dialog.
unsigned RecvThreadStart(void* parameter);
// libcurl's write callback: appends the answer's bytes.
size_t CurlWriteCallback(const char* data, size_t size, size_t count, std::string* answer);
// Base64 of pictures and of answers that are not text.
int Base64Decode(const char* text, int length, char* out);
void Base64EncodeToString(const unsigned char* data, int length, std::string& out);
// The running number of saved pictures: the next id is "id" + this (1 at start-up).
extern std::atomic<int> g_picIndex;
