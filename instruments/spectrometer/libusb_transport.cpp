/*
 * Finds, opens and talks to one USB device at a time through libusb, translating its codes to
 * UsbStatus. The context is created on first use and kept until destruction, while handle_ exists
 * only between a successful open and a close or a reset that loses the device. Transfers need that
 * handle and answer NoDevice without it. lastError_ receives text when the context or the device
 * list fails in count or open; later failures in open are told by the status alone.
 */
#include "instruments/spectrometer/libusb_transport.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>

namespace instruments {

namespace {

UsbStatus statusOf(int code) {
    switch (code) {
        case LIBUSB_SUCCESS: return UsbStatus::Ok;
        case LIBUSB_ERROR_NOT_FOUND: return UsbStatus::NotFound;
        case LIBUSB_ERROR_ACCESS: return UsbStatus::Access;
        case LIBUSB_ERROR_BUSY: return UsbStatus::Busy;
        case LIBUSB_ERROR_NO_DEVICE: return UsbStatus::NoDevice;
        case LIBUSB_ERROR_TIMEOUT: return UsbStatus::Timeout;
        case LIBUSB_ERROR_OVERFLOW: return UsbStatus::Overflow;
        case LIBUSB_ERROR_PIPE: return UsbStatus::Pipe;
        case LIBUSB_ERROR_IO: return UsbStatus::Io;
        // Codes with no counterpart above, such as LIBUSB_ERROR_NO_MEM, end here.
        default: return UsbStatus::Other;
    }
}

bool matches(const libusb_device_descriptor& d, std::uint16_t vendor, const std::vector<std::uint16_t>& products) {
    return d.idVendor == vendor && std::find(products.begin(), products.end(), d.idProduct) != products.end();
}

}  // namespace

LibusbTransport::~LibusbTransport() {
    // The handle belongs to the context, so it has to be closed before libusb_exit.
    static_cast<void>(close());
    if (context_ != nullptr) libusb_exit(context_);
}

bool LibusbTransport::init() {
    if (context_ != nullptr) return true;
    const int rc = libusb_init(&context_);
    if (rc != LIBUSB_SUCCESS) {
        // A null context makes the next call try again instead of taking the failed one for ready.
        context_ = nullptr;
        lastError_ = libusb_strerror(rc);
        return false;
    }
    return true;
}

// Returns 0 both when nothing matches and when listing fails; only a non-empty lastError_ tells
// the two apart.
int LibusbTransport::count(std::uint16_t vendor, const std::vector<std::uint16_t>& products) {
    lastError_.clear();
    if (!init()) return 0;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) {
        lastError_ = libusb_strerror(static_cast<int>(n));
        return 0;
    }
    int found = 0;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) == LIBUSB_SUCCESS && matches(d, vendor, products)) ++found;
    }
    libusb_free_device_list(list, 1);
    return found;
}

// Takes the first match in list order. product is written as soon as a match is found, even if
// opening it then fails; every failure leaves handle_ null.
UsbStatus LibusbTransport::open(std::uint16_t vendor, const std::vector<std::uint16_t>& products,
                                std::uint16_t& product) {
    // A caller that must know whether the device was reset has closed it first.
    static_cast<void>(close());
    lastError_.clear();
    if (!init()) return UsbStatus::Other;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) {
        lastError_ = libusb_strerror(static_cast<int>(n));
        return statusOf(static_cast<int>(n));
    }
    libusb_device* chosen = nullptr;
    for (ssize_t i = 0; i < n && chosen == nullptr; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) == LIBUSB_SUCCESS && matches(d, vendor, products)) {
            chosen = list[i];
            product = d.idProduct;
        }
    }
    int rc = chosen == nullptr ? LIBUSB_ERROR_NOT_FOUND : libusb_open(chosen, &handle_);
    // The list holds the reference that keeps chosen alive, so it is freed only after libusb_open
    // has taken its own.
    libusb_free_device_list(list, 1);
    if (rc != LIBUSB_SUCCESS) {
        handle_ = nullptr;
        return statusOf(rc);
    }
    // Has to precede the claim, which is when libusb detaches a kernel driver. Platforms without
    // this feature return an error, which is ignored, and the claim decides.
    libusb_set_auto_detach_kernel_driver(handle_, 1);
    // The device has one configuration: set it when another one is active.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_config_descriptor(libusb_get_device(handle_), 0, &config) == LIBUSB_SUCCESS) {
        const int wanted = config->bConfigurationValue;
        libusb_free_config_descriptor(config);
        int active = 0;
        // Setting the configuration already active would cause a light reset, hence the
        // comparison. It is done before the claim because a configuration cannot be changed while
        // an interface is claimed. If either value cannot be read, the active configuration is
        // kept.
        if (libusb_get_configuration(handle_, &active) == LIBUSB_SUCCESS && active != wanted) {
            rc = libusb_set_configuration(handle_, wanted);
            if (rc != LIBUSB_SUCCESS) {
                libusb_close(handle_);
                handle_ = nullptr;
                return statusOf(rc);
            }
        }
    }
    rc = libusb_claim_interface(handle_, 0);
    if (rc != LIBUSB_SUCCESS) {
        libusb_close(handle_);
        handle_ = nullptr;
        return statusOf(rc);
    }
    // Bit 7 of the address marks an IN endpoint, so this covers one OUT and two IN. A stall left
    // from earlier use would otherwise fail the first transfer; the results are ignored.
    for (const std::uint8_t ep : {0x01, 0x81, 0x82}) libusb_clear_halt(handle_, ep);
    return UsbStatus::Ok;
}

UsbStatus LibusbTransport::close() {
    if (handle_ == nullptr) return UsbStatus::Ok;
    libusb_release_interface(handle_, 0);
    // The reset needs an open handle, so it comes before libusb_close. The handle is given up
    // whatever the result, and a second close returns Ok.
    const int rc = libusb_reset_device(handle_);
    libusb_close(handle_);
    handle_ = nullptr;
    // It came back as another device, or is gone.
    if (rc == LIBUSB_ERROR_NOT_FOUND || rc == LIBUSB_ERROR_NO_DEVICE) return UsbStatus::NoDevice;
    return statusOf(rc);
}

bool LibusbTransport::highSpeed() {
    // The speed constants rise with speed, so SuperSpeed passes too, while an unknown speed, 0,
    // does not.
    return handle_ != nullptr && libusb_get_device_speed(libusb_get_device(handle_)) >= LIBUSB_SPEED_HIGH;
}

UsbTransfer LibusbTransport::bulkWrite(std::uint8_t endpoint, const std::vector<std::uint8_t>& data,
                                       int timeoutMs) {
    if (handle_ == nullptr) return {UsbStatus::NoDevice, 0};
    std::vector<std::uint8_t> bytes = data;  // libusb takes a non-const buffer
    int done = 0;
    // libusb takes a timeout of 0 as no limit, and a negative one would turn into a huge unsigned
    // value, so 1 ms is the least passed.
    const int rc = libusb_bulk_transfer(handle_, endpoint, bytes.data(), static_cast<int>(bytes.size()), &done,
                                        static_cast<unsigned>(std::max(timeoutMs, 1)));
    // The byte count is returned with failures too, since a transfer that times out may have moved
    // part of the data.
    return {statusOf(rc), done};
}

// buffer must have room for length bytes. A length that is not a multiple of the endpoint's packet
// size can end in Overflow when the device sends more than was asked for.
UsbTransfer LibusbTransport::bulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int length, int timeoutMs) {
    if (handle_ == nullptr) return {UsbStatus::NoDevice, 0};
    int done = 0;
    const int rc = libusb_bulk_transfer(handle_, endpoint, buffer, length, &done,
                                        static_cast<unsigned>(std::max(timeoutMs, 1)));
    return {statusOf(rc), done};
}

bool LibusbTransport::attached() {
    if (handle_ == nullptr) return false;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) return true;  // cannot tell: the next transfer will
    libusb_device* mine = libusb_get_device(handle_);
    bool found = false;
    // Comparing pointers works because the open handle keeps its device object alive; a device
    // plugged in again is listed as a new object and does not match.
    for (ssize_t i = 0; i < n && !found; ++i) found = list[i] == mine;
    libusb_free_device_list(list, 1);
    return found;
}

void LibusbTransport::clearHalt(std::uint8_t endpoint) {
    if (handle_ != nullptr) libusb_clear_halt(handle_, endpoint);
}

// Unlike close, this keeps the handle after success and after other errors; only on NoDevice must
// open be called again.
UsbStatus LibusbTransport::reset() {
    if (handle_ == nullptr) return UsbStatus::NoDevice;
    // libusb claims the interface again after the reset.
    const int rc = libusb_reset_device(handle_);
    if (rc == LIBUSB_ERROR_NOT_FOUND || rc == LIBUSB_ERROR_NO_DEVICE) {
        // It came back as another device (or not at all): this handle is of no further use.
        libusb_close(handle_);
        handle_ = nullptr;
        return UsbStatus::NoDevice;
    }
    return statusOf(rc);
}

}  // namespace instruments
