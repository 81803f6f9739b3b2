#pragma once
// A VISA session to one instrument, addressed by a VISA resource string.
//
//   TCPIP[n]::host::INSTR            VXI-11 through liblxi (device "inst0")
//   TCPIP[n]::host::gpib0,2::INSTR   VXI-11 through a LAN/GPIB gateway (device "gpib0,2")
//   TCPIP[n]::host::port::SOCKET     raw TCP socket (each write is one message ended by a line feed)
//
// Status codes and flush masks carry the values of the VISA standard, so the
// drivers above can report them as the instrument library would. Every wait is
// an event-loop wait: nothing here blocks the event loop for more than ~50 ms.
// A session is not re-entrant: an operation started from an event handler that
// runs while another operation of the same session waits is refused with
// kErrorResourceLocked, so replies never interleave.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace instruments::io {

using ViStatus = std::int32_t;

namespace visa {
constexpr ViStatus kSuccess = 0;
constexpr ViStatus kSuccessTermChar = 0x3FFF0005;
constexpr ViStatus kSuccessMaxCount = 0x3FFF0006;
constexpr ViStatus kErrorSystem = static_cast<ViStatus>(0xBFFF0000u);
constexpr ViStatus kErrorInvalidObject = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus kErrorResourceLocked = static_cast<ViStatus>(0xBFFF000Fu);
constexpr ViStatus kErrorResourceNotFound = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus kErrorInvalidResourceName = static_cast<ViStatus>(0xBFFF0012u);
constexpr ViStatus kErrorTimeout = static_cast<ViStatus>(0xBFFF0015u);
constexpr ViStatus kErrorIo = static_cast<ViStatus>(0xBFFF003Eu);
constexpr ViStatus kErrorConnectionLost = static_cast<ViStatus>(0xBFFF00A6u);

// viFlush masks.
constexpr std::uint16_t kReadBuf = 1;
constexpr std::uint16_t kWriteBuf = 2;
constexpr std::uint16_t kReadBufDiscard = 4;
constexpr std::uint16_t kWriteBufDiscard = 8;
}  // namespace visa

// A parsed resource string.
struct VisaResource {
    enum class Kind { Instr, Socket };
    Kind kind = Kind::Instr;
    std::string host;
    std::string device;  // VXI-11 device name for Instr ("inst0", "gpib0,2")
    int port = 0;        // for Socket

    static std::optional<VisaResource> parse(std::string_view resource);
};

class VisaTransport;

class VisaSession {
  public:
    VisaSession();
    ~VisaSession();
    VisaSession(const VisaSession&) = delete;
    VisaSession& operator=(const VisaSession&) = delete;

    // viOpen: opens the resource (closing an earlier one). Unknown forms give
    // kErrorInvalidResourceName, an instrument that does not answer kErrorResourceNotFound.
    ViStatus open(const std::string& resource);
    // viClose.
    void close();
    bool isOpen() const;
    const std::string& resource() const { return resource_; }

    // viWrite: the bytes as given.
    ViStatus write(std::string_view bytes);
    // viRead: at most maxCount bytes into out. A read ends at maxCount, at the
    // end of the instrument's message, or (raw sockets, term char enabled) after a line feed.
    ViStatus read(std::size_t maxCount, std::string& out);
    // viFlush with a mask of visa::kReadBuf, kWriteBuf, kReadBufDiscard, kWriteBufDiscard.
    ViStatus flush(std::uint16_t mask);

    // VI_ATTR_TMO_VALUE in ms (default 2000) and VI_ATTR_TERMCHAR_EN (default on).
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }
    void setTermCharEnabled(bool on) { termChar_ = on; }
    bool termCharEnabled() const { return termChar_; }

    // viStatusDesc.
    static std::string statusDescription(ViStatus status);

  private:
    class BusyGuard;
    std::unique_ptr<VisaTransport> transport_;
    std::string resource_;
    int timeoutMs_ = 2000;
    bool termChar_ = true;
    bool busy_ = false;
};

}  // namespace instruments::io
