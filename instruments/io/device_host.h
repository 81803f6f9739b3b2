#pragma once
// What a device driver needs of the program around it: the owner's numbered
// serial ports and timers, the program-wide mode flags it reads, and the few
// settings of the control panel it consults. The device hub implements it;
// tests give a small fake.

class QTimer;

namespace io {

class SerialPort;

class DeviceHost {
  public:
    virtual ~DeviceHost() = default;

    // Serial port index 0 depth board, 1 display, 2 GPS, 3 aux depth, 4 pressure/flow, 5 monochromator.
    virtual SerialPort& comm(int index) = 0;
    // Timer index 0 depth emulation tick, 3 AD4 poll.
    virtual QTimer& timer(int index) = 0;

    virtual bool hdMode() const = 0;           // the HD board acquires (string-pot voltage comes from it)
    virtual bool hdSerial() const = 0;         // the HD board carries the serial devices
    virtual bool metric() const = 0;           // depths in metres
    virtual bool continuousDepth() const = 0;  // every reading is a depth step
    virtual bool conductivityOn() const = 0;   // control panel "Conductivity" box
    virtual bool potReverse() const = 0;       // control panel string-pot reverse box

    // Creates the CAN encoder library object and opens it on the port with the id (each one byte);
    // false when port or id lie outside 0..255.
    virtual bool initFceCore(int port, int id) = 0;
};

}  // namespace io
