// Reading a model's text through its layers of compression: whole, in order, from its first
// byte, and a clear fault for what cannot be read or unpacked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "launch/launch_messages.h"
#include "launch/model_reader.h"
#include "packing.h"
#include "support/console_text.h"

namespace {

using namespace std::string_literals;
using launch::ModelReader;
using launch::Packing;
using launch::ReadFault;

// Larger than the reader's buffers, so that each is filled and emptied several times.
const std::string& bigText() {
    // Built on first use and kept, so the repeated comparisons against it do not generate the text
    // again.
    static const std::string text = packing::objText(200000);
    return text;
}

// Everything a reader told, copied out so that it can be checked after the reader and its
// descriptor are gone. `kind` comes from peek, `text` from the reads, and `text` keeps what was
// delivered before a failure.
struct Outcome {
    bool ok = false;
    std::string text;
    launch::ReadFailure failure;
    launch::ModelKind kind;
    int layers = 0;
};

// Peeks, then reads `reader` to its end (or its failure) `piece` bytes at a time.
Outcome readThrough(ModelReader& reader, size_t piece, long long size = -1) {
    Outcome o;
    // A failed peek leaves `ok` false, which skips the loop and goes straight to collecting the
    // failure.
    o.ok = reader.peek(o.kind, size);
    std::string buffer(piece, '\0');
    while (o.ok) {
        const ssize_t got = reader.read(&buffer[0], piece);
        // A negative count is a failure and zero is the end of the text. Both leave the loop, but
        // only the first clears `ok`.
        if (got < 0) o.ok = false;
        if (got <= 0) break;
        o.text.append(buffer, 0, size_t(got));
    }
    // Asked for after the loop, so that a failure met in the middle of the text is included.
    o.failure = reader.failure();
    o.layers = reader.layers();
    return o;
}

// Runs `bytes` through a reader from a file descriptor. The descriptor is closed here, after the
// reading has finished. `size` is passed on to peek as given and need not match the length of
// `bytes`, which the binary STL test relies on.
Outcome unpack(const std::string& bytes, size_t piece = 1 << 20, long long size = -1) {
    const int fd = packing::fileOf(bytes);
    ModelReader reader(fd);
    Outcome o = readThrough(reader, piece, size);
    close(fd);
    return o;
}

// Ties a compressing function to the Packing value the reader should report for its output, so
// that one loop can cover all three formats.
struct Packer {
    const char* name;
    Packing packing;
    std::function<std::string(const std::string&)> pack;
};

const Packer kPackers[] = {
    {"gzip", Packing::gzip, packing::gzip},
    {"xz", Packing::xz, packing::xz},
    {"zstd", Packing::zstd, packing::zstd},
};

TEST(ModelReader, eachPackingGivesBackTheWholeText) {
    for (const Packer& p : kPackers) {
        const Outcome o = unpack(p.pack(bigText()));
        ASSERT_TRUE(o.ok) << p.name;
        // Compared with == inside EXPECT_TRUE, so that a mismatch prints the sizes and not two
        // very long texts.
        EXPECT_TRUE(o.text == bigText()) << p.name << ": " << o.text.size() << " bytes";
        EXPECT_EQ(o.layers, 1) << p.name;
        EXPECT_TRUE(o.kind.isObj()) << p.name;
    }
}

TEST(ModelReader, plainTextComesThroughAsItIs) {
    const Outcome o = unpack(bigText());
    ASSERT_TRUE(o.ok);
    EXPECT_TRUE(o.text == bigText());
    EXPECT_EQ(o.layers, 0);
}

TEST(ModelReader, followingMembersAndFramesReadAsOneText) {
    const std::string a = packing::objText(3000), b = "f 1 2 3\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each entry must read as `a` followed directly by `b`. The xz padding is four zero bytes
    // because the format requires stream padding in multiples of four. The contents of the
    // skippable zstd frames, "not text" and "size", must not turn up in the result.
    const Case cases[] = {
        {"two gzip members", packing::gzip(a) + packing::gzip(b)},
        {"gzip padded with zero bytes",
         packing::gzip(a) + packing::gzip(b) + std::string(5000, '\0')},
        {"two xz streams", packing::xz(a) + packing::xz(b)},
        {"xz streams with padding between", packing::xz(a) + "\0\0\0\0"s + packing::xz(b)},
        {"zstd frames with a skippable one between",
         packing::zstd(a) + packing::zstdSkippable("not text") + packing::zstd(b)},
        {"zstd opening with a skippable frame, as pzstd writes",
         packing::zstdSkippable("size") + packing::zstd(a) + packing::zstd(b)},
    };
    for (const Case& c : cases) {
        const Outcome o = unpack(c.bytes);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_TRUE(o.text == a + b) << c.what << ": " << o.text.size() << " bytes";
    }
}

TEST(ModelReader, layersInsideLayersAreUnpackedUpToFour) {
    const std::string text = packing::objText(20000);
    // Packed from the inside out: gzip, gzip again, then xz outermost. The reader meets them in
    // the opposite order.
    const std::string three = packing::xz(packing::gzip(packing::gzip(text)));
    Outcome o = unpack(three);
    ASSERT_TRUE(o.ok);
    EXPECT_TRUE(o.text == text);
    EXPECT_EQ(o.layers, 3);

    o = unpack(packing::zstd(three));
    ASSERT_TRUE(o.ok);
    EXPECT_TRUE(o.text == text);
    EXPECT_EQ(o.layers, 4);

    // zstd around the three layers was the fourth and still accepted. gzip around that makes five,
    // one more than the reader unpacks, and the fault is tooManyLayers although each layer is
    // sound.
    o = unpack(packing::gzip(packing::zstd(three)));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.failure.fault, ReadFault::tooManyLayers);
}

// A copy of `bytes` with a run of bytes in the middle inverted.
std::string corrupted(std::string bytes) {
    // Inverts eight bytes starting at the middle, so each of them is certain to change. The input
    // must have at least 15 bytes for the run to stay inside it: with 15 it covers indices 7 to
    // 14.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i) bytes[i] = char(~bytes[i]);
    return bytes;
}

TEST(ModelReader, cutOrCorruptDataIsDamagedInItsLayer) {
    const std::string text = packing::objText(50000);
    struct Case {
        std::string what;
        std::string bytes;
        Packing layer;
    };
    std::vector<Case> cases;
    for (const Packer& p : kPackers) {
        const std::string packed = p.pack(text);
        cases.push_back({p.name + " cut in half"s, packed.substr(0, packed.size() / 2), p.packing});
        // Losing one byte at the very end must still be reported, even where all the text could
        // already have been unpacked.
        cases.push_back({p.name + " without its last byte"s, packed.substr(0, packed.size() - 1),
                         p.packing});
        // Six bytes are enough to recognise each format, as the longest magic, that of xz, is six
        // bytes long. The data is therefore taken as compressed and found damaged, not passed
        // through as plain text.
        cases.push_back({p.name + " cut in its header"s, packed.substr(0, 6), p.packing});
        cases.push_back({p.name + " corrupt"s, corrupted(packed), p.packing});
        // Text behind complete compressed data is neither appended to the model nor dropped
        // silently: it counts as damage to that layer.
        cases.push_back({p.name + " followed by text"s, packed + "v 0 0 0\n", p.packing});
    }
    const std::string gz = packing::gzip(text);
    // Zero bytes after a gzip member are accepted as padding, but the "x" behind them is neither
    // padding nor a new member.
    cases.push_back({"gzip after zero bytes then text", gz + std::string(8, '\0') + "x",
                     Packing::gzip});
    // The outer xz is complete, and the gzip inside lacks 3 of the 8 bytes of its trailer. The
    // fault must name gzip, the layer that broke, and not the outermost one.
    cases.push_back({"cut gzip inside sound xz", packing::xz(gz.substr(0, gz.size() - 3)),
                     Packing::gzip});
    for (const Case& c : cases) {
        const Outcome o = unpack(c.bytes);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_EQ(o.failure.fault, ReadFault::damaged) << c.what;
        EXPECT_EQ(o.failure.layer, c.layer) << c.what;
        EXPECT_EQ(launch::readFailureLine("m", o.failure) + "\n",
                  console::launcher::damagedPacking("m", launch::packingName(c.layer)))
            << c.what;
    }
}

TEST(ModelReader, aStreamPartlyReadBeforeIsGivenBackFromItsStart) {
    const std::string text = packing::objText(30000);
    struct Case {
        const char* what;
        std::string bytes;
        // How many bytes are taken from the pipe before the reader exists. It must not exceed the
        // length of `bytes`, or the loop below gets a zero count at the end of the pipe and the
        // test fails there.
        size_t readBefore;
    };
    const Case cases[] = {
        {"plain text, a little read", text, 10},
        {"plain text, more than is looked at", text, launch::kSniffBytes + 1000},
        {"gzip, part of its header read", packing::gzip(text), 3},
        {"zstd, much read", packing::zstd(text), 20000},
    };
    for (const Case& c : cases) {
        packing::PipeWriter source(c.bytes, 1 << 16);
        std::string head(c.readBefore, '\0');
        // A read from a pipe may return fewer bytes than asked for, so it is repeated until `head`
        // is full.
        for (size_t got = 0; got < head.size();) {
            const ssize_t count = read(source.readFd, &head[got], head.size() - got);
            ASSERT_GT(count, 0) << c.what;
            got += size_t(count);
        }
        // A pipe cannot be rewound, so the bytes already taken are handed over as `head`. The
        // reader has to put them before what is left in the pipe, also when they end in the middle
        // of a gzip header.
        ModelReader reader(source.readFd, head);
        const Outcome o = readThrough(reader, 1 << 20);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_TRUE(o.text == text) << c.what << ": " << o.text.size() << " bytes";
    }
}

TEST(ModelReader, smallPiecesThroughAPipeMakeTheWholeText) {
    const std::string text = packing::objText(20000);
    for (const Packer& p : kPackers) {
        // Seven bytes at a time on the way in and thirteen on the way out: magics and headers can
        // arrive split, and neither size divides the other.
        packing::PipeWriter source(p.pack(text), 7);
        ModelReader reader(source.readFd);
        const Outcome o = readThrough(reader, 13);
        ASSERT_TRUE(o.ok) << p.name;
        EXPECT_TRUE(o.text == text) << p.name << ": " << o.text.size() << " bytes";
    }
}

// The kind is that of the innermost text, found beneath two layers. Having looked at it, peek must
// still leave it to be read from its first byte, "solid" included.
TEST(ModelReader, theKindInsideIsToldAndItsTextKeptWhole) {
    const std::string stl = "solid cube\n facet normal 0 0 1\n" + packing::objText(1000);
    const Outcome o = unpack(packing::xz(packing::gzip(stl)));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.kind.foreign, console::launcher::kAsciiStl);
    EXPECT_TRUE(o.text == stl);
}

TEST(ModelReader, theSizeTellsABinaryStlOnlyWithoutCompression) {
    // A header without NUL bytes and 3 triangles' worth of bytes after the count.
    const std::string stl = std::string(80, 'h') + "\x03\x01\x01\x01" + std::string(150, 't');
    // The size that the count bytes 03 01 01 01 call for: 84 + 50 * 16843011 = 842150634. The
    // string itself has 234 bytes, so the answer rests on the size passed in. Around a gzip layer
    // the same number describes the compressed file and says nothing about the text inside.
    const long long stlSize = 84 + 50 * 0x01010103LL;
    EXPECT_EQ(unpack(stl, 1 << 20, stlSize).kind.foreign, console::launcher::kBinaryStl);
    EXPECT_TRUE(unpack(stl, 1 << 20, -1).kind.isObj());
    EXPECT_TRUE(unpack(packing::gzip(stl), 1 << 20, stlSize).kind.isObj());
}

TEST(ModelReader, readingWithoutPeekingUnpacksToo) {
    const std::string text = packing::objText(1000);
    const int fd = packing::fileOf(packing::gzip(packing::zstd(text)));
    ModelReader reader(fd);
    // The 100 spare bytes keep the last request above zero, so that a count of 0 means the end of
    // the text, and they leave room for surplus text to show up in the comparison.
    std::string got(text.size() + 100, '\0');
    size_t size = 0;
    // Ends on a failure as well as at the end of the text. A failure then shows as a text that is
    // too short.
    for (ssize_t count; (count = reader.read(&got[size], got.size() - size)) > 0;)
        size += size_t(count);
    close(fd);
    got.resize(size);
    EXPECT_TRUE(got == text);
    EXPECT_EQ(reader.layers(), 2);
}

TEST(ModelReader, anEmptySourceIsAnEmptyText) {
    const Outcome o = unpack("");
    ASSERT_TRUE(o.ok);
    EXPECT_TRUE(o.kind.isObj());
    EXPECT_EQ(o.text, "");
}

TEST(ModelReader, anUnreadableSourceIsAReadErrorWithItsReason) {
    // Opening a directory for reading succeeds, and the read that follows fails with EISDIR. That
    // gives a read error with a known errno, without needing a faulty disk.
    const int fd = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ModelReader reader(fd);
    const Outcome o = readThrough(reader, 100);
    close(fd);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.failure.fault, ReadFault::readError);
    EXPECT_EQ(o.failure.error, EISDIR);
}

// Whether the thread `tid` of this process waits in a read of `fd`, as the kernel shows it:
// the call's number, then its arguments in hex.
bool waitsInRead(pid_t tid, int fd) {
    // For a thread that is not blocked the file holds the word "running" in place of a number, and
    // if the file cannot be read both strings stay empty. Either way the answer is false and the
    // caller asks again.
    std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string number, firstArgument;
    call >> number >> firstArgument;
    char expected[32];
    // The kernel prints arguments as hex with a 0x prefix, so descriptor 5 has to be compared as
    // "0x5".
    std::snprintf(expected, sizeof expected, "%#x", unsigned(fd));
    return number == std::to_string(SYS_read) && firstArgument == expected;
}

// Global because a signal handler cannot capture anything, and atomic because the handler runs on
// the reader's thread while the test's thread polls it.
std::atomic<bool> signalTaken{false};

TEST(ModelReader, aReadInterruptedBySignalIsTakenUpAgain) {
    struct sigaction action {};
    action.sa_handler = [](int) { signalTaken = true; };
    // Without SA_RESTART, so that the waiting read returns EINTR.
    sigaction(SIGUSR1, &action, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "v 1 2 3\n";
    // Zero stands for a thread that has not yet stored its id. The first wait below checks for it
    // before looking the thread up.
    std::atomic<pid_t> readerTid{0};
    std::atomic<bool> readerDone{false};
    Outcome o;
    std::thread readerThread([&] {
        readerTid = gettid();
        ModelReader reader(fds[0]);
        o = readThrough(reader, 100);
        // Set whether the reading succeeded or failed, so that a reader that gives up on EINTR
        // ends the second wait below instead of leaving it spinning.
        readerDone = true;
    });
    while (readerTid == 0 || !waitsInRead(readerTid, fds[0])) std::this_thread::yield();
    // Sent to the reader's thread and not to the process, where the kernel could pick the other
    // thread and leave the read undisturbed.
    pthread_kill(readerThread.native_handle(), SIGUSR1);
    // The text is written only once the read was interrupted and has been taken up again (or
    // given up), since a read that finds data on waking is not interrupted.
    while (!signalTaken || !(readerDone || waitsInRead(readerTid, fds[0])))
        std::this_thread::yield();
    ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    // Closing the write end is what gives the reader its end of text. Without it the thread would
    // go on waiting and the join would not return.
    close(fds[1]);
    // `o` is an ordinary object written by the thread, so it may be looked at only after the join.
    readerThread.join();
    close(fds[0]);
    signal(SIGUSR1, SIG_DFL);
    EXPECT_TRUE(o.ok) << int(o.failure.fault) << " " << o.failure.error;
    EXPECT_EQ(o.text, text);
}

}  // namespace
