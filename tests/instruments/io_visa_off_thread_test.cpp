// The VXI-11 transport's hand-over to its worker threads (the library's calls block, so each runs
// on a thread of its own while the event loop goes on), against a stand-in for the VXI-11 library
// that answers from this file. ThreadSanitizer runs these (make tsan), which it cannot with the
// real library: that one cancels a thread of its own. The stand-in is the library's functions
// defined in the test program, which come before the library's; with the stand-in off they call
// the library's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lxi.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instruments/io/event_wait.h"
#include "instruments/io/visa_session.h"

namespace {

struct StandIn {
    std::atomic<bool> on{false};
    std::atomic<int> connectDelayMs{0}, receiveDelayMs{0}, receivesDone{0};
    std::mutex mutex;  // guards what follows
    std::string sent, reply = "RYN SCOPE,1\n";
    std::vector<int> disconnected;
    std::vector<std::thread::id> threads;
    int nextDevice = 5;
};
StandIn standIn;
const std::thread::id testThread = std::this_thread::get_id();

template <typename Function>
Function library(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        static void* const lxi = dlopen("liblxi.so.1", RTLD_NOW | RTLD_LOCAL);
        symbol = lxi != nullptr ? dlsym(lxi, name) : nullptr;
    }
    Function function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

void seen() {
    std::lock_guard<std::mutex> hold(standIn.mutex);
    standIn.threads.push_back(std::this_thread::get_id());
}

}  // namespace

extern "C" int lxi_init(void) {
    static const auto real = library<int (*)()>("lxi_init");
    return standIn.on ? 0 : real();
}

extern "C" int lxi_connect(const char* address, int port, const char* name, int timeout,
                           lxi_protocol_t protocol) {
    static const auto real =
        library<int (*)(const char*, int, const char*, int, lxi_protocol_t)>("lxi_connect");
    if (!standIn.on) return real(address, port, name, timeout, protocol);
    seen();
    std::this_thread::sleep_for(std::chrono::milliseconds(standIn.connectDelayMs.load()));
    std::lock_guard<std::mutex> hold(standIn.mutex);
    return standIn.nextDevice++;
}

extern "C" int lxi_send(int device, const char* message, int length, int timeout) {
    static const auto real = library<int (*)(int, const char*, int, int)>("lxi_send");
    if (!standIn.on) return real(device, message, length, timeout);
    seen();
    std::lock_guard<std::mutex> hold(standIn.mutex);
    standIn.sent.append(message, static_cast<std::size_t>(length));
    return length;
}

extern "C" int lxi_receive(int device, char* message, int length, int timeout) {
    static const auto real = library<int (*)(int, char*, int, int)>("lxi_receive");
    if (!standIn.on) return real(device, message, length, timeout);
    seen();
    std::this_thread::sleep_for(std::chrono::milliseconds(standIn.receiveDelayMs.load()));
    std::lock_guard<std::mutex> hold(standIn.mutex);
    const int n = std::min(length, static_cast<int>(standIn.reply.size()));
    std::memcpy(message, standIn.reply.data(), static_cast<std::size_t>(n));
    ++standIn.receivesDone;
    return n;
}

extern "C" int lxi_disconnect(int device) {
    static const auto real = library<int (*)(int)>("lxi_disconnect");
    if (!standIn.on) return real(device);
    seen();
    std::lock_guard<std::mutex> hold(standIn.mutex);
    standIn.disconnected.push_back(device);
    return 0;
}

namespace {

namespace visa = instruments::io::visa;
using instruments::io::VisaSession;

class VisaOffThread : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        standIn.sent.clear();
        standIn.disconnected.clear();
        standIn.threads.clear();
        standIn.connectDelayMs = 0;
        standIn.receiveDelayMs = 0;
        standIn.receivesDone = 0;
        standIn.on = true;
    }
    void TearDown() override { standIn.on = false; }
    static std::vector<int> disconnected() {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        return standIn.disconnected;
    }
};

// Each call runs on a worker, its result comes back whole, and the event loop runs meanwhile.
TEST_F(VisaOffThread, EachCallRunsOnAWorkerAndItsResultComesBack) {
    int connectedDevice = 0;
    {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        connectedDevice = standIn.nextDevice;
    }
    standIn.connectDelayMs = 150;
    standIn.receiveDelayMs = 150;
    VisaSession session;
    session.setTimeoutMs(2000);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    ASSERT_EQ(session.open("TCPIP::127.0.0.1::INSTR"), visa::kSuccess);
    EXPECT_GT(ticks, 0) << "the event loop stood still while the library connected";
    ASSERT_EQ(session.write("*IDN?\n"), visa::kSuccess);
    std::string reply;
    ticks = 0;
    EXPECT_GE(session.read(256, reply), visa::kSuccess);
    EXPECT_GT(ticks, 0) << "the event loop stood still while the library read";
    EXPECT_EQ(reply, "RYN SCOPE,1\n");
    {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        EXPECT_EQ(standIn.sent, "*IDN?\n");
        ASSERT_EQ(standIn.threads.size(), 3u);
        for (const auto& id : standIn.threads) EXPECT_NE(id, testThread);
    }
    session.close();  // the device is let go on a thread of its own
    ASSERT_TRUE(::io::waitUntil([&] { return !disconnected().empty(); }, 10000));
    EXPECT_EQ(disconnected(), std::vector<int>{connectedDevice});
}

// A call the library holds past its time-out and the grace is given up: the caller hears a
// failure at once, and what the worker gets later goes where it belongs (a late connection is let
// go, a late reply is dropped), never into the next call.
TEST_F(VisaOffThread, ACallHeldTooLongIsGivenUpAndItsLateResultLetGo) {
    int lateDevice = 0;
    {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        lateDevice = standIn.nextDevice;
    }
    VisaSession session;
    session.setTimeoutMs(100);  // given up after 100 ms and the grace of 500 ms
    standIn.connectDelayMs = 1500;
    EXPECT_EQ(session.open("TCPIP::127.0.0.1::INSTR"), visa::kErrorResourceNotFound);
    EXPECT_FALSE(session.isOpen());
    ASSERT_TRUE(::io::waitUntil([&] { return !disconnected().empty(); }, 10000));
    EXPECT_EQ(disconnected(), std::vector<int>{lateDevice});

    standIn.connectDelayMs = 0;
    ASSERT_EQ(session.open("TCPIP::127.0.0.1::gpib0,2::INSTR"), visa::kSuccess);
    standIn.receiveDelayMs = 1500;
    {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        standIn.reply = "LATE\n";
    }
    std::string reply = "before";
    EXPECT_EQ(session.read(256, reply), visa::kErrorTimeout);
    EXPECT_EQ(reply, "");
    standIn.receiveDelayMs = 0;
    {
        std::lock_guard<std::mutex> hold(standIn.mutex);
        standIn.reply = "NEXT\n";
    }
    EXPECT_GE(session.read(256, reply), visa::kSuccess);
    EXPECT_EQ(reply, "NEXT\n");
    // The late reader and the letting go end before the stand-in is switched off.
    ASSERT_TRUE(::io::waitUntil([&] { return standIn.receivesDone == 2; }, 30000));
    session.close();
    ASSERT_TRUE(::io::waitUntil([&] { return disconnected().size() == 2; }, 10000));
    std::lock_guard<std::mutex> hold(standIn.mutex);
    standIn.reply = "RYN SCOPE,1\n";
}

}  // namespace
