#pragma once
// Emulated spectrometers at the kernel's interface: umockdev fakes their sysfs
// entries and device nodes, and this bed answers the usbdevfs requests libusb
// makes on the nodes (claim, submit, reap, discard, clear halt, reset) from
// each EmulatedSpectrometer, the way the kernel and the bus would: a bulk read
// ends at a short packet or when its buffer is full, a packet larger than the
// space left overflows, a halted endpoint fails every transfer with a stall
// until its halt is cleared, and an unplugged device completes what was in
// flight with "shut down" and refuses everything after. The devices run in
// real time: a spectrum asked for comes when the scan under way ends.
//
// Each device plugged in gets the next free port of bus 1 and the next device
// address, as a hub gives them: a device plugged in again comes back at a new
// address (and node). The calls without a device address work on the device
// plugged in last.
//
// The process must run with umockdev's preload library (ctest sets LD_PRELOAD;
// by hand: umockdev-wrapper test_usb). requireEmulation() says loudly when it
// does not.
//
// umockdev answers the requests on a thread of its own: the devices are only
// touched under the bed's lock (configure()). All beds of a process share one
// umockdev testbed, made before main() (see usb_testbed.cpp); a bed takes its
// devices out when it goes, and the next one numbers its devices afresh.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "emulated_spectrometer.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace usbemu {

// Makes the process's one emulated bus, which lasts while what is returned is held. Called once,
// when the environment is set and before any thread starts: the bus's own thread reads the
// environment.
std::shared_ptr<void> makeSharedTestbed();

class UsbTestbed {
  public:
    // The folder of the device nodes of bus 1.
    static constexpr const char* kNodeFolder = "/dev/bus/usb/001/";

    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // "" when devices are emulated in this process, else why not.
    static std::string emulationProblem();

    // Plugs a device in (its sysfs entry and node appear); returns its address.
    int plug(const EmulatedSpectrometer& device);
    // Pulls it out: transfers in flight end, every later request fails, the entry goes.
    void unplug(int address = 0);

    // --- faults of the bus ---
    // Another program holds the interface.
    void claimBusy(bool on, int address = 0);
    // This user may not open the nodes (the open fails with EACCES, also for root).
    void denyAccess(bool on);
    // The endpoint stalls from its next transfer on, until the host clears its halt.
    void stallNext(std::uint8_t endpoint, int address = 0);
    // A reset of the device fails (the kernel's reset returns an input/output error).
    void refuseReset(bool on, int address = 0);
    // The next transfer on the endpoint fails with the error number `error`, what the device has to
    // send staying where it is: its submission is refused (atSubmit; libusb says EIO as an
    // input/output error, ENOMEM as another error), or it ends with that status once afterPackets
    // packets have come into it (EOVERFLOW: an overflow; EPROTO: an input/output error).
    void failNext(std::uint8_t endpoint, int error, bool atSubmit, int afterPackets = 0, int address = 0);

    // Works on the device under the lock.
    void configure(const std::function<void(EmulatedSpectrometer&)>& change, int address = 0);
    // A copy of the device as it is now.
    EmulatedSpectrometer device(int address = 0);
    // The device runs until now, though the host asks nothing: what it has to send by now waits on
    // its endpoints.
    void run(int address = 0);
    // How often the host cleared the halt of an endpoint.
    int haltsCleared(std::uint8_t endpoint, int address = 0);
    bool plugged(int address = 0);

  private:
    struct Urb;
    struct Port;
    Port& port(int address);
    bool handle(Port& port, UMockdevIoctlClient* client);
    void pump(Port& port);
    void finish(Port& port, std::shared_ptr<Urb> urb, int status);
    void disconnect(Port& port);
    static int onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* port);

    UMockdevTestbed* testbed_ = nullptr;
    std::mutex lock_;
    std::vector<std::unique_ptr<Port>> ports_;  // every device plugged in, by time
    int nextAddress_ = 2;                       // 1 is the root hub
};

}  // namespace usbemu
