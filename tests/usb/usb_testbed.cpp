#include "usb_testbed.h"

#include <linux/ioctl.h>
#include <umockdev.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <linux/usbdevice_fs.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace usbemu {

// The nodes the kernel refuses to open (open_interposer.cpp).
extern std::atomic<bool> gDenyNodes;

namespace {
constexpr const char* kHubPath = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* kProbe = "/sys/devices/ryn-umockdev-probe/emulated";

// umockdev's testbed puts its folder into the environment (UMOCKDEV_DIR) when it is made and takes
// it out when it goes, and the preload library reads that variable in every file call of every
// thread. Made while a test runs, that setenv raced the getenv of the threads Qt and GLib had
// started by then (a test once died at its start). The testbed's own thread reads the environment
// too (GLib's error texts look up the character set), so it may not start before main() has set
// the environment either: a testbed made as a static, before main(), raced main()'s setenv (a test
// program died at its start in GLib's getenv). So the process has one testbed, made by
// makeSharedTestbed() once main() has set the environment and before it starts any thread, and
// kept until main() ends (its folder is in the run's own temporary folder, which goes then); each
// UsbTestbed adds its devices to it and takes them out again.
struct SharedTestbed {
    UMockdevTestbed* bed = nullptr;
    SharedTestbed() {
        bed = umockdev_testbed_new();
        // A device no USB library looks at, whose attribute only the emulated sysfs has.
        g_free(umockdev_testbed_add_device(bed, "platform", "ryn-umockdev-probe", nullptr, "emulated", "1", nullptr,
                                           nullptr));
    }
    ~SharedTestbed() { g_object_unref(bed); }
    SharedTestbed(const SharedTestbed&) = delete;
    SharedTestbed& operator=(const SharedTestbed&) = delete;
};
SharedTestbed* gShared = nullptr;  // while the holder makeSharedTestbed() gave lives
}  // namespace

std::shared_ptr<void> makeSharedTestbed() {
    auto bed = std::make_shared<SharedTestbed>();
    gShared = bed.get();
    return {bed.get(), [bed](void*) mutable {
                gShared = nullptr;
                bed.reset();
            }};
}

struct UsbTestbed::Urb {
    UMockdevIoctlData* data = nullptr;    // struct usbdevfs_urb (a reference of ours)
    UMockdevIoctlData* buffer = nullptr;  // its buffer
    std::uint8_t endpoint = 0;
    int length = 0;
    int actual = 0;
    int packets = 0;  // packets that came into it
    int status = 0;
    Urb() = default;
    Urb(const Urb&) = delete;
    Urb& operator=(const Urb&) = delete;
    ~Urb() {
        if (buffer != nullptr) g_object_unref(buffer);
        if (data != nullptr) g_object_unref(data);
    }
};

// One device on the bus, at one address.
struct UsbTestbed::Port {
    // Set once the port is whole, before its handler is attached, and read first by the handler on
    // umockdev's thread. The handler gets the port through GLib's signal machinery, whose locks
    // ThreadSanitizer does not see (tests/tsan.supp); this release and acquire pair is the
    // handover it can see, and everything else of the port is read under the bed's lock.
    std::atomic<UsbTestbed*> bed{nullptr};
    int address = 0;
    int hubPort = 0;
    std::string node, syspath;
    UMockdevIoctlBase* handler = nullptr;
    EmulatedSpectrometer device;
    bool present = false;
    bool gone = false;
    bool claimBusy = false;
    bool refuseReset = false;
    std::set<std::uint8_t> stallNext;
    struct Failure {
        int error = 0;
        bool atSubmit = false;
        int afterPackets = 0;
    };
    std::map<std::uint8_t, Failure> failNext;
    std::map<std::uint8_t, bool> halted;
    std::map<std::uint8_t, int> cleared;
    std::vector<std::shared_ptr<Urb>> pending;
    std::vector<std::shared_ptr<Urb>> completed;
};

UsbTestbed::UsbTestbed() : testbed_(gShared->bed) {}

UsbTestbed::~UsbTestbed() {
    gDenyNodes = false;
    for (const auto& p : ports_) {
        bool present = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            p->pending.clear();
            p->completed.clear();
            present = p->present;
            p->present = false;
        }
        umockdev_testbed_detach_ioctl(testbed_, p->node.c_str(), nullptr);
        g_object_unref(p->handler);
        // The next bed of this process finds the bus empty.
        if (present) umockdev_testbed_remove_device(testbed_, p->syspath.c_str());
    }
}

std::string UsbTestbed::emulationProblem() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr)
        return "this test needs umockdev's preload library: run it through ctest, or as umockdev-wrapper "
               "<test "
               "program> (package umockdev, installed by scripts/install-deps)";
    std::ifstream probe(kProbe);
    std::string value;
    if (!(probe >> value) || value != "1")
        return "umockdev's preload library is loaded but the emulated sysfs cannot be read (" +
               std::string(kProbe) + ")";
    return {};
}

UsbTestbed::Port& UsbTestbed::port(int address) {
    for (auto it = ports_.rbegin(); it != ports_.rend(); ++it)
        if (address == 0 || (*it)->address == address) return **it;
    throw std::logic_error("no emulated device at address " + std::to_string(address));
}

int UsbTestbed::plug(const EmulatedSpectrometer& device) {
    auto p = std::make_unique<Port>();
    {
        std::lock_guard<std::mutex> hold(lock_);
        p->address = nextAddress_++;
        // The first hub port no device is in.
        std::set<int> taken;
        for (const auto& q : ports_)
            if (q->present) taken.insert(q->hubPort);
        p->hubPort = 1;
        while (taken.count(p->hubPort) != 0) ++p->hubPort;
        char number[4];
        std::snprintf(number, sizeof number, "%03d", p->address);
        p->node = std::string(kNodeFolder) + number;
        p->syspath = std::string(kHubPath) + "/1-" + std::to_string(p->hubPort);
        p->device = device;
        p->device.now = p->device.scanStart = EmulatedSpectrometer::Clock::now();
        p->present = true;
    }
    p->bed.store(this, std::memory_order_release);
    p->handler = umockdev_ioctl_base_new();
    g_signal_connect(p->handler, "handle-ioctl", G_CALLBACK(&UsbTestbed::onIoctl), p.get());
    umockdev_testbed_attach_ioctl(testbed_, p->node.c_str(), p->handler, nullptr);
    const std::string record = device.sysfsRecord(p->syspath, p->address);
    Port& added = *p;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ports_.push_back(std::move(p));
    }
    GError* error = nullptr;
    umockdev_testbed_add_from_string(testbed_, record.c_str(), &error);
    if (error != nullptr) {
        const std::string what = error->message;
        g_error_free(error);
        throw std::runtime_error("the emulated spectrometer cannot be added: " + what);
    }
    std::lock_guard<std::mutex> hold(lock_);
    added.syspath = "/sys" + added.syspath;
    return added.address;
}

void UsbTestbed::unplug(int address) {
    std::string syspath;
    {
        std::lock_guard<std::mutex> hold(lock_);
        Port& p = port(address);
        disconnect(p);
        if (!p.present) return;
        p.present = false;
        syspath = p.syspath;
    }
    umockdev_testbed_uevent(testbed_, syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, syspath.c_str());
}

void UsbTestbed::claimBusy(bool on, int address) {
    std::lock_guard<std::mutex> hold(lock_);
    port(address).claimBusy = on;
}

void UsbTestbed::denyAccess(bool on) {
    gDenyNodes = on;
}

void UsbTestbed::stallNext(std::uint8_t endpoint, int address) {
    std::lock_guard<std::mutex> hold(lock_);
    port(address).stallNext.insert(endpoint);
}

void UsbTestbed::refuseReset(bool on, int address) {
    std::lock_guard<std::mutex> hold(lock_);
    port(address).refuseReset = on;
}

void UsbTestbed::failNext(std::uint8_t endpoint, int error, bool atSubmit, int afterPackets, int address) {
    std::lock_guard<std::mutex> hold(lock_);
    port(address).failNext[endpoint] = {error, atSubmit, afterPackets};
}

void UsbTestbed::configure(const std::function<void(EmulatedSpectrometer&)>& change, int address) {
    std::lock_guard<std::mutex> hold(lock_);
    change(port(address).device);
}

EmulatedSpectrometer UsbTestbed::device(int address) {
    std::lock_guard<std::mutex> hold(lock_);
    return port(address).device;
}

void UsbTestbed::run(int address) {
    std::lock_guard<std::mutex> hold(lock_);
    pump(port(address));
}

int UsbTestbed::haltsCleared(std::uint8_t endpoint, int address) {
    std::lock_guard<std::mutex> hold(lock_);
    return port(address).cleared[endpoint];
}

bool UsbTestbed::plugged(int address) {
    std::lock_guard<std::mutex> hold(lock_);
    if (ports_.empty()) return false;
    const Port& p = port(address);
    return p.present && !p.gone;
}

int UsbTestbed::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* port) {
    auto* p = static_cast<Port*>(port);
    return p->bed.load(std::memory_order_acquire)->handle(*p, client) ? TRUE : FALSE;
}

void UsbTestbed::finish(Port& p, std::shared_ptr<Urb> urb, int status) {
    urb->status = status;
    std::erase(p.pending, urb);
    p.completed.push_back(std::move(urb));
}

void UsbTestbed::disconnect(Port& p) {
    p.gone = true;
    p.device.unplugWhenDrained = false;
    // What was in flight ends as the kernel ends it when the device goes.
    const auto flying = p.pending;
    for (const auto& urb : flying) finish(p, urb, -ESHUTDOWN);
}

void UsbTestbed::pump(Port& p) {
    if (p.gone) return;
    // The device has run until now: the scans asked for that have ended are queued.
    p.device.advance(EmulatedSpectrometer::Clock::now());
    bool progress = true;
    while (progress && !p.gone) {
        progress = false;
        std::set<std::uint8_t> seen;
        for (const auto& urb : std::vector<std::shared_ptr<Urb>>(p.pending)) {
            const std::uint8_t ep = urb->endpoint;
            if (!seen.insert(ep).second) continue;  // the first transfer of each endpoint only
            if (p.stallNext.erase(ep) != 0) p.halted[ep] = true;
            if (p.halted[ep]) {
                finish(p, urb, -EPIPE);
                progress = true;
                continue;
            }
            auto& queue = p.device.queued[ep];
            const auto failing = p.failNext.find(ep);
            if (failing != p.failNext.end() && !failing->second.atSubmit &&
                urb->packets >= failing->second.afterPackets) {
                const int error = failing->second.error;
                p.failNext.erase(failing);
                finish(p, urb, -error);
                progress = true;
                continue;
            }
            while (!queue.empty()) {
                if (failing != p.failNext.end() && !failing->second.atSubmit &&
                    urb->packets >= failing->second.afterPackets) {
                    progress = true;  // it fails at the next look at it
                    break;
                }
                const Bytes packet = queue.front();
                queue.pop_front();
                if (static_cast<int>(packet.size()) > urb->length - urb->actual) {
                    finish(p, urb, -EOVERFLOW);  // the packet is lost with the transfer
                    progress = true;
                    break;
                }
                std::memcpy(urb->buffer->data + urb->actual, packet.data(), packet.size());
                urb->actual += static_cast<int>(packet.size());
                ++urb->packets;
                // A short packet ends a transfer, as does a full buffer.
                if (static_cast<int>(packet.size()) < p.device.packetSize() || urb->actual == urb->length) {
                    finish(p, urb, 0);
                    progress = true;
                    break;
                }
            }
        }
        if (p.device.unplugWhenDrained) {
            bool empty = true;
            for (const auto& [ep, queue] : p.device.queued) empty = empty && queue.empty();
            if (empty) disconnect(p);
        }
        // What is held leaves once the host reads the endpoint named: it comes during that read.
        if (!progress && !p.gone && p.device.releaseOnRead) {
            const std::uint8_t ep = *p.device.releaseOnRead;
            if (std::any_of(p.pending.begin(), p.pending.end(),
                            [ep](const auto& urb) { return urb->endpoint == ep; })) {
                p.device.releaseOnRead.reset();
                p.device.releaseAt(EmulatedSpectrometer::Clock::now() +
                                   std::chrono::milliseconds(p.device.releaseDelayMs));
                p.device.advance(EmulatedSpectrometer::Clock::now());
                progress = true;
            }
        }
    }
}

bool UsbTestbed::handle(Port& p, UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard<std::mutex> hold(lock_);
    const auto answer = [&](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        return true;
    };
    pump(p);
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    if (p.gone && !(reap && !p.completed.empty())) return answer(-1, ENODEV);
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
            const std::uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(caps->data, &value, sizeof value);
            g_object_unref(caps);
            return answer(0, 0);
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
            return p.claimBusy ? answer(-1, EBUSY) : answer(0, 0);
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESETEP:
            return answer(0, 0);
        case USBDEVFS_RESET:
            if (p.refuseReset) return answer(-1, EIO);
            p.device.reset();
            p.halted.clear();
            return answer(0, 0);
        case USBDEVFS_GETDRIVER:
            return answer(-1, ENODATA);  // no kernel driver holds it
        case USBDEVFS_CLEAR_HALT: {
            UMockdevIoctlData* ep = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
            unsigned int endpoint = 0;
            std::memcpy(&endpoint, ep->data, sizeof endpoint);
            g_object_unref(ep);
            p.halted[static_cast<std::uint8_t>(endpoint)] = false;
            ++p.cleared[static_cast<std::uint8_t>(endpoint)];
            return answer(0, 0);
        }
        case USBDEVFS_SUBMITURB: {
            auto urb = std::make_shared<Urb>();
            urb->data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
            auto* u = reinterpret_cast<usbdevfs_urb*>(urb->data->data);
            if (u->type != USBDEVFS_URB_TYPE_BULK || u->buffer_length <= 0) return answer(-1, EINVAL);
            if (const auto failing = p.failNext.find(u->endpoint);
                failing != p.failNext.end() && failing->second.atSubmit) {
                const int error = failing->second.error;
                p.failNext.erase(failing);
                return answer(-1, error);
            }
            urb->endpoint = u->endpoint;
            urb->length = u->buffer_length;
            urb->buffer = umockdev_ioctl_data_resolve(urb->data, offsetof(usbdevfs_urb, buffer),
                                                      static_cast<gsize>(u->buffer_length), nullptr);
            p.pending.push_back(urb);
            if ((urb->endpoint & 0x80) == 0) {
                if (p.stallNext.erase(urb->endpoint) != 0) p.halted[urb->endpoint] = true;
                if (p.halted[urb->endpoint]) {
                    finish(p, urb, -EPIPE);
                } else {
                    p.device.command(Bytes(urb->buffer->data, urb->buffer->data + urb->length));
                    urb->actual = urb->length;
                    finish(p, urb, 0);
                }
            }
            pump(p);
            return answer(0, 0);
        }
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: {
            if (p.completed.empty()) return answer(-1, EAGAIN);
            const auto urb = p.completed.front();
            p.completed.erase(p.completed.begin());
            auto* u = reinterpret_cast<usbdevfs_urb*>(urb->data->data);
            u->status = urb->status;
            u->actual_length = urb->actual;
            UMockdevIoctlData* where = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
            umockdev_ioctl_data_set_ptr(where, 0, urb->data);
            g_object_unref(where);
            return answer(0, 0);
        }
        case USBDEVFS_DISCARDURB: {
            gulong address = 0;
            std::memcpy(&address, arg->data, sizeof address);
            for (const auto& urb : p.pending) {
                if (urb->data->client_addr == address) {
                    finish(p, urb, -ENOENT);
                    return answer(0, 0);
                }
            }
            return answer(-1, EINVAL);
        }
        default:
            return false;
    }
}

}  // namespace usbemu

namespace testsupport {
// The test program's main() calls it once its environment is set (support/test_main.cpp).
std::shared_ptr<void> makeProcessFixtures() { return usbemu::makeSharedTestbed(); }
}  // namespace testsupport
