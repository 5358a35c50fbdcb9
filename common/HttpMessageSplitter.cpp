#include "HttpMessageSplitter.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "DecimalText.h"
#include "platform/Log.h"

namespace {

const char kHeaderEnd[] = "\r\n\r\n";
const size_t kHeaderEndSize = 4;
const char kContentLengthName[] = "Content-Length:";
const size_t kContentLengthNameSize = sizeof(kContentLengthName) - 1;
const char kTunnelledType[] = "application/x-rtsp-tunnelled";

const void* FindBytes(const char* text, size_t size, const char* what, size_t whatSize)
{
    return memmem(text, size, what, whatSize);
}

// Searches text (size bytes, NUL after them) for the header end as NUL-terminated
// text, starting at from. Returns the header length, or 0 and sets blocked when a
// NUL byte stops the search for good. Only the bytes from `from` on are looked
// at, so a caller that advances `from` searches each byte about once.
size_t FindHeaderEnd(const char* text, size_t size, size_t from, bool& blocked)
{
    if (from >= size)
        return 0;
    const void* nul = memchr(text + from, '\0', size - from);
    const size_t textEnd = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
    const void* hit = FindBytes(text + from, textEnd - from, kHeaderEnd, kHeaderEndSize);
    if (hit)
        return static_cast<size_t>(static_cast<const char*>(hit) - text) + kHeaderEndSize;
    blocked = textEnd < size;
    return 0;
}

// Where a message can begin again after a body whose length is unknown: the
// first request of the device ("POST ") or answer ("HTTP/") at or after from.
const char* const kMessageHeads[] = {"POST ", "HTTP/"};
const size_t kMessageHeadSize = 5;

const char* FindMessageHead(const char* text, size_t size, size_t from)
{
    const char* best = nullptr;
    for (const char* head : kMessageHeads) {
        const size_t end = best ? static_cast<size_t>(best - text) + kMessageHeadSize - 1 : size;
        if (end <= from)
            continue;
        const void* hit = FindBytes(text + from, end - from, head, kMessageHeadSize);
        if (hit)
            best = static_cast<const char*>(hit);
    }
    return best;
}

// The announced length as the C library's atoi reads it (blanks, sign, digits),
// but saturated at the int range instead of wrapping into a small number.
int ParseLength(const char* text, size_t size)
{
    const long long value = DecimalTextValue(text, size, static_cast<long long>(INT_MAX) + 1);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

// ---- MessageBuffer ----

void MessageBuffer::Append(const void* bytes, int count)
{
    if (!bytes)
        return;
    char* room = PrepareAppend(count);
    if (!room)
        return;
    memcpy(room, bytes, static_cast<size_t>(count));
    CommitAppend(count);
}

char* MessageBuffer::PrepareAppend(int count)
{
    if (count <= 0 || count > INT_MAX - length)
        return nullptr;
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
        block[length] = '\0';
        delete[] data;
        data = block;
        capacity = grown;
    }
    return data + length;
}

void MessageBuffer::CommitAppend(int count)
{
    if (!data)
        return;
    if (count > 0 && static_cast<size_t>(count) <= Room())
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

void MessageBuffer::Reserve(size_t size)
{
    if (size <= capacity)
        return;
    char* block = new char[size];
    if (data)
        memcpy(block, data, static_cast<size_t>(length) + 1);
    else
        block[0] = '\0';
    delete[] data;
    data = block;
    capacity = size;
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

HttpMessageSplitter::HttpMessageSplitter()
    : passThrough(false),
      headerScanFrom(0),
      headerBlockedByNul(false),
      knownMessageSize(0),
      knownAnnouncedLength(0),
      seekingHead(false),
      droppedBeforeHead(0),
      skipRemaining(0)
{
}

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
    const char* in = static_cast<const char*>(bytes);
    if (skipRemaining > 0) {
        // The rest of a body too large to assemble goes nowhere.
        const uint64_t skipped = skipRemaining < static_cast<uint64_t>(count) ? skipRemaining : count;
        skipRemaining -= skipped;
        in += skipped;
        count -= static_cast<int>(skipped);
        if (count == 0)
            return;
    }
    pending.Append(in, count);
    CutPending();
}

int HttpMessageSplitter::ReceiveSpace(char*& space, int wanted)
{
    space = nullptr;
    if (wanted <= 0)
        return 0;
    size_t room = static_cast<size_t>(wanted);
    if (knownMessageSize > static_cast<size_t>(pending.length))
        room = std::min(room, knownMessageSize - static_cast<size_t>(pending.length));
    else if (skipRemaining > 0)
        room = static_cast<size_t>(std::min<uint64_t>(room, skipRemaining));
    // Between messages the block starts small: most receives then bring one
    // header or a few small messages, and a known message gets its own room.
    const size_t kSmallestRoom = 64 * 1024;
    const size_t least = std::min(room, kSmallestRoom);
    if (pending.Room() < least && !pending.PrepareAppend(static_cast<int>(least)))
        return 0;
    room = std::min(room, pending.Room());
    space = pending.data + pending.length;
    return static_cast<int>(room);
}

void HttpMessageSplitter::CommitReceived(int count)
{
    if (count <= 0 || static_cast<size_t>(count) > pending.Room()) {
        pending.CommitAppend(0);   // whatever was written there is not taken
        return;
    }
    if (skipRemaining > 0) {
        // The rest of a body too large to assemble goes nowhere.
        char* received = pending.data + pending.length;
        const uint64_t skipped = skipRemaining < static_cast<uint64_t>(count) ? skipRemaining : count;
        skipRemaining -= skipped;
        count -= static_cast<int>(skipped);
        if (count > 0)
            memmove(received, received + skipped, static_cast<size_t>(count));
    }
    pending.CommitAppend(count);
    if (count > 0)
        CutPending();
}

// Cuts as many messages as the pending bytes allow, then drops the cut bytes at once.
void HttpMessageSplitter::CutPending()
{
    size_t start = 0;
    while (CutAt(start) && static_cast<size_t>(pending.length) > start) {
    }
    if (start > 0)
        pending.Consume(static_cast<unsigned int>(start));
    // A body whose length is known gets its room at once instead of growing
    // (and being copied) step by step.
    if (knownMessageSize > 0 && knownMessageSize >= pending.capacity)
        pending.Reserve(knownMessageSize + 1);
}

bool HttpMessageSplitter::ExtractOne()
{
    size_t start = 0;
    const bool cut = CutAt(start);
    if (start > 0)
        pending.Consume(static_cast<unsigned int>(start));
    return cut;
}

// Drops the bytes before the next message head; false while none is there.
// The log gets one line per gap, when the head is found.
bool HttpMessageSplitter::Resynchronise(size_t& start)
{
    const char* message = pending.data + start;
    const size_t available = static_cast<size_t>(pending.length) - start;
    const char* head = FindMessageHead(message, available, 0);
    if (!head) {
        // The last bytes may begin a head that the next bytes complete.
        const size_t keep = kMessageHeadSize - 1;
        if (available > keep) {
            droppedBeforeHead += available - keep;
            start += available - keep;
        }
        return false;
    }
    droppedBeforeHead += static_cast<size_t>(head - message);
    if (droppedBeforeHead > 0)
        KALVOR_LOG(kalvor::LOG_WARNING, "dropped %zu received bytes before the next message head",
                   droppedBeforeHead);
    start += static_cast<size_t>(head - message);
    seekingHead = false;
    droppedBeforeHead = 0;
    return true;
}

// One cut of the message that begins at pending.data + start; advances start
// past the bytes queued (or dropped).
bool HttpMessageSplitter::CutAt(size_t& start)
{
    if (!pending.data || static_cast<size_t>(pending.length) <= start)
        return false;
    if (seekingHead && !Resynchronise(start))
        return false;
    const char* message = pending.data + start;
    const size_t available = static_cast<size_t>(pending.length) - start;

    if (knownMessageSize > 0) {
        // The header was parsed before: only the body's arrival is counted.
        if (available < knownMessageSize)
            return false;
        QueueMessage(start, knownMessageSize, knownAnnouncedLength);
        return true;
    }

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

    const char* name = static_cast<const char*>(
        FindBytes(message, headerSize, kContentLengthName, kContentLengthNameSize));
    if (!name) {
        // A header without a length is a message by itself.
        QueueMessage(start, headerSize, 0);
        return static_cast<size_t>(pending.length) > start;
    }

    // The value runs up to the CR LF that ends its line (the header end at the latest).
    const char* lineEnd = static_cast<const char*>(
        FindBytes(name, static_cast<size_t>(message + headerSize - name), "\r\n", 2));
    const char* value = name + kContentLengthNameSize;
    const size_t valueSize = lineEnd > value ? static_cast<size_t>(lineEnd - value) : 0;
    const int announced = ParseLength(value, valueSize);
    passThrough = FindBytes(message, headerSize, kTunnelledType, sizeof(kTunnelledType) - 1) != nullptr;

    if (passThrough) {
        // A tunnelled stream has no message bounds of its own: pass on everything held.
        QueueMessage(start, available, announced);
        return true;
    }
    if (announced < 0) {
        // No body can be told apart: the header is the message, and the
        // stream goes on at the next message head.
        KALVOR_LOG(kalvor::LOG_WARNING, "negative Content-Length %d: body taken as empty", announced);
        QueueMessage(start, headerSize, announced);
        seekingHead = true;
        return static_cast<size_t>(pending.length) > start;
    }
    const size_t body = static_cast<size_t>(announced);
    if (body > kMaxAssembledBody) {
        KALVOR_LOG(kalvor::LOG_WARNING, "skipped a message with a body of %zu bytes (more than %u)", body,
                   static_cast<unsigned>(kMaxAssembledBody));
        const size_t held = available - headerSize < body ? available - headerSize : body;
        skipRemaining = body - held;
        start += headerSize + held;
        ResetHeaderScan();
        return static_cast<size_t>(pending.length) > start;
    }
    if (headerSize + body > available) {
        knownMessageSize = headerSize + body;
        knownAnnouncedLength = announced;
        return false;
    }
    QueueMessage(start, headerSize + body, announced);
    return true;
}

void HttpMessageSplitter::QueueMessage(size_t& start, size_t size, int announced)
{
    MessageBuffer* message = new MessageBuffer;
    message->announcedLength = announced;
    const size_t total = static_cast<size_t>(pending.length);
    if (start == 0 && size * 2 >= total) {
        // The message is most of what is pending: hand its block over and copy
        // the (smaller) rest instead.
        const size_t rest = total - size;
        MessageBuffer tail;
        if (rest > 0)
            tail.Append(pending.data + size, static_cast<int>(rest));
        message->capacity = pending.capacity;
        message->data = pending.Release();
        message->length = static_cast<int>(size);
        message->data[size] = '\0';
        pending.data = tail.Release();
        pending.length = static_cast<int>(rest);
        pending.capacity = rest > 0 ? rest + 1 : 0;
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
    knownMessageSize = 0;
    knownAnnouncedLength = 0;
}

bool HttpMessageSplitter::IsIdle() const { return passThrough || pending.length <= 0; }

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
