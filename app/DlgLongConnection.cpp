// The long connection: one kept-open TCP connection to the device's long
// port, and the receiver thread that cuts the incoming stream into HTTP
// messages and shows answers and pushed events.
//
// The two threads never wait for each other at the same time: the receiver
// hands texts to the view with PostText, which never waits for the
// user-interface thread, and the user-interface thread waits for the receiver
// only after shutting the socket down, which wakes any receive in progress.
// The socket is only written by the user-interface thread, and only while no
// receiver runs, so the receiver reads it without a lock; it is released
// after the receiver has been waited for, so its number cannot be handed to
// another socket while the receiver still uses it.
#include "ZQR_KalvorDlg.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "common/CodePageConversions.h"
#include "common/DecimalText.h"
#include "DisplayText.h"
#include "common/HttpMessageSplitter.h"
#include "platform/Log.h"
#include "platform/Socket.h"

using kalvor::LOG_ERROR;
using kalvor::LOG_TRACE;
using kalvor::LOG_WARNING;

namespace {

// One receive takes at most this many bytes.
constexpr int kReceiveBlockSize = 0x100000;
// A connect that has not completed by then has failed.
constexpr int kConnectTimeoutMs = 10000;
// A send waits at most this long for room in a full send buffer.
constexpr int kSendTimeoutMs = 10000;
// How long the receiver waits for bytes before it looks at the connection's
// flag again; data ends the wait at once, and so does shutting the socket down.
constexpr int kReadableWaitMs = 100;
// What the response pane shows when the receiver had to give the connection up.
const char kNoMemoryToReceiveText[] = "[connection given up: not enough memory to receive a message]";

CString Message(int chinese, const char* english, const char* chineseUtf8)
{
    return chinese ? Utf8ToAnsi(chineseUtf8) : CString(english);
}

// The port as the C library's atoi reads it, cut to 16 bits. A digit run too
// long for any number is clamped rather than overflowing.
unsigned short LongPortNumber(const char* text)
{
    const long long value = DecimalTextValue(text, std::strlen(text), LLONG_MAX);
    return static_cast<unsigned short>(static_cast<unsigned long long>(value) & 0xFFFFu);
}

// The text between "CDATA[" and "]]>" after the first "serverAddress"; false
// when any of the three is missing.
bool FindServerAddress(const char* text, CString& address)
{
    const char* name = std::strstr(text, "serverAddress");
    if (!name) return false;
    const char* cdata = std::strstr(name, "CDATA[");
    if (!cdata) return false;
    const char* value = cdata + 6;
    const char* end = std::strstr(value, "]]>");
    if (!end) return false;
    address = CString(value, static_cast<int>(end - value));
    return true;
}

}  // namespace

void CZQR_KalvorDlg::OnBnClickedButtonStartconnect()
{
    CString user = view.GetText(IDC_EDIT_USER);
    CString password = view.GetText(IDC_EDIT_PASSWORD);
    unsigned short port = LongPortNumber(view.GetText(IDC_EDIT_LONGPORT).GetString());

    // The connection itself carries no credentials; the request texts do.
    if (user.IsEmpty()) {
        view.MessageBox(Message(chineseText, "Please input username", "请输入用户名"));
        view.SetFocus(IDC_EDIT_USER);
        return;
    }
    if (password.IsEmpty()) {
        view.MessageBox(Message(chineseText, "Please input password", "请输入密码"));
        view.SetFocus(IDC_EDIT_PASSWORD);
        return;
    }
    ipText = view.GetText(IDC_EDIT_IP).str();
    if (CString(ipText).CompareNoCase("0.0.0.0") == 0) {
        view.MessageBox(Message(chineseText, "Please input device's IP", "请输入设备IP"));
        view.SetFocus(IDC_EDIT_IP);
        return;
    }

    // An earlier connection still held (its receiver may have ended by itself)
    // is released first: its socket would otherwise stay open, and its
    // receiver could still be reading it.
    if (longSocket >= 0 || receiverThread.joinable()) {
        kalvor::SocketShutdown(longSocket);
        if (receiverThread.joinable()) {
            KALVOR_LOG(LOG_WARNING, "wait recv exit");
            receiverThread.join();
        }
        kalvor::SocketClose(longSocket);
        longSocket = kalvor::kInvalidSocket;
    }

    int fd = kalvor::SocketCreateTcp();
    if (fd < 0) {
        KALVOR_LOG(LOG_ERROR, "socket failed %d", kalvor::SocketLastError());
        return;
    }
    if (!kalvor::SocketConnect(fd, ipText.c_str(), port, kConnectTimeoutMs)) {
        KALVOR_LOG(LOG_ERROR, "connect failed %d, ip: %s", kalvor::SocketLastError(), ipText.c_str());
        kalvor::SocketClose(fd);
        view.MessageBox(Message(chineseText, "Connect fail, Please Check the IP/Username/Password/LongPort !",
                                "连接失败, 请检查IP地址，长连接端口，用户名，密码是否正确"));
        return;
    }
    kalvor::SocketSetNonBlocking(fd, true);
    longSocket = fd;

    connected = 1;
    stopped = 0;
    try {
        receiverThread = std::thread(RecvThreadStart, this);
    } catch (const std::system_error& error) {
        // Without a receiver nothing would ever be read: the connection is not kept.
        KALVOR_LOG(LOG_ERROR, "receiver thread failed: %s", error.what());
        connected = 0;
        stopped = 1;
        kalvor::SocketClose(longSocket);
        longSocket = kalvor::kInvalidSocket;
    }
}

void CZQR_KalvorDlg::OnBnClickedButtonStopconnect()
{
    connected = 0;
    stopped = 1;
    if (longSocket >= 0) {
        KALVOR_LOG(LOG_TRACE, "close socket");
        kalvor::SocketShutdown(longSocket);
    }
    if (receiverThread.joinable()) {
        KALVOR_LOG(LOG_TRACE, "close recv");
        receiverThread.join();
    }
    if (longSocket >= 0) {
        kalvor::SocketClose(longSocket);
        longSocket = kalvor::kInvalidSocket;
    }
}

void CZQR_KalvorDlg::OnBnClickedButtonSend3()
{
    if (stopped || !connected) {
        OnBnClickedButtonStopconnect();
        OnBnClickedButtonStartconnect();
        if (!connected) return;   // the open has said why
    }

    view.SetText(IDC_EDIT_RESPONSE, "");
    UpdateData(true);

    CString text = view.GetText(IDC_EDIT_REQUEST);
    if (text.IsEmpty()) return;

    // Sent as the pane holds it, without conversion, up to its first NUL.
    sendText = text.GetString();
    size_t sent = kalvor::SocketSendAll(longSocket, sendText.data(), sendText.size(), kSendTimeoutMs);
    if (sent < sendText.size()) {
        KALVOR_LOG(LOG_ERROR, "send failed %d", kalvor::SocketLastError());
        view.MessageBox(Message(chineseText, "Send fail", "发送失败"));
        return;
    }
    KALVOR_LOG(LOG_TRACE, "send ok ret:%d", static_cast<int>(sent));
}

int CZQR_KalvorDlg::RecvData(char* buffer, int size)
{
    return kalvor::SocketReceive(longSocket, buffer, size);
}

bool CZQR_KalvorDlg::GetAcceptHttp(HttpMessageSplitter& splitter)
{
    KALVOR_LOG(LOG_TRACE, "GetAcceptHttp in");

    for (;;) {
        // Received straight into the splitter's pending bytes: no copy of our own.
        char* space = nullptr;
        const int room = splitter.ReceiveSpace(space, kReceiveBlockSize);
        int n = RecvData(space, room);
        if (n > 0) {
            KALVOR_LOG(LOG_TRACE, "GetAcceptHttp get");
            splitter.CommitReceived(n);
            // A complete message is handed on at once, even while the bytes
            // of the next one are still arriving.
            if (splitter.IsIdle() || splitter.HasMessages()) {
                KALVOR_LOG(LOG_TRACE, "GetAcceptHttp end ok");
                return true;
            }
            continue;
        }
        if (n == 0) return false;   // the device closed the connection
        if (n == kalvor::kSocketError) {
            KALVOR_LOG(LOG_ERROR, "recv failed %d", kalvor::SocketLastError());
            return false;
        }
        // Nothing yet. A connection given up meanwhile is not waited on further.
        if (!connected) return false;
        if (kalvor::SocketWaitReadable(longSocket, kReadableWaitMs) < 0) {
            KALVOR_LOG(LOG_ERROR, "recv failed %d", kalvor::SocketLastError());
            return false;
        }
    }
}

unsigned RecvThreadStart(void* parameter)
{
    if (parameter) static_cast<CZQR_KalvorDlg*>(parameter)->recvProc();
    return 0;
}

void CZQR_KalvorDlg::HandleReceivedMessage(MessageBuffer& message)
{
    // The message's own bytes are the text (up to its first NUL) and
    // the event XML is handed on in place, without copies.
    char* text = message.data ? message.data : const_cast<char*>("");
    size_t textLength = std::strlen(text);
    if (textLength >= 4 && std::memcmp(text, "POST", 4) == 0) {
        KALVOR_LOG(LOG_TRACE, "recv data:\n%s", text);
        // The length the event's header announced, as the splitter read it.
        const long long announced = message.announcedLength;
        view.PostText(IDC_EDIT_RESPONSE, PaneTextOrMemoryNote(text, textLength, true));
        if (char* xml = std::strstr(text, "<?xml")) {
            // The announced length counts from "<?xml"; it is cut to
            // the bytes the message holds from there.
            long long available = message.length - (xml - text);
            long long length = announced < 0 ? 0 : (announced > available ? available : announced);
            xml[length] = '\0';   // the message is ours; its NUL follows the last byte
            try {
                HandleEventXml(xml, static_cast<int>(length));
            } catch (const std::bad_alloc&) {
                // One event too large for the memory left is dropped, not the program.
                KALVOR_LOG(LOG_ERROR, "not enough memory for an event of %lld bytes", length);
            }
        }
    } else if (textLength >= 4 && std::memcmp(text, "HTTP", 4) == 0) {
        KALVOR_LOG(LOG_TRACE, "recv data:\n%s", text);
        // Remembered before the answer shows, so that whoever sees the
        // answer composes the next request with its address.
        CString address;
        if (FindServerAddress(text, address)) {
            std::lock_guard<std::mutex> lock(addressLock);
            rememberedAddress = std::move(address);
        }
        view.PostText(IDC_EDIT_RESPONSE, PaneTextOrMemoryNote(text, textLength, false));
    } else {
        KALVOR_LOG(LOG_WARNING, "invalid message head: %s",
                   CString(text, static_cast<int>(textLength < 4 ? textLength : 4)).GetString());
    }
}

void CZQR_KalvorDlg::recvProc()
{
    KALVOR_LOG(LOG_TRACE, "start recv");
    HttpMessageSplitter splitter;

    while (connected) {
        bool ok = false;
        try {
            ok = GetAcceptHttp(splitter);
        } catch (const std::bad_alloc&) {
            // The bytes that arrive cannot be held: the connection is given
            // up as after a receive error, not the program.
            KALVOR_LOG(LOG_ERROR, "not enough memory to receive a message; the connection is given up");
            view.PostText(IDC_EDIT_RESPONSE, kNoMemoryToReceiveText);
            break;
        }
        if (!ok && !splitter.HasMessages()) break;

        // Every queued message is handled now; after a close by the
        // user-interface thread only the one in hand is.
        while (MessageBuffer* message = splitter.PopMessage()) {
            try {
                HandleReceivedMessage(*message);
            } catch (const std::bad_alloc&) {
                // Whichever step found no memory, it costs this message, not the program.
                KALVOR_LOG(LOG_ERROR, "not enough memory to handle a message of %d bytes", message->length);
            }
            HttpMessageSplitter::ReleaseMessage(message);
            if (!connected) break;
        }
        if (!ok) break;
    }

    connected = 0;
    stopped = 1;
    KALVOR_LOG(LOG_TRACE, "exit recv");
}
