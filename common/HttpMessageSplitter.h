// Cuts a received byte stream into complete HTTP messages: a header ending in
// an empty line, followed by as many body bytes as its "Content-Length:" line
// announces. A framing layer only; it interprets nothing else of HTTP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// A heap copy of some bytes, always NUL-terminated after its length bytes (the
// bytes themselves may hold NULs). data is NULL or a block from new[]; the
// record does not release it by itself: whoever owns the record releases data
// with delete[] (HttpMessageSplitter::ReleaseMessage does both).
struct MessageBuffer {
    char* data = nullptr;
    int length = 0;        // bytes held, the NUL not counted
    size_t capacity = 0;   // bytes allocated for data; room is reserved ahead when appending
    // Of a message the splitter queued: the body length its header's
    // "Content-Length:" line announced, saturated at the int range; 0 without
    // the line. Negative or larger than the message's body, it is as announced.
    int announcedLength = 0;

    MessageBuffer() = default;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    // Adds count bytes at the end (count 0 or less, or a null pointer, adds nothing).
    void Append(const void* bytes, int count);
    // Room for count more bytes (and the NUL after them) at data + length, grown
    // like Append grows it; returns data + length, or NULL when count is 0 or
    // less or too large for the length. Writing there changes nothing until
    // CommitAppend.
    char* PrepareAppend(int count);
    // The count bytes written at data + length since PrepareAppend are now held
    // (NUL-terminated). Count 0 or less, or more than the room, adds nothing
    // but restores the NUL after the bytes held.
    void CommitAppend(int count);
    // Bytes that fit after the ones held without growing the block (the NUL's place not counted).
    size_t Room() const { return capacity > static_cast<size_t>(length) ? capacity - length - 1 : 0; }
    // Removes the first count bytes; nothing changes when count exceeds length or
    // data is NULL. Removing all of them leaves data NULL and length 0.
    void Consume(unsigned int count);
    // Replaces the contents with a copy of count bytes (count 0: only the NUL).
    void Assign(const char* bytes, int count);
    // Offset of the first "\r\n\r\n" plus 4, searched as NUL-terminated text (the
    // search stops at the first NUL byte), and header set to that many bytes; 0 when
    // there is none (header untouched).
    int HeaderLength(std::string& header) const;
    // Makes room for size bytes (the NUL included) without changing the contents.
    void Reserve(size_t size);
    // Hands the block over to the caller, who releases it with delete[]; the
    // record is empty afterwards. NULL when it held nothing.
    char* Release();
};

class HttpMessageSplitter {
public:
    // Bodies announced up to this size are assembled and handed on whole; larger
    // ones are skipped (exactly the announced bytes), so that the stream goes on
    // with the next message.
    static constexpr uint32_t kMaxAssembledBody = 64u * 1024 * 1024;
    // Received bytes that hold no header end are dropped once they grow past this.
    static constexpr size_t kMaxHeaderlessBytes = 64u * 1024 * 1024;

    HttpMessageSplitter();
    ~HttpMessageSplitter();
    HttpMessageSplitter(const HttpMessageSplitter&) = delete;
    HttpMessageSplitter& operator=(const HttpMessageSplitter&) = delete;

    // Adds received bytes and queues every message they complete, in order.
    void Feed(const void* bytes, int count);
    // Receiving in place, without copying the bytes: room for up to wanted
    // bytes at the end of the pending bytes; space is set to it and its size
    // returned (at least 1 when wanted is; 0 and NULL space otherwise). While a
    // message of known size arrives, the room is at most what that message
    // still lacks, so that its block never grows. The room stays valid until
    // the next call on the splitter.
    int ReceiveSpace(char*& space, int wanted);
    // The count bytes written into the room are taken exactly as Feed takes
    // them. Count 0 or less (or more than the room) takes nothing.
    void CommitReceived(int count);
    // Cuts one message from the pending bytes; true when one was queued (for a
    // header without "Content-Length:", only when bytes remain after it).
    bool ExtractOne();
    // True when nothing is pending, or when a tunnelled stream was announced
    // (a sticky state: its bytes are passed on as they come).
    bool IsIdle() const;
    bool HasMessages() const;
    // The oldest queued message, now owned by the caller; NULL when none is queued.
    MessageBuffer* PopMessage();
    // Releases a popped message (its data, then the record) and sets the pointer NULL.
    static void ReleaseMessage(MessageBuffer*& message);

    // Bytes received that do not yet form a complete message.
    const MessageBuffer& Pending() const { return pending; }

private:
    void CutPending();
    bool CutAt(size_t& start);
    bool Resynchronise(size_t& start);
    void QueueMessage(size_t& start, size_t size, int announced);
    void ResetHeaderScan();

    std::deque<MessageBuffer*> queue;
    MessageBuffer pending;
    // Set by a header with the tunnelled content type and a length: what is
    // pending goes on as one message, until a header without that type.
    bool passThrough;
    // Progress of the header-end search for the message at the front of pending,
    // so that bytes already searched are not searched again on every Feed.
    size_t headerScanFrom;
    bool headerBlockedByNul;
    // The front message's whole size (header and body) once its header is
    // parsed, so that arriving body bytes are only counted; 0 until then.
    size_t knownMessageSize;
    // The length its header announced, handed on with it.
    int knownAnnouncedLength;
    // After a negative length: bytes up to the next message head are dropped.
    bool seekingHead;
    size_t droppedBeforeHead;
    // Body bytes of a skipped message still to arrive.
    uint64_t skipRemaining;
};
