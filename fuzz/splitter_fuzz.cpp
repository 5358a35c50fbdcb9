// libFuzzer target: the message splitter fed a random stream in random
// pieces. The first bytes of the input choose the piece sizes, the rest is
// the stream. Every message handed out is NUL-terminated, and the messages in
// order followed by the pending bytes are exactly the bytes fed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "HttpMessageSplitter.h"

using kalvor_fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kalvor_fuzz::MakeScratchFolder();   // a dropped stream is logged
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1024 * 1024)
        return 0;
    // Up to 8 piece sizes, 1..256 bytes each (0: the rest at once), used in turn.
    const size_t sizeCount = 1 + data[0] % 8;
    if (size < 1 + sizeCount)
        return 0;
    const uint8_t* sizes = data + 1;
    const uint8_t* stream = data + 1 + sizeCount;
    const size_t streamSize = size - 1 - sizeCount;

    HttpMessageSplitter splitter;
    std::string out;
    size_t fed = 0;
    for (size_t turn = 0; fed < streamSize; ++turn)
    {
        const uint8_t pick = sizes[turn % sizeCount];
        size_t piece = pick == 0 ? streamSize - fed : pick;
        if (piece > streamSize - fed)
            piece = streamSize - fed;
        splitter.Feed(stream + fed, static_cast<int>(piece));
        fed += piece;
        // Taking the messages out now and then, as the receiver does between reads.
        if (pick & 1)
        {
            while (MessageBuffer* message = splitter.PopMessage())
            {
                Check(message->data != nullptr && message->length > 0);
                Check(message->data[message->length] == '\0');
                out.append(message->data, static_cast<size_t>(message->length));
                HttpMessageSplitter::ReleaseMessage(message);
                Check(message == nullptr);
            }
        }
        const MessageBuffer& pending = splitter.Pending();
        Check(pending.length >= 0 && (pending.length == 0 || pending.data[pending.length] == '\0'));
        if (pending.length == 0)
            Check(splitter.IsIdle());
    }
    Check(!splitter.ExtractOne());   // a feed has cut all it could
    while (MessageBuffer* message = splitter.PopMessage())
    {
        Check(message->data[message->length] == '\0');
        out.append(message->data, static_cast<size_t>(message->length));
        HttpMessageSplitter::ReleaseMessage(message);
    }
    const MessageBuffer& pending = splitter.Pending();
    if (pending.data)
        out.append(pending.data, static_cast<size_t>(pending.length));
    Check(out.size() == streamSize && out.compare(0, out.size(), reinterpret_cast<const char*>(stream), streamSize) == 0);
    return 0;
}
