#pragma once
// One FTP command at a time over libcurl's multi interface, driven by the Qt event
// loop: curl tells which sockets to watch (QSocketNotifier) and when to call it
// back (QTimer); nothing runs on another thread and nothing blocks.
//
// Every command runs on a connection of its own that logs in, sends the command
// and quits, so no connection state outlives a command. The transfer's progress
// is reported as the log's states (see ftp_logic.h):
//   Resolving Host      the command starts
//   Host Resolved,
//   Connecting          curl opens the control connection's socket
//   Connected           the connection is up
//   Requesting,
//   Request Sent        the command itself (CWD, MKD, STOR) has gone out
//   Receiving Response  first reply to it (also "150" before a STOR's data)
//   Response Received,
//   <reply text>        its final reply
//   Error: <code> ...   any reply of 400 or more (a refused log-in included), or a
//                       failure without a reply (code 0, curl's description)
//   Disconnecting       QUIT has gone out
//   Disconnected        the control connection is closed
// The log-in (USER, PASS) and the set-up commands (PWD, TYPE, EPSV) are not
// logged, and no command text is: the password never reaches the log.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;

namespace utilities::ftp {

struct Server {
    std::string url;  // "ftp://host" as typed (a path after the host is ignored)
    int port = 0;     // 0: the URL's or the default port
    std::string user;
    std::string password;
};

enum class Command { ChangeDir, MakeDir, Put };

struct Outcome {
    enum Kind { Done, Refused, Failed, TimedOut } kind = Failed;
    long code = 0;      // the server's reply code (Done, Refused), curl's code (Failed)
    std::string text;   // the reply text, or curl's description
};

class Transfer : public QObject {
    Q_OBJECT
public:
    explicit Transfer(QObject* parent = nullptr);
    ~Transfer() override;

    using StateListener = std::function<void(int state, long code, const std::string& text)>;
    void setStateListener(StateListener l) { onState_ = std::move(l); }

    // Starts one command: ChangeDir/MakeDir take the remote path as argument; Put the
    // remote path (relative to "/") and the local file. done is called once, from the
    // event loop, with the outcome. A command whose connections stay silent for more than
    // limitSeconds (whole seconds, as the wait counts them) ends as TimedOut; a reply that
    // arrives is reported however long the server took.
    void start(const Server& server, Command command, const std::string& argument, const std::string& localPath,
               int limitSeconds, std::function<void(const Outcome&)> done);
    bool busy() const { return easy_ != nullptr; }

    // The host part of a server URL ("" when it holds none).
    static std::string hostOf(const std::string& url);

private:
    struct Watch {
        QPointer<QSocketNotifier> read, write;
    };
    friend struct CurlGlue;  // libcurl's callbacks

    void watch(int fd, int what);
    void action(int fd, int flags);
    void collect();
    void finish(Outcome outcome);
    void state(int s, long code = 0, const std::string& text = {});
    void onReply(const std::string& line);
    // The time-out is silence: no traffic on the command's connections for longer than the limit.
    int silenceMs() const;
    void heard();

    void* multi_ = nullptr;
    void* easy_ = nullptr;
    void* quote_ = nullptr;  // curl_slist
    std::FILE* upload_ = nullptr;
    std::map<int, Watch> watches_;
    QTimer curlTimer_;
    QTimer limitTimer_;
    int limit_ = 0;
    std::function<void(const Outcome&)> done_;
    StateListener onState_;
    char errorBuffer_[256] = {};

    // The running command's progress.
    std::string verb_;          // "CWD", "MKD", "STOR"
    bool commandSent_ = false;
    bool firstReply_ = false;
    bool connectedLogged_ = false;
    int controlSocket_ = -1;
    long replyCode_ = 0;        // final reply to the command
    std::string replyText_;
    long errorCode_ = 0;        // last reply of 400 or more
    std::string errorText_;
    std::string pendingLine_;   // reply text split over callbacks
    bool inCurl_ = false;
};

}  // namespace utilities::ftp
