#pragma once
// The plain parts of the FTP transfer: the server address as typed, the remote
// folder levels, the upload folder's name, the transfer log's lines, the bulk
// list and the caption animation. No network, no Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/regional.h"

namespace utilities::ftp {

// The server as typed: "ftp://" put in front unless the first six characters, in
// lower case, already are "ftp://" (a capitalised scheme is used as typed).
std::string HostUrl(std::string_view txtHost);

// The leading number of the port box; empty or no number gives 0. Any port up to
// 65535 is taken (servers listen above 32767 too); nullopt outside 0..65535.
std::optional<int> Port(std::string_view txtPort);

// The folders to make, in order, for a remote path: the path is walked from the
// left, each level cut at the first "\" when the rest holds one, else at the first
// "/"; each entry is the built path ("/" + level appended). "Data/DAY/f.jpg" gives
// "/Data", "/Data/DAY"; a path without separator gives none.
std::vector<std::string> RemoteDirLevels(std::string_view remotePath);

// "Data/YYYYMMDD-<computer>", the folder every upload of the run goes to.
std::string UploadFolder(const core::DateTime& now, std::string_view computerName);

// The transfer log's line for a state of the transfer (0..12). code and text are the
// server's reply for the error state 11 and the reply text for state 12.
std::string StateLine(int state, long code = 0, std::string_view text = {});

// The transfer states, as the log names them.
enum State : int {
    kNone = 0,
    kResolvingHost = 1,
    kHostResolved = 2,
    kConnecting = 3,
    kConnected = 4,
    kRequesting = 5,
    kRequestSent = 6,
    kReceivingResponse = 7,
    kResponseReceived = 8,
    kDisconnecting = 9,
    kDisconnected = 10,
    kError = 11,
    kResponseCompleted = 12,
};

// The files chosen for a bulk upload: one list that the box shows line for line.
class BulkList {
public:
    // A dialog answer [folder, name...]; the names are sorted (case-sensitive) and
    // replace the list. An empty answer (cancelled) keeps the list.
    void add(const std::vector<std::string>& picked);
    void clear();
    bool empty() const { return names_.empty(); }
    const std::string& folder() const { return folder_; }
    const std::vector<std::string>& names() const { return names_; }
    std::string localPath(std::size_t i) const;
    // The box's text: one local path per line, each ended by CR LF.
    std::string text() const;
    // Drops the first entry (it has been sent).
    void popFront();

private:
    std::string folder_;
    std::vector<std::string> names_;
};

// The "FTP." to "FTP....." caption of the window and the command window while an
// upload runs; one tick every 200 ms.
class CaptionAnimation {
public:
    struct Tick {
        bool stop = false;  // the timer stops and the command window's indicator hides
        std::string caption;
    };
    // done: no upload is running.
    Tick tick(bool done);
    void reset() { counter_ = 0; }

private:
    std::int16_t counter_ = 0;
};

}  // namespace utilities::ftp
