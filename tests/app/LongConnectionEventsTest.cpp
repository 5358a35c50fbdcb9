// Pushed events on the long connection: shown in the response pane, their
// pictures saved, however the device's writes cut or join the messages, and
// closing the dialog while they stream in.
#include "LongConnectionFixture.h"

#include <random>

#include "app/DisplayText.h"

using namespace kalvor;
using namespace long_test;

namespace {

class LongConnectionEventsTest : public LongConnectionFixture {
protected:
    static devsim::EventShape Spec(const std::string& type, int sequence)
    {
        devsim::EventShape shape;
        shape.type = type;
        shape.sequence = sequence;
        return shape;
    }

    // The picture files of a type whose names hold this kind.
    std::vector<std::string> OfKind(const std::string& type, const std::string& kind)
    {
        std::vector<std::string> found;
        for (const std::string& name : FilesIn(PictureFolder(type)))
            if (name.find("_" + kind + "_") != std::string::npos) found.push_back(name);
        return found;
    }

    // Every picture of the type is a whole JPEG of the simulator's. The last
    // one may still be being written when the test finds it, so each is given
    // a moment to be complete.
    void ExpectJpegs(const std::string& type)
    {
        for (const std::string& name : FilesIn(PictureFolder(type))) {
            const std::string path = PictureFolder(type) + "/" + name;
            std::string bytes;
            WaitUntil([&] {
                bytes = kalvor_test::ReadWholeFile(path);
                return bytes.size() >= 4 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
            });
            ASSERT_GE(bytes.size(), 4u) << name;
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8") << name;
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9") << name;
        }
    }
};

}  // namespace

TEST_F(LongConnectionEventsTest, PushedEventIsShownAndItsPicturesSaved)
{
    Subscribe();
    ASSERT_EQ(sim->PushEvents(1, 0, "VFD_MATCH", 2000), 1);
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.rfind("POST /", 0) == 0; }));
    const std::string shown = view->GetText(IDC_EDIT_RESPONSE).str();
    // An event is shown with every line feed preceded by a carriage return.
    EXPECT_NE(shown.find("</smartType>\r\n"), std::string::npos);
    EXPECT_NE(shown.find("HTTP/1.1\r\r\n"), std::string::npos);   // so is the header's

    const auto files = WaitForPictures("VFD_MATCH", 3);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(OfKind("VFD_MATCH", "snap").size(), 1u);
    EXPECT_EQ(OfKind("VFD_MATCH", "album").size(), 1u);
    EXPECT_EQ(OfKind("VFD_MATCH", "src").size(), 1u);
    ExpectJpegs("VFD_MATCH");
}

// An event longer than the pane takes: the pane shows its first part and the
// number of bytes left out, while its pictures are saved whole.
TEST_F(LongConnectionEventsTest, LongEventIsShownInPartAndItsPicturesSavedWhole)
{
    Connect();
    devsim::EventShape shape = Spec("VFD_MATCH", 1);
    shape.pictureBytes = kPaneTextLimit;
    const std::string message = devsim::DeviceSimulator::BuildEventMessage(shape);
    ASSERT_GT(message.size(), kPaneTextLimit);
    ASSERT_TRUE(sim->PushRaw(message));
    const std::string shown = Displayed(message.substr(0, kPaneTextLimit)) + LeftOutLine(message.size() - kPaneTextLimit);
    ASSERT_TRUE(WaitForResponse([&](const std::string& text) { return text == shown; }));

    const auto files = WaitForPictures("VFD_MATCH", 3);
    ASSERT_EQ(files.size(), 3u);
    const std::string jpeg = devsim::DeviceSimulator::Jpeg(kPaneTextLimit);
    for (const std::string& name : files)
        EXPECT_TRUE(WaitUntil([&] { return kalvor_test::ReadWholeFile(PictureFolder("VFD_MATCH") + "/" + name) == jpeg; }))
            << name;
}


TEST_F(LongConnectionEventsTest, OtherEventTypeSavesSourceAndTargets)
{
    Connect();
    ASSERT_TRUE(sim->PushRaw(devsim::DeviceSimulator::BuildEventMessage(Spec("PERSON_DETECT", 1))));
    const auto files = WaitForPictures("PERSON_DETECT", 3);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(OfKind("PERSON_DETECT", "src").size(), 1u);
    EXPECT_EQ(OfKind("PERSON_DETECT", "target").size(), 2u);
    ExpectJpegs("PERSON_DETECT");
}

TEST_F(LongConnectionEventsTest, TwoEventsInOneWriteAreBothHandledAtOnce)
{
    Connect();
    const std::string first = devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 101));
    const std::string second = devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 102));
    // Nothing follows this write: the second event must not wait for more bytes.
    ASSERT_TRUE(sim->PushRaw(first + second));
    ASSERT_TRUE(WaitForResponseEqual(Displayed(second)));
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 6).size(), 6u);
    EXPECT_EQ(OfKind("VFD_MATCH", "snap").size(), 2u);
}

TEST_F(LongConnectionEventsTest, EventSplitAcrossManyWritesIsHandledWhenComplete)
{
    Connect();
    devsim::EventShape shape = Spec("VFD_MATCH", 7);
    shape.pictureBytes = 3000;
    shape.base64LineLength = 76;   // pictures broken into lines
    const std::string message = devsim::DeviceSimulator::BuildEventMessage(shape);
    ASSERT_TRUE(sim->PushRaw(message, 997, std::chrono::milliseconds(1)));
    ASSERT_TRUE(WaitForResponseEqual(Displayed(message)));
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 3).size(), 3u);
    ExpectJpegs("VFD_MATCH");
}

TEST_F(LongConnectionEventsTest, EventAfterAnAnswerInTheSameWrite)
{
    Connect();
    const std::string answer = Answer("<config><serverAddress><![CDATA[http://127.0.0.1:9/x]]></serverAddress></config>");
    const std::string event = devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 3));
    ASSERT_TRUE(sim->PushRaw(answer + event));
    ASSERT_TRUE(WaitForResponseEqual(Displayed(event)));
    EXPECT_EQ(Remembered(), "http://127.0.0.1:9/x");
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 3).size(), 3u);
}

TEST_F(LongConnectionEventsTest, AnnouncedLengthBeyondTheMessageIsCutToItsBytes)
{
    Connect();
    // The XML does not begin the body, so counting from "<?xml" the announced
    // length reaches past the message; only the bytes received are handed on.
    const std::string xml = devsim::DeviceSimulator::BuildEventXml(Spec("VFD_MATCH", 1));
    const std::string body = "preamble " + xml;
    const std::string offset =
        "POST /SendSmartEvent HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_TRUE(sim->PushRaw(offset));
    ASSERT_TRUE(WaitForResponseEqual(Displayed(offset)));
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 3).size(), 3u);
}

TEST_F(LongConnectionEventsTest, AnnouncedLengthCutsTheXmlHandedOnWhicheverHeaderFollows)
{
    Connect();
    // The tunnelled type makes the splitter pass on everything held, so the
    // message is longer than its announced length. Counted from "<?xml" that
    // length ends before the target list and the root's end tag: handed on
    // whole, the event would be complete and save its target picture.
    const std::string kept = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><smartType>CUT</smartType>"
                             "<sourceDataInfo><sourceBase64Data>QUJD</sourceBase64Data></sourceDataInfo>";
    const std::string beyond = "<targetListInfo><item><targetImageData><targetBase64Data>REVG</targetBase64Data>"
                               "</targetImageData></item></targetListInfo></config>";
    const std::string cut = "POST /SendSmartEvent HTTP/1.1\r\nContent-Length: " + std::to_string(kept.size()) +
                            "\r\nContent-Type: application/x-rtsp-tunnelled\r\n\r\n" + kept + beyond;
    ASSERT_TRUE(sim->PushRaw(cut));
    ASSERT_TRUE(WaitForResponseEqual(Displayed(cut)));

    // An ordinary event after it: once its pictures are there, the first one
    // has been handled too.
    ASSERT_TRUE(sim->PushRaw(devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 2))));
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 3).size(), 3u);
    EXPECT_TRUE(OfKind("CUT", "target").empty());
}

// Events whose length is over 10 MiB or negative, between normal ones, the
// stream arriving in random pieces: no normal event is lost. The large one
// (12.9 MB, four pictures of 2.25 MB) is handed on whole and saves its
// pictures; the negative one is shown as its header alone and the bytes the
// device put behind it are dropped up to the next event.
TEST_F(LongConnectionEventsTest, LargeAndNegativeLengthsBetweenNormalEventsLoseNothing)
{
    Connect();
    devsim::EventShape large = Spec("LARGE", 2);
    large.pictureBytes = 2250000;
    large.targetCount = 3;
    const std::string largeEvent = devsim::DeviceSimulator::BuildEventMessage(large);
    ASSERT_GT(largeEvent.size(), 12u * 1000 * 1000);
    ASSERT_LT(largeEvent.size(), 14u * 1000 * 1000);
    const std::string negativeEvent = "POST /SendSmartEvent HTTP/1.1\r\nContent-Length: -5\r\n\r\n" +
                                      devsim::DeviceSimulator::BuildEventXml(Spec("NEGATIVE", 4));
    const std::string stream = devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 1)) + largeEvent +
                               devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 3)) + negativeEvent +
                               devsim::DeviceSimulator::BuildEventMessage(Spec("VFD_MATCH", 5));
    std::mt19937 rng(1729);
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min(stream.size() - at, static_cast<size_t>(1 + rng() % 400000));
        ASSERT_TRUE(sim->PushRaw(stream.substr(at, n)));
        at += n;
    }
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 9, std::chrono::seconds(30)).size(), 9u);
    EXPECT_EQ(WaitForPictures("LARGE", 4, std::chrono::seconds(30)).size(), 4u);
    ExpectJpegs("LARGE");
    EXPECT_TRUE(FilesIn(PictureFolder("NEGATIVE")).empty());
    EXPECT_EQ(dlg->connected, 1);
}

TEST_F(LongConnectionEventsTest, ManyEventsAreAllSaved)
{
    Subscribe();
    const int count = 40;
    ASSERT_EQ(sim->PushEvents(count, 0, "VFD_MATCH", 5000), count);
    EXPECT_EQ(WaitForPictures("VFD_MATCH", 3 * count, std::chrono::seconds(30)).size(), size_t(3 * count));
}

namespace {

// The device pushes events as fast as it can from the moment of connecting.
class LongConnectionStreamTest : public LongConnectionEventsTest {
protected:
    devsim::SimulatorOptions SimulatorOptions() override
    {
        devsim::SimulatorOptions options = LongConnectionEventsTest::SimulatorOptions();
        options.autoEvents = 1000000;
        options.autoEventRate = 0;
        options.autoPictureBytes = 30000;
        options.autoEventsAfter = devsim::EventTrigger::AfterConnect;
        return options;
    }
};

}  // namespace

// The close ends the stream: a receiver that went on handling it would never
// end. The limits catch that, far above the tens of milliseconds a close
// takes on a quiet machine.
TEST_F(LongConnectionStreamTest, ClosingTheDialogWhileEventsStreamInEndsTheStream)
{
    Connect();
    ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.rfind("POST /", 0) == 0; }));
    ASSERT_FALSE(WaitForPictures("VFD_MATCH", 3).empty());

    const auto start = std::chrono::steady_clock::now();
    RunOnDestroy();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_FALSE(dlg->receiverThread.joinable());
    EXPECT_EQ(dlg->longSocket, -1);
}

TEST_F(LongConnectionStreamTest, ClosingFromAnotherHandlerWhileEventsStreamIn)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Connect();
        ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.rfind("POST /", 0) == 0; }));
        const auto start = std::chrono::steady_clock::now();
        view->Notify(IDC_BUTTON_STOPCONNECT, NOTIFY_BUTTON_CLICKED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(dlg->receiverThread.joinable());
        view->SetText(IDC_EDIT_RESPONSE, "");
    }
}
