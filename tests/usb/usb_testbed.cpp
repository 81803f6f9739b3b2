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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace usbemu {

// The node the kernel refuses to open (open_interposer.cpp).
extern std::atomic<bool> gDenyNode;

namespace {
constexpr const char* kDevicePath = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* kProbe = "/sys/devices/ryn-umockdev-probe/emulated";
}  // namespace

struct UsbTestbed::Urb {
    UMockdevIoctlData* data = nullptr;    // struct usbdevfs_urb (a reference of ours)
    UMockdevIoctlData* buffer = nullptr;  // its buffer
    std::uint8_t endpoint = 0;
    int length = 0;
    int actual = 0;
    int status = 0;
    Urb() = default;
    Urb(const Urb&) = delete;
    Urb& operator=(const Urb&) = delete;
    ~Urb() {
        if (buffer != nullptr) g_object_unref(buffer);
        if (data != nullptr) g_object_unref(data);
    }
};

UsbTestbed::UsbTestbed() {
    testbed_ = umockdev_testbed_new();
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbTestbed::onIoctl), this);
    umockdev_testbed_attach_ioctl(testbed_, kNode, handler_, nullptr);
    // A device no USB library looks at, whose attribute only the emulated sysfs has.
    g_free(umockdev_testbed_add_device(testbed_, "platform", "ryn-umockdev-probe", nullptr, "emulated", "1",
                                       nullptr, nullptr));
}

UsbTestbed::~UsbTestbed() {
    gDenyNode = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        pending_.clear();
        completed_.clear();
    }
    umockdev_testbed_detach_ioctl(testbed_, kNode, nullptr);
    g_object_unref(handler_);
    g_object_unref(testbed_);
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

void UsbTestbed::plug(const EmulatedSpectrometer& device) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        device_ = device;
        present_ = true;
        gone_ = false;
        unplugWhenDrained_ = false;
        halted_.clear();
    }
    GError* error = nullptr;
    umockdev_testbed_add_from_string(testbed_, device.sysfsRecord(kDevicePath).c_str(), &error);
    if (error != nullptr) {
        const std::string what = error->message;
        g_error_free(error);
        throw std::runtime_error("the emulated spectrometer cannot be added: " + what);
    }
    syspath_ = std::string("/sys") + kDevicePath;
}

void UsbTestbed::unplug() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        disconnect();
        if (!present_) return;
        present_ = false;
    }
    umockdev_testbed_uevent(testbed_, syspath_.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, syspath_.c_str());
}

void UsbTestbed::claimBusy(bool on) {
    std::lock_guard<std::mutex> hold(lock_);
    claimBusy_ = on;
}

void UsbTestbed::denyAccess(bool on) {
    gDenyNode = on;
}

void UsbTestbed::stallNext(std::uint8_t endpoint) {
    std::lock_guard<std::mutex> hold(lock_);
    stallNext_.insert(endpoint);
}

void UsbTestbed::configure(const std::function<void(EmulatedSpectrometer&)>& change) {
    std::lock_guard<std::mutex> hold(lock_);
    change(device_);
}

EmulatedSpectrometer UsbTestbed::device() {
    std::lock_guard<std::mutex> hold(lock_);
    return device_;
}

int UsbTestbed::haltsCleared(std::uint8_t endpoint) {
    std::lock_guard<std::mutex> hold(lock_);
    return cleared_[endpoint];
}

bool UsbTestbed::plugged() {
    std::lock_guard<std::mutex> hold(lock_);
    return present_ && !gone_;
}

int UsbTestbed::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    return static_cast<UsbTestbed*>(self)->handle(client) ? TRUE : FALSE;
}

void UsbTestbed::finish(std::shared_ptr<Urb> urb, int status) {
    urb->status = status;
    std::erase(pending_, urb);
    completed_.push_back(std::move(urb));
}

void UsbTestbed::disconnect() {
    gone_ = true;
    unplugWhenDrained_ = false;
    // What was in flight ends as the kernel ends it when the device goes.
    const auto flying = pending_;
    for (const auto& urb : flying) finish(urb, -ESHUTDOWN);
}

void UsbTestbed::pump() {
    bool progress = true;
    while (progress && !gone_) {
        progress = false;
        std::set<std::uint8_t> seen;
        for (const auto& urb : std::vector<std::shared_ptr<Urb>>(pending_)) {
            const std::uint8_t ep = urb->endpoint;
            if (!seen.insert(ep).second) continue;  // the first transfer of each endpoint only
            if (stallNext_.erase(ep) != 0) halted_[ep] = true;
            if (halted_[ep]) {
                finish(urb, -EPIPE);
                progress = true;
                continue;
            }
            auto& queue = device_.queued[ep];
            while (!queue.empty()) {
                const Bytes packet = queue.front();
                queue.pop_front();
                if (static_cast<int>(packet.size()) > urb->length - urb->actual) {
                    finish(urb, -EOVERFLOW);  // the packet is lost with the transfer
                    progress = true;
                    break;
                }
                std::memcpy(urb->buffer->data + urb->actual, packet.data(), packet.size());
                urb->actual += static_cast<int>(packet.size());
                // A short packet ends a transfer, as does a full buffer.
                if (static_cast<int>(packet.size()) < device_.packetSize() || urb->actual == urb->length) {
                    finish(urb, 0);
                    progress = true;
                    break;
                }
            }
        }
        if (unplugWhenDrained_) {
            bool empty = true;
            for (const auto& [ep, queue] : device_.queued) empty = empty && queue.empty();
            if (empty) disconnect();
        }
    }
}

bool UsbTestbed::handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard<std::mutex> hold(lock_);
    const auto answer = [&](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        return true;
    };
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    if (gone_ && !(reap && !completed_.empty())) return answer(-1, ENODEV);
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
            return claimBusy_ ? answer(-1, EBUSY) : answer(0, 0);
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESETEP:
            return answer(0, 0);
        case USBDEVFS_RESET:
            device_.reset();
            halted_.clear();
            return answer(0, 0);
        case USBDEVFS_GETDRIVER:
            return answer(-1, ENODATA);  // no kernel driver holds it
        case USBDEVFS_CLEAR_HALT: {
            UMockdevIoctlData* ep = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
            unsigned int endpoint = 0;
            std::memcpy(&endpoint, ep->data, sizeof endpoint);
            g_object_unref(ep);
            halted_[static_cast<std::uint8_t>(endpoint)] = false;
            ++cleared_[static_cast<std::uint8_t>(endpoint)];
            return answer(0, 0);
        }
        case USBDEVFS_SUBMITURB: {
            auto urb = std::make_shared<Urb>();
            urb->data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
            auto* u = reinterpret_cast<usbdevfs_urb*>(urb->data->data);
            if (u->type != USBDEVFS_URB_TYPE_BULK || u->buffer_length <= 0) return answer(-1, EINVAL);
            urb->endpoint = u->endpoint;
            urb->length = u->buffer_length;
            urb->buffer = umockdev_ioctl_data_resolve(urb->data, offsetof(usbdevfs_urb, buffer),
                                                      static_cast<gsize>(u->buffer_length), nullptr);
            pending_.push_back(urb);
            if ((urb->endpoint & 0x80) == 0) {
                if (stallNext_.erase(urb->endpoint) != 0) halted_[urb->endpoint] = true;
                if (halted_[urb->endpoint]) {
                    finish(urb, -EPIPE);
                } else {
                    const Bytes bytes(urb->buffer->data, urb->buffer->data + urb->length);
                    const bool unplugging = device_.unplugAfterPackets >= 0 && bytes == Bytes{0x09};
                    device_.command(bytes);
                    if (unplugging) {
                        device_.unplugAfterPackets = -1;
                        unplugWhenDrained_ = true;
                    }
                    urb->actual = urb->length;
                    finish(urb, 0);
                }
            }
            pump();
            return answer(0, 0);
        }
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: {
            if (completed_.empty()) return answer(-1, EAGAIN);
            const auto urb = completed_.front();
            completed_.erase(completed_.begin());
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
            for (const auto& urb : pending_) {
                if (urb->data->client_addr == address) {
                    finish(urb, -ENOENT);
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
