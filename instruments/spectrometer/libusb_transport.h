#pragma once
// UsbTransport on libusb-1.0: the first attached device with the ids is
// opened, its configuration set when needed, interface 0 claimed (a kernel
// driver is detached and given back), and the endpoints' stalls cleared.
// Closing releases the interface and resets the device, without which the
// next open may need the device to be plugged in again, and says whether the
// reset took.

#include <string>

#include "instruments/spectrometer/usb_transport.h"

struct libusb_context;
struct libusb_device_handle;

namespace instruments {

class LibusbTransport : public UsbTransport {
  public:
    LibusbTransport() = default;
    ~LibusbTransport() override;
    LibusbTransport(const LibusbTransport&) = delete;
    LibusbTransport& operator=(const LibusbTransport&) = delete;

    int count(std::uint16_t vendor, const std::vector<std::uint16_t>& products) override;
    UsbStatus open(std::uint16_t vendor, const std::vector<std::uint16_t>& products,
                   std::uint16_t& product) override;
    [[nodiscard]] UsbStatus close() override;
    bool highSpeed() override;
    UsbTransfer bulkWrite(std::uint8_t endpoint, const std::vector<std::uint8_t>& data, int timeoutMs) override;
    UsbTransfer bulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int length, int timeoutMs) override;
    void clearHalt(std::uint8_t endpoint) override;
    UsbStatus reset() override;
    // Looks for the device in libusb's list of attached devices (no traffic to it).
    bool attached() override;
    std::string lastError() const override { return lastError_; }

  private:
    bool init();

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    std::string lastError_;
};

}  // namespace instruments
