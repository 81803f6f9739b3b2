#pragma once
// Opening a serial port that carries the depth board's protocol (the depth
// board itself and the pressure and flow module).

namespace io {
class SerialPort;
}

namespace board {

// Sets the port to 115200,n,8,1 without handshaking and a receive threshold of
// one byte, closing it first when open, then opens it, closes it and opens it
// again with short event-loop pauses between. True when the port ends open.
bool OpenBoardPort(io::SerialPort& port, int portNumber);

}  // namespace board
