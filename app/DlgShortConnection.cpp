// The short connection: one libcurl POST per request, the answer shown in the
// response pane, and for a Get interface with a Set twin the Set request
// prepared from the answer (SetRequestBuilder.cpp).
#include "ZQR_KalvorDlg.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <string>

#include <curl/curl.h>

#include "common/CodePageConversions.h"
#include "common/DecimalText.h"
#include "DeviceCredential.h"
#include "DisplayText.h"
#include "platform/Log.h"
#include "SetRequestBuilder.h"
#include "xml/XmlDocument.h"

namespace {

const char kSelectInterfaceMessage[] = "Please select the interface!";
const char kCheckUrlMessage[] = "Send fail, Please Check the URL!";
const char kSendFailedMessage[] = "Send fail, Please Check the IP/Username/Password/ShortPort!";
const char kInvalidSetRequestMessage[] = "Invalid request parameters!";
const char kContentType[] = "Content-type:text/plain; charset=UTF-8";

// The port as the C library's atoi reads it, clamped to the int range
// instead of overflowing on an absurdly long digit run.
long PortNumber(const std::string& text)
{
    return static_cast<long>(DecimalTextValue(text.data(), text.size(), INT_MAX));
}

// libcurl's process-wide set-up is not thread-safe: done once, before the first handle.
void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The response pane's text for an answer: the answer as text up to its first
// NUL or, when that gives no text (a picture), all of it as one line of
// Base64; of a very large answer its first part (see Utf8ToPaneText).
CString AnswerPaneText(const std::string& answer)
{
    CString shown = PaneTextOrMemoryNote(answer.c_str(), answer.size(), true);
    if (!shown.IsEmpty()) return shown;
    try {
        const size_t head = std::min(answer.size(), kPaneTextLimit / 4 * 3);
        Base64EncodeToString(reinterpret_cast<const unsigned char*>(answer.data()), static_cast<int>(head),
                             shown.str());
        if (head < answer.size()) shown.str() += LeftOutLine(answer.size() - head);
        return shown;
    } catch (const std::bad_alloc&) {
        KALVOR_LOG(kalvor::LOG_ERROR, "not enough memory to show an answer of %zu bytes", answer.size());
        return NotEnoughMemoryText(answer.size());
    }
}

// The Set request is made from the whole answer on the user-interface thread,
// at about 50 ms a MiB; from a longer answer than this it is not made.
constexpr size_t kSetSourceLimit = 8 * kPaneTextLimit;

// The Set request pane can be edited, so it takes a Set request whole or not
// at all. Without one it says why, and its Send is refused.
CString NoSetRequestText(const char* what, size_t bytes)
{
    KALVOR_LOG(kalvor::LOG_WARNING, "no Set request: %s of %zu bytes is too long", what, bytes);
    return CString(std::string("[no Set request: ") + what + " of " + std::to_string(bytes) + " bytes is too long]");
}

// A Set request too long for the window to lay out in time is not shown.
CString SetRequestPaneText(std::string request)
{
    if (request.size() <= kPaneTextLimit) return CString(std::move(request));
    return NoSetRequestText("the Set request", request.size());
}

}  // namespace

size_t CurlWriteCallback(const char* data, size_t size, size_t count, std::string* answer)
{
    if (data && answer) {
        try {
            answer->append(data, size * count);
        } catch (const std::bad_alloc&) {
            // An answer too large for the memory left ends its transfer (libcurl
            // reports a write error), not the program.
            KALVOR_LOG(kalvor::LOG_ERROR, "not enough memory for an answer of more than %zu bytes", answer->size());
            return 0;
        }
    }
    return size * count;
}

bool CZQR_KalvorDlg::httpPost(const std::string& uri, const std::string& body, std::string& answer)
{
    answer.clear();
    const std::string user = view.GetText(IDC_EDIT_USER).str();
    std::string password = view.GetText(IDC_EDIT_PASSWORD).str();
    const std::string address = view.GetText(IDC_EDIT_IP).str();
    const std::string port = view.GetText(IDC_EDIT_SHORTPORT).str();

    // In Digest mode the device's stored credential stands for the password.
    if (basicAuth == 0) password = DeviceCredential(password);
    const std::string credentials = user + ":" + password;
    const std::string url = "http://" + address + ":" + std::to_string(PortNumber(port)) + "/" + uri;

    EnsureCurlInitialised();
    CURL* curl = curl_easy_init();
    if (!curl) {
        KALVOR_LOG(kalvor::LOG_ERROR, "request failed  %d, url: %s", static_cast<int>(CURLE_FAILED_INIT),
                   url.c_str());
        return false;
    }
    curl_slist* headers = curl_slist_append(nullptr, kContentType);

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // The user-interface thread waits for the post, so it must end: give up
    // connecting after a while, and abort a transfer that has stopped moving
    // (a rate limit rather than a total time, so that a long upload still works).
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeoutSeconds);
    // The receiver thread may run beside us: timeouts must not use signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK)
        KALVOR_LOG(kalvor::LOG_ERROR, "request failed  %d, url: %s", static_cast<int>(result), url.c_str());
    else
        KALVOR_LOG(kalvor::LOG_TRACE, "request succeed, url: %s, response:\n%s", url.c_str(), answer.c_str());

    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

CString CZQR_KalvorDlg::ToDisplayText(CString text)
{
    return Utf8ToDisplayText(text.GetString(), static_cast<size_t>(text.GetLength()));
}

void CZQR_KalvorDlg::ShortConnectSend()
{
    const CString user = view.GetText(IDC_EDIT_USER);
    const CString password = view.GetText(IDC_EDIT_PASSWORD);
    authorizationLine = basicAuth == 1 ? GetBasicAuthHeader(user, password) : GetDigestAuthHeader(user);

    LockAddressFields();
    OnBnClickedButtonStopconnect();
    view.SetText(IDC_EDIT_SET_REQUEST, CString());
    view.SetText(IDC_EDIT_SET_RESPONSE, CString());
    view.SetText(IDC_EDIT_RESPONSE, CString());

    CString body = AnsiToUtf8(entryBody);
    if (currentInterface.IsEmpty()) {
        view.MessageBox(kSelectInterfaceMessage);
        return;
    }

    const CString text = view.GetText(IDC_EDIT_REQUEST);
    const int versionAt = text.Find("HTTP/1.");
    const int postAt = text.Find("POST");
    if (versionAt < 0 || postAt < 0) {
        view.MessageBox(kCheckUrlMessage);
        return;
    }
    // Between "POST /" and the blank before "HTTP/1.".
    const int pathStart = postAt + 6;
    const int pathEnd = versionAt - 1;
    currentInterface = pathEnd > pathStart ? text.Mid(pathStart, pathEnd - pathStart) : CString();

    const int blankLine = text.Find("\r\n\r\n");
    if (blankLine >= 0) body = AnsiToUtf8(text.Mid(blankLine + 4));

    std::string answer;
    if (!httpPost(currentInterface.str(), body.str(), answer)) {
        view.MessageBox(kSendFailedMessage);
        return;
    }

    view.SetText(IDC_EDIT_RESPONSE, AnswerPaneText(answer));

    // The first catalogue entry whose name begins the path decides the Set twin.
    for (const API_INTERFACE& entry : catalogue) {
        if (currentInterface.str().compare(0, entry.interfaceName.str().size(), entry.interfaceName.str()) == 0) {
            setUri = entry.correspondingInterface;
            break;
        }
    }
    if (setUri.IsEmpty()) return;

    EnableSetPanes(true);
    setUri = currentInterface;
    setUri.Replace(baseInterface, setInterface);
    if (answer.size() > kSetSourceLimit) {
        view.SetText(IDC_EDIT_SET_REQUEST, NoSetRequestText("the answer", answer.size()));
        return;
    }

    // The Set body: the answer's elements and data under a fresh declaration,
    // made from the whole answer as the pane would show it without a limit.
    // An answer too large for the memory left gets no Set request.
    try {
        CString shown = ToDisplayText(CString(answer.c_str()));
        if (shown.IsEmpty())
            Base64EncodeToString(reinterpret_cast<const unsigned char*>(answer.data()),
                                 static_cast<int>(answer.size()), shown.str());
        CXmlDocument source(shown.GetString(), shown.GetLength());
        if (source.ParseRanOutOfMemory())
            KALVOR_LOG(kalvor::LOG_ERROR, "not enough memory to parse the answer of %s", currentInterface.GetString());
        CXmlDocument target(kSetBodyDeclaration, -1);
        CopyXmlTree(&source, &target);
        view.SetText(IDC_EDIT_SET_REQUEST, SetRequestPaneText(BuildSetRequestText(
                                               setUri.str(), authorizationLine.str(), host.str(),
                                               target.GetDocumentText())));
    } catch (const std::bad_alloc&) {
        KALVOR_LOG(kalvor::LOG_ERROR, "not enough memory for the Set request of %s", currentInterface.GetString());
    }
}

void CZQR_KalvorDlg::SendSetRequest()
{
    if (setUri.IsEmpty()) {
        view.MessageBox(kSelectInterfaceMessage);
        return;
    }
    view.SetText(IDC_EDIT_SET_RESPONSE, CString());

    const CString text = view.GetText(IDC_EDIT_SET_REQUEST);
    const int declarationAt = text.Find("<?xml");
    if (declarationAt < 0) {
        view.MessageBox(kInvalidSetRequestMessage);
        return;
    }
    const CString body = AnsiToUtf8(text.Mid(declarationAt));

    std::string answer;
    if (!httpPost(setUri.str(), body.str(), answer)) {
        view.MessageBox(kSendFailedMessage);
        return;
    }
    view.SetText(IDC_EDIT_SET_RESPONSE, PaneTextOrMemoryNote(answer.data(), answer.size(), false));

    // Read the Get interface again so that the response pane shows the new state.
    std::string fresh;
    if (httpPost(currentInterface.str(), entryBody.str(), fresh))
        view.SetText(IDC_EDIT_RESPONSE, PaneTextOrMemoryNote(fresh.data(), fresh.size(), true));
}
