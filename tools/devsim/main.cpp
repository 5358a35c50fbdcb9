// devsim: runs the device simulator on 127.0.0.1 until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "DeviceSimulator.h"

namespace {

void PrintUsage(const char* program) {
    std::printf(
        "usage: %s --password P [options]\n"
        "Simulates a network video device on 127.0.0.1 only.\n"
        "  --http-port N        short-connection HTTP port (default 0: a free port)\n"
        "  --long-port N        long-connection TCP port (default 0: a free port)\n"
        "  --user U             device user (default admin)\n"
        "  --password P         device password (or the environment variable DEVSIM_PASSWORD)\n"
        "  --auth basic|digest|any   accepted HTTP authentication (default any)\n"
        "  --realm R            authentication realm (default Kalvor)\n"
        "  --events N           events pushed after each SetSubscribe on a long connection (default 0)\n"
        "  --event-rate R       events per second (default 1; 0: as fast as possible)\n"
        "  --event-type T       smartType of the events (default VFD_MATCH)\n"
        "  --picture-bytes N    size of each event picture (default: a tiny JPEG)\n"
        "  --first-event-body FILE  the first automatic event carries the bytes of FILE as its body\n"
        "  --events-after subscribe|connect   after each SetSubscribe, or once on connect (default subscribe)\n"
        "  --events-per-write K join K event messages into one write (default 1)\n"
        "  --write-chunk N      cut every write of events into pieces of N bytes (default: whole)\n"
        "  --base64-line N      break picture Base64 with CR LF every N characters (a multiple of 4)\n"
        "  --snapshot-bytes N   size of the GetSnapshot picture (default: a tiny JPEG)\n"
        "  --silent IFACE       never answer this HTTP interface (repeatable)\n"
        "  --long-auth          refuse long-connection requests whose Authorization fails (401)\n"
        "  --no-http, --no-long run one side only\n"
        "  --verbose            one line per request on stderr\n",
        program);
}

// Accepts only a whole decimal number no larger than max. A leading '-' is refused because
// strtoull would wrap it to a huge value; an overflowing input makes strtoull return its maximum,
// which the max test rejects; "70000" with max 65535 fails, and "12x" fails on its trailing text.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& out) {
    char* end = nullptr;
    if (!text || !*text || *text == '-') return false;
    out = std::strtoull(text, &end, 10);
    return *end == '\0' && out <= max;
}

// The file's bytes; false when it cannot be read or is empty.
bool ReadWholeFile(const char* path, std::string& out) {
    // Read in large blocks: a character-wise copy of a 63 MB body took seconds
    // of CPU, which a busy machine stretched past the tests' waits.
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.clear();
    // The last read is short, so read() turns false, but gcount still holds its bytes; the loop
    // stops only when a read yields nothing.
    char block[1 << 16];
    while (file.read(block, sizeof block) || file.gcount() > 0) out.append(block, static_cast<std::size_t>(file.gcount()));
    // bad() marks a real read error, while the failbit set on reaching end of file is expected
    // here.
    return !file.bad() && !out.empty();
}

// Accepts any non-negative decimal number, including 0 and fractions such as 0.5; trailing text or
// a negative value fails.
bool ParseRate(const char* text, double& out) {
    char* end = nullptr;
    if (!text || !*text) return false;
    out = std::strtod(text, &end);
    return *end == '\0' && out >= 0;
}

}  // namespace

// Builds options from the environment and arguments, starts the simulator, prints its ports, then
// sleeps in sigwait until a stop signal. Exit code 2 means a usage error, 1 a failed start, 0 a
// normal stop.
int main(int argc, char** argv) {
    devsim::SimulatorOptions options;
    // The environment is read before the arguments, so a --password on the command line replaces
    // it.
    if (const char* fromEnvironment = std::getenv("DEVSIM_PASSWORD")) options.password = fromEnvironment;

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // value is null when the option is the last argument; each option that needs a value
        // checks for that.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long number = 0;
        bool ok = true;
        // Options that take a value make the loop skip one extra argument at the end.
        bool takesValue = true;
        if (option == "--help" || option == "-h") {
            PrintUsage(argv[0]);
            return 0;
        } else if (option == "--http-port") {
            ok = ParseNumber(value, 65535, number);
            options.httpPort = static_cast<std::uint16_t>(number);
        } else if (option == "--long-port") {
            ok = ParseNumber(value, 65535, number);
            options.longPort = static_cast<std::uint16_t>(number);
        } else if (option == "--user") {
            ok = value != nullptr;
            if (ok) options.user = value;
        } else if (option == "--password") {
            ok = value != nullptr;
            if (ok) options.password = value;
        } else if (option == "--realm") {
            ok = value != nullptr;
            if (ok) options.realm = value;
        } else if (option == "--auth") {
            ok = value && devsim::ParseAuthScheme(value, options.auth);
        } else if (option == "--events") {
            ok = ParseNumber(value, 1000000, number);
            options.autoEvents = static_cast<int>(number);
        } else if (option == "--event-rate") {
            ok = ParseRate(value, options.autoEventRate);
        } else if (option == "--event-type") {
            ok = value && *value;
            if (ok) options.autoEventType = value;
        } else if (option == "--picture-bytes") {
            // 64u << 20 caps the size at 67108864 bytes (64 MiB).
            ok = ParseNumber(value, 64u << 20, number);
            options.autoPictureBytes = static_cast<std::size_t>(number);
        } else if (option == "--first-event-body") {
            ok = value && ReadWholeFile(value, options.firstEventBody);
        } else if (option == "--snapshot-bytes") {
            ok = ParseNumber(value, 64u << 20, number);
            options.snapshotBytes = static_cast<std::size_t>(number);
        } else if (option == "--events-after") {
            // A missing value becomes an empty text, which fails the check; the trigger assigned
            // in that case is never used because main returns 2.
            const std::string when = value ? value : "";
            ok = when == "subscribe" || when == "connect";
            options.autoEventsAfter =
                when == "connect" ? devsim::EventTrigger::AfterConnect : devsim::EventTrigger::AfterSubscribe;
        } else if (option == "--events-per-write") {
            // Zero would mean no messages per write, so it is refused.
            ok = ParseNumber(value, 1000, number) && number > 0;
            options.eventsPerWrite = static_cast<int>(number);
        } else if (option == "--write-chunk") {
            ok = ParseNumber(value, 64u << 20, number);
            options.eventWriteChunk = static_cast<std::size_t>(number);
        } else if (option == "--base64-line") {
            // Base64 turns each 3 bytes into 4 characters, so line lengths that are multiples of 4
            // never split a group; 0 also passes this test.
            ok = ParseNumber(value, 1u << 20, number) && number % 4 == 0;
            options.eventBase64LineLength = static_cast<std::size_t>(number);
        } else if (option == "--silent") {
            ok = value && *value;
            if (ok) options.silentInterfaces.insert(value);
        } else if (option == "--no-http" || option == "--no-long" || option == "--verbose" ||
                   option == "--long-auth") {
            // Flags take no value, so the next argument is not consumed.
            takesValue = false;
            if (option == "--long-auth") options.longRequiresCredentials = true;
            if (option == "--no-http") options.enableHttp = false;
            if (option == "--no-long") options.enableLong = false;
            if (option == "--verbose") options.verbose = true;
        } else {
            // Unknown options stop the program at once rather than being skipped.
            std::fprintf(stderr, "devsim: unknown option %s (try --help)\n", option.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "devsim: missing or bad value for %s\n", option.c_str());
            return 2;
        }
        if (takesValue) ++i;
    }
    // The password check runs after parsing, so either source satisfies it.
    if (options.password.empty()) {
        std::fprintf(stderr, "devsim: give the device password with --password or DEVSIM_PASSWORD\n");
        return 2;
    }

    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads created later by the simulator inherit this blocked mask from the main thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    devsim::DeviceSimulator simulator(options);
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    // The bound ports are printed because 0 asks for a free port; the fflush matters when stdout
    // is a pipe, where output otherwise waits in a buffer.
    if (options.enableHttp) std::printf("http 127.0.0.1:%u\n", unsigned(simulator.HttpPort()));
    if (options.enableLong) std::printf("long 127.0.0.1:%u\n", unsigned(simulator.LongPort()));
    std::fflush(stdout);

    int received = 0;
    // Returns once SIGINT or SIGTERM is pending; which of the two arrived is not used.
    sigwait(&stopSignals, &received);
    simulator.Stop();
    return 0;
}
