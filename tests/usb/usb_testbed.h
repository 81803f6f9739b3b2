#pragma once
// An emulated spectrometer at the kernel's interface: umockdev fakes its sysfs
// entry and device node, and this bed answers the usbdevfs requests libusb
// makes on the node (claim, submit, reap, discard, clear halt, reset) from the
// EmulatedSpectrometer, the way the kernel and the bus would: a bulk read ends
// at a short packet or when its buffer is full, a packet larger than the space
// left overflows, a halted endpoint fails every transfer with a stall until its
// halt is cleared, and an unplugged device completes what was in flight with
// "shut down" and refuses everything after.
//
// The process must run with umockdev's preload library (ctest sets LD_PRELOAD;
// by hand: umockdev-wrapper test_usb). requireEmulation() says loudly when it
// does not.
//
// umockdev answers the requests on a thread of its own: the device is only
// touched under the bed's lock (configure()).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "emulated_spectrometer.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace usbemu {

class UsbTestbed {
  public:
    static constexpr const char* kNode = "/dev/bus/usb/001/002";

    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // "" when devices are emulated in this process, else why not.
    static std::string emulationProblem();

    // Plugs the device in (its sysfs entry and node appear).
    void plug(const EmulatedSpectrometer& device);
    // Pulls it out: transfers in flight end, every later request fails, the entry goes.
    void unplug();

    // --- faults of the bus ---
    // Another program holds the interface.
    void claimBusy(bool on);
    // This user may not open the node (the open fails with EACCES, also for root).
    void denyAccess(bool on);
    // The endpoint stalls from its next transfer on, until the host clears its halt.
    void stallNext(std::uint8_t endpoint);

    // Works on the device under the lock.
    void configure(const std::function<void(EmulatedSpectrometer&)>& change);
    // A copy of the device as it is now.
    EmulatedSpectrometer device();
    // How often the host cleared the halt of an endpoint.
    int haltsCleared(std::uint8_t endpoint);
    bool plugged();

  private:
    struct Urb;
    bool handle(UMockdevIoctlClient* client);
    void pump();
    void finish(std::shared_ptr<Urb> urb, int status);
    void disconnect();
    static int onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);

    UMockdevTestbed* testbed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    std::string syspath_;
    std::mutex lock_;
    EmulatedSpectrometer device_;
    bool present_ = false;
    bool gone_ = false;
    bool unplugWhenDrained_ = false;
    bool claimBusy_ = false;
    std::set<std::uint8_t> stallNext_;
    std::map<std::uint8_t, bool> halted_;
    std::map<std::uint8_t, int> cleared_;
    std::vector<std::shared_ptr<Urb>> pending_;
    std::vector<std::shared_ptr<Urb>> completed_;
};

}  // namespace usbemu
