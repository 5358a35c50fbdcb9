// libFuzzer target: the message splitter fed a random stream in random
// pieces. The first bytes of the input choose the piece sizes, the rest is
// the stream. Every message handed out is NUL-terminated, and the messages in
// order, then the pending bytes, are pieces of the stream in the order fed
// (bytes between them may have been skipped: gaps before a message head,
// bodies too large to assemble). A second splitter receives the same pieces in
// place and must give exactly the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzScratch.h"
#include "common/HttpMessageSplitter.h"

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

    // The same pieces fed to one splitter and received in place by another
    // (straight into its room, in several receives where the room is smaller):
    // both must give the same messages, pending bytes and idle state.
    HttpMessageSplitter splitter;
    HttpMessageSplitter inPlace;
    const std::string fedBytes(reinterpret_cast<const char*>(stream), streamSize);
    size_t from = 0;   // where the next piece handed out may start in the stream
    auto takePiece = [&](const char* bytes, int length) {
        const size_t at = fedBytes.find(std::string(bytes, static_cast<size_t>(length)), from);
        Check(at != std::string::npos);
        from = at + static_cast<size_t>(length);
    };
    // Pops every message of both splitters, checks that they agree, and
    // checks the messages against the stream.
    auto popBoth = [&]() {
        while (MessageBuffer* message = splitter.PopMessage())
        {
            Check(message->data != nullptr && message->length > 0);
            Check(message->data[message->length] == '\0');
            MessageBuffer* twin = inPlace.PopMessage();
            Check(twin != nullptr && twin->length == message->length &&
                  memcmp(twin->data, message->data, static_cast<size_t>(message->length) + 1) == 0);
            takePiece(message->data, message->length);
            HttpMessageSplitter::ReleaseMessage(message);
            HttpMessageSplitter::ReleaseMessage(twin);
            Check(message == nullptr && twin == nullptr);
        }
        Check(!inPlace.HasMessages());
    };
    size_t fed = 0;
    for (size_t turn = 0; fed < streamSize; ++turn)
    {
        const uint8_t pick = sizes[turn % sizeCount];
        size_t piece = pick == 0 ? streamSize - fed : pick;
        if (piece > streamSize - fed)
            piece = streamSize - fed;
        splitter.Feed(stream + fed, static_cast<int>(piece));
        for (size_t taken = 0; taken < piece;)
        {
            char* space = nullptr;
            const int room = inPlace.ReceiveSpace(space, static_cast<int>(piece - taken));
            Check(room > 0 && static_cast<size_t>(room) <= piece - taken && space != nullptr);
            memcpy(space, stream + fed + taken, static_cast<size_t>(room));
            inPlace.CommitReceived(room);
            taken += static_cast<size_t>(room);
        }
        fed += piece;
        // Taking the messages out now and then, as the receiver does between reads.
        if (pick & 1)
            popBoth();
        const MessageBuffer& pending = splitter.Pending();
        Check(pending.length >= 0 && (pending.length == 0 || pending.data[pending.length] == '\0'));
        const MessageBuffer& twin = inPlace.Pending();
        Check(twin.length == pending.length && (pending.length == 0 ||
              memcmp(twin.data, pending.data, static_cast<size_t>(pending.length) + 1) == 0));
        Check(splitter.IsIdle() == inPlace.IsIdle());
        if (pending.length == 0)
            Check(splitter.IsIdle());
    }
    Check(!splitter.ExtractOne());   // a feed has cut all it could
    Check(!inPlace.ExtractOne());
    popBoth();
    const MessageBuffer& pending = splitter.Pending();
    if (pending.data)
        takePiece(pending.data, pending.length);
    return 0;
}
