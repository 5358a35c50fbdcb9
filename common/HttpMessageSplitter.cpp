#include "HttpMessageSplitter.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "Log.h"

namespace {

const char kHeaderEnd[] = "\r\n\r\n";
const size_t kHeaderEndSize = 4;
const char kContentLengthName[] = "Content-Length:";
const size_t kContentLengthNameSize = sizeof(kContentLengthName) - 1;
const char kTunnelledType[] = "application/x-rtsp-tunnelled";
const uint32_t kTunnelledLength = 0x0FFFFFFF;

const void* FindBytes(const char* text, size_t size, const char* what, size_t whatSize)
{
    return memmem(text, size, what, whatSize);
}

// Searches text (size bytes, NUL after them) for the header end as NUL-terminated
// text, starting at from. Returns the header length, or 0 and sets blocked when a
// NUL byte stops the search for good.
size_t FindHeaderEnd(const char* text, size_t size, size_t from, bool& blocked)
{
    const size_t textEnd = from + strlen(text + from);  // at the first NUL
    const void* hit = FindBytes(text + from, textEnd - from, kHeaderEnd, kHeaderEndSize);
    if (hit)
        return static_cast<size_t>(static_cast<const char*>(hit) - text) + kHeaderEndSize;
    blocked = textEnd < size;
    return 0;
}

// The announced length as the C library's atoi reads it (blanks, sign, digits),
// but saturated at the int range instead of wrapping into a small number.
int ParseLength(const char* text, size_t size)
{
    size_t i = 0;
    while (i < size && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

// ---- MessageBuffer ----

void MessageBuffer::Append(const void* bytes, int count)
{
    if (!bytes || count <= 0 || count > INT_MAX - length)
        return;
    const size_t needed = static_cast<size_t>(length) + static_cast<size_t>(count) + 1;
    if (needed > capacity) {
        // Reserve room ahead so that a stream arriving in small blocks is not
        // copied again on every append.
        size_t grown = capacity + capacity / 2;
        if (grown < needed)
            grown = needed;
        char* block = new char[grown];
        if (data)
            memcpy(block, data, static_cast<size_t>(length));
        delete[] data;
        data = block;
        capacity = grown;
    }
    memcpy(data + length, bytes, static_cast<size_t>(count));
    length += count;
    data[length] = '\0';
}

void MessageBuffer::Consume(unsigned int count)
{
    if (!data || count > static_cast<unsigned int>(length))
        return;
    const size_t rest = static_cast<size_t>(length) - count;
    if (rest == 0) {
        delete[] data;
        data = nullptr;
        length = 0;
        capacity = 0;
        return;
    }
    // Give back a large block that is now mostly empty.
    const size_t kShrinkAbove = 1u << 20;
    if (capacity > kShrinkAbove && (rest + 1) * 4 < capacity) {
        char* block = new char[rest + 1];
        memcpy(block, data + count, rest);
        delete[] data;
        data = block;
        capacity = rest + 1;
    } else {
        memmove(data, data + count, rest);
    }
    length = static_cast<int>(rest);
    data[length] = '\0';
}

void MessageBuffer::Assign(const char* bytes, int count)
{
    if (!bytes || count < 0)
        count = 0;
    char* block = new char[static_cast<size_t>(count) + 1];
    if (count > 0)
        memcpy(block, bytes, static_cast<size_t>(count));
    block[count] = '\0';
    delete[] data;
    data = block;
    length = count;
    capacity = static_cast<size_t>(count) + 1;
}

int MessageBuffer::HeaderLength(std::string& header) const
{
    if (!data)
        return 0;
    bool blocked = false;
    const size_t size = FindHeaderEnd(data, static_cast<size_t>(length), 0, blocked);
    if (size == 0)
        return 0;
    header.assign(data, size);
    return static_cast<int>(size);
}

char* MessageBuffer::Release()
{
    char* block = data;
    data = nullptr;
    length = 0;
    capacity = 0;
    return block;
}

// ---- HttpMessageSplitter ----

HttpMessageSplitter::HttpMessageSplitter() : contentLength(0), headerScanFrom(0), headerBlockedByNul(false) {}

HttpMessageSplitter::~HttpMessageSplitter()
{
    for (MessageBuffer* message : queue)
        ReleaseMessage(message);
    delete[] pending.Release();
}

void HttpMessageSplitter::Feed(const void* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    pending.Append(bytes, count);
    // Cut as many messages as the bytes allow, then drop the cut bytes at once.
    size_t start = 0;
    while (CutAt(start) && static_cast<size_t>(pending.length) > start) {
    }
    if (start > 0)
        pending.Consume(static_cast<unsigned int>(start));
}

bool HttpMessageSplitter::ExtractOne()
{
    size_t start = 0;
    const bool cut = CutAt(start);
    if (start > 0)
        pending.Consume(static_cast<unsigned int>(start));
    return cut;
}

// One cut of the message that begins at pending.data + start; advances start
// past the bytes queued.
bool HttpMessageSplitter::CutAt(size_t& start)
{
    if (!pending.data || static_cast<size_t>(pending.length) <= start)
        return false;
    const char* message = pending.data + start;
    const size_t available = static_cast<size_t>(pending.length) - start;

    // A NUL byte before the header end keeps the end from ever being found.
    const size_t headerSize =
        headerBlockedByNul ? 0 : FindHeaderEnd(message, available, headerScanFrom, headerBlockedByNul);
    if (headerSize == 0) {
        if (available > kMaxHeaderlessBytes) {
            KALVOR_LOG(kalvor::LOG_WARNING, "dropped %zu received bytes that hold no complete message header",
                       available);
            delete[] pending.Release();
            start = 0;
            ResetHeaderScan();
            return false;
        }
        // The last three bytes may begin a header end that the next bytes complete.
        if (!headerBlockedByNul)
            headerScanFrom = available >= kHeaderEndSize ? available - (kHeaderEndSize - 1) : 0;
        return false;
    }
    headerScanFrom = headerSize - kHeaderEndSize;  // found again at once while the body arrives

    const char* name = static_cast<const char*>(
        FindBytes(message, headerSize, kContentLengthName, kContentLengthNameSize));
    if (!name) {
        // A header without a length is a message by itself.
        QueueMessage(start, headerSize);
        return static_cast<size_t>(pending.length) > start;
    }

    // The value runs up to the CR LF that ends its line (the header end at the latest).
    const char* lineEnd = static_cast<const char*>(
        FindBytes(name, static_cast<size_t>(message + headerSize - name), "\r\n", 2));
    const char* value = name + kContentLengthNameSize;
    const size_t valueSize = lineEnd > value ? static_cast<size_t>(lineEnd - value) : 0;
    contentLength = static_cast<uint32_t>(ParseLength(value, valueSize));
    if (FindBytes(message, headerSize, kTunnelledType, sizeof(kTunnelledType) - 1))
        contentLength = kTunnelledLength;

    const size_t bodyReceived = available - headerSize;
    if (contentLength > kMaxAssembledBody) {
        // Too large (or negative) to assemble: pass on everything held.
        QueueMessage(start, available);
        return true;
    }
    if (contentLength > bodyReceived)
        return false;
    QueueMessage(start, headerSize + contentLength);
    return true;
}

void HttpMessageSplitter::QueueMessage(size_t& start, size_t size)
{
    MessageBuffer* message = new MessageBuffer;
    if (start == 0 && size == static_cast<size_t>(pending.length)) {
        // The message is all that is pending: hand its block over instead of copying.
        message->capacity = pending.capacity;
        message->data = pending.Release();
        message->length = static_cast<int>(size);
    } else {
        message->Assign(pending.data + start, static_cast<int>(size));
        start += size;
    }
    queue.push_back(message);
    ResetHeaderScan();
}

void HttpMessageSplitter::ResetHeaderScan()
{
    headerScanFrom = 0;
    headerBlockedByNul = false;
}

bool HttpMessageSplitter::IsIdle() const { return contentLength > kMaxAssembledBody || pending.length <= 0; }

bool HttpMessageSplitter::HasMessages() const { return !queue.empty(); }

MessageBuffer* HttpMessageSplitter::PopMessage()
{
    if (queue.empty())
        return nullptr;
    MessageBuffer* message = queue.front();
    queue.pop_front();
    return message;
}

void HttpMessageSplitter::ReleaseMessage(MessageBuffer*& message)
{
    if (!message)
        return;
    delete[] message->data;
    message->data = nullptr;
    delete message;
    message = nullptr;
}
