/*
 * Runs one FTP command at a time with libcurl's multi interface, driven by the Qt event loop
 * instead of a thread. start() sets up a handle for the command; libcurl then says through
 * CurlGlue which sockets and timeouts it wants, and the notifiers and timers lead back into
 * action(). After each pass collect() looks for the result, and finish() releases everything
 * before it calls the caller back. Meanwhile the debug callback reads the FTP conversation, from
 * which come the reported states, the reply codes and the restarts of the silence limit. The
 * per-command fields exist once, so start() must wait for the previous callback.
 */
#include "utilities/ftp_transfer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/ascii_text.h"
#include "core/network_guard.h"
#include "utilities/ftp_logic.h"

namespace utilities::ftp {

namespace {

// The handles are held as void pointers, and these two casts give them back their curl types.
CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }
CURL* easyOf(void* p) { return static_cast<CURL*>(p); }

// Called by the constructor and by hostOf(), so the library is set up whichever of them comes
// first.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool loopbackAddress(const struct sockaddr* a) {
    if (a->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (a->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace

// libcurl's callbacks, with the exact types it calls them with.
struct CurlGlue {
    static int socket(CURL*, curl_socket_t fd, int what, void* self, void*) {
        static_cast<Transfer*>(self)->watch(fd, what);
        return 0;
    }
    // A negative time means that libcurl wants no timer. Zero also goes through the timer, because
    // calling libcurl from inside its own callback is not allowed. The cap of 24 hours, 86400000
    // ms, keeps the value within an int.
    static int timer(CURLM*, long ms, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (ms < 0)
            t->curlTimer_.stop();
        else
            t->curlTimer_.start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* t = static_cast<Transfer*>(self);
        // Any traffic ends a silence: the limit counts from the last of it.
        if (type != CURLINFO_TEXT) t->heard();
        // The data has no terminating zero, so its length must be given.
        const std::string text(data, size);
        if (type == CURLINFO_TEXT) {
            // The connection is known only from the wording of libcurl's own log text. The flag
            // lets one such line count per command.
            if (!t->connectedLogged_ && text.rfind("Connected to ", 0) == 0) {
                t->connectedLogged_ = true;
                t->state(kConnected);
            }
        } else if (type == CURLINFO_HEADER_OUT) {
            // One command line; only its verb is looked at, never its argument.
            const std::string verb = core::asciiUpper(text.substr(0, text.find_first_of(" \r\n")));
            // Only the command asked for counts: with Put, verb_ is STOR, so the CWD sent before
            // it passes unreported. The test on replyCode_ keeps a second command with the same
            // verb from being taken for it.
            if (verb == t->verb_ && !t->commandSent_ && t->replyCode_ == 0) {
                t->commandSent_ = true;
                t->state(kRequesting);
                t->state(kRequestSent);
            } else if (verb == "QUIT") {
                // From here on a reply such as 221 belongs to QUIT and must not be taken for the
                // command's answer.
                t->commandSent_ = false;
                t->state(kDisconnecting);
            }
        } else if (type == CURLINFO_HEADER_IN) {
            // Data may arrive in pieces that do not match lines: after "250 OK" with its line end
            // and then "22", the "22" waits here for the rest.
            t->pendingLine_ += text;
            std::size_t nl;
            while ((nl = t->pendingLine_.find('\n')) != std::string::npos) {
                std::string line = t->pendingLine_.substr(0, nl);
                t->pendingLine_.erase(0, nl + 1);
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                t->onReply(line);
            }
        }
        return 0;
    }
    static curl_socket_t open(void* self, curlsocktype, struct curl_sockaddr* address) {
        auto* t = static_cast<Transfer*>(self);
        // start() has already checked the host by name; this looks at the address the name led to,
        // and at those of data connections.
        if (core::loopbackOnly() && !loopbackAddress(&address->addr)) {
            std::fprintf(stderr, "network gate: FTP connection to a non-loopback address refused\n");
            return CURL_SOCKET_BAD;
        }
        const int fd = ::socket(address->family, address->socktype, address->protocol);
        if (fd >= 0 && t->controlSocket_ < 0) {
            // libcurl asks for a socket only once the name is resolved, so both states are
            // reported together here.
            t->controlSocket_ = fd;
            t->state(kHostResolved);
            t->state(kConnecting);
        }
        return fd;
    }
    static int close(void* self, curl_socket_t fd) {
        auto* t = static_cast<Transfer*>(self);
        const int rc = ::close(fd);
        if (fd == t->controlSocket_) {
            t->controlSocket_ = -2;  // closed; a later socket of the command is a data connection
            t->state(kDisconnected);
        }
        return rc;
    }
};

Transfer::Transfer(QObject* parent) : QObject(parent) {
    globalInit();
    multi_ = curl_multi_init();
    curl_multi_setopt(multiOf(multi_), CURLMOPT_SOCKETFUNCTION, &CurlGlue::socket);
    curl_multi_setopt(multiOf(multi_), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multiOf(multi_), CURLMOPT_TIMERFUNCTION, &CurlGlue::timer);
    curl_multi_setopt(multiOf(multi_), CURLMOPT_TIMERDATA, this);
    curlTimer_.setSingleShot(true);
    // Tells libcurl that its requested time is up, with no particular socket involved.
    connect(&curlTimer_, &QTimer::timeout, this, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
    limitTimer_.setSingleShot(true);
    limitTimer_.setTimerType(Qt::PreciseTimer);  // a limit is never cut short
    connect(&limitTimer_, &QTimer::timeout, this, [this] {
        if (easy_ == nullptr) return;
        // A reply already waiting on a socket is an answer, not silence: let curl read it first
        // (which may end this command, and its caller may start the next one).
        void* const running = easy_;
        // A copy, because action() can reach watch(), which adds to and erases from watches_.
        std::vector<int> fds;
        for (const auto& [fd, w] : watches_) fds.push_back(fd);
        // Flags of 0 make libcurl find out by itself what the socket is ready for.
        for (int fd : fds)
            if (easy_ == running) action(fd, 0);
        if (easy_ != running || limitTimer_.isActive()) return;  // ended, or it spoke meanwhile
        // The server had already refused, for instance with 530, and then fell silent: the refusal
        // says more than a timeout.
        if (errorCode_ >= 400)
            finish({Outcome::Refused, errorCode_, errorText_});
        else
            finish({Outcome::TimedOut, 0, {}});
    });
}

// Drops a running command without calling its callback. The handle goes first, since it still uses
// the quote list and the open file, and the multi handle goes last.
Transfer::~Transfer() {
    if (easy_ != nullptr) {
        curl_multi_remove_handle(multiOf(multi_), easyOf(easy_));
        curl_easy_cleanup(easyOf(easy_));
        easy_ = nullptr;
    }
    curl_slist_free_all(static_cast<curl_slist*>(quote_));
    if (upload_ != nullptr) std::fclose(upload_);
    for (auto& [fd, w] : watches_) {
        delete w.read.data();
        delete w.write.data();
    }
    curl_multi_cleanup(multiOf(multi_));
}

// Gives the host part of a URL, or an empty string when the URL cannot be parsed. The brackets of
// an IPv6 address are removed, so "[::1]" gives "::1".
std::string Transfer::hostOf(const std::string& url) {
    globalInit();
    std::string host;
    CURLU* u = curl_url();
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h != nullptr) host = h;
        curl_free(h);
    }
    curl_url_cleanup(u);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

void Transfer::state(int s, long code, const std::string& text) {
    if (onState_) onState_(s, code, text);
}

// Takes one complete line of the conversation and moves the command's state on. In a reply of
// several lines such as "230-Welcome" and "230 Logged in", the first has a hyphen in fourth place
// and is passed over; only the last counts.
void Transfer::onReply(const std::string& line) {
    // A reply ends with a line of three digits and a blank (or the digits alone).
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])) ||
        (line.size() > 3 && line[3] != ' '))
        return;
    const long code = std::strtol(line.substr(0, 3).c_str(), nullptr, 10);
    const std::string text = line.size() > 4 ? line.substr(4) : std::string();
    if (code >= 400) {
        // Recorded even when the command has not been sent yet, so that a refused log-in also ends
        // as Refused in collect().
        errorCode_ = code;
        errorText_ = text;
        if (commandSent_) {
            replyCode_ = code;
            replyText_ = text;
            commandSent_ = false;
        }
        state(kError, code, text);
        return;
    }
    // Greeting and log-in replies end here; only answers to the command itself are reported below.
    if (!commandSent_) return;
    if (!firstReply_) {
        firstReply_ = true;
        state(kReceivingResponse);
    }
    // A preliminary reply leaves the command open: an upload first gets 150 and is complete only
    // with 226. MKD usually gets 257 at once, and both stages are then reported in a row.
    if (code >= 200) {
        replyCode_ = code;
        replyText_ = text;
        commandSent_ = false;
        state(kResponseReceived);
        state(kResponseCompleted, code, line);
    }
}

// Prepares the command and returns at once; the result comes later through done, also when the
// command cannot even begin.
void Transfer::start(const Server& server, Command command, const std::string& argument,
                     const std::string& localPath, int limitSeconds, std::function<void(const Outcome&)> done) {
    done_ = std::move(done);
    limit_ = limitSeconds;
    verb_ = command == Command::Put ? "STOR" : command == Command::MakeDir ? "MKD" : "CWD";
    commandSent_ = firstReply_ = connectedLogged_ = false;
    controlSocket_ = -1;
    replyCode_ = errorCode_ = 0;
    replyText_.clear();
    errorText_.clear();
    pendingLine_.clear();
    errorBuffer_[0] = '\0';
    state(kResolvingHost);

    // Fails on the next pass of the event loop, as a command that could not start.
    auto failLater = [this](long code, std::string text) {
        CURL* e = curl_easy_init();
        // This handle is never added to multi_. It only marks the transfer as busy, and finish()
        // frees it like a real one.
        easy_ = e;  // busy until the failure is reported
        // Deferred so that the caller's callback does not run inside start().
        QTimer::singleShot(0, this, [this, code, text] {
            state(kError, code, text);
            finish({Outcome::Failed, code, text});
        });
    };

    // The URL: scheme, host and port as typed; the path ours.
    CURLU* u = curl_url();
    std::string url;
    if (curl_url_set(u, CURLUPART_URL, server.url.c_str(), 0) == CURLUE_OK) {
        // User and password come from server alone, so those written into the address are dropped,
        // as are query and fragment.
        curl_url_set(u, CURLUPART_USER, nullptr, 0);
        curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
        curl_url_set(u, CURLUPART_QUERY, nullptr, 0);
        curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
        std::string path = "/";
        if (command == Command::Put) {
            std::string remote = argument;
            for (char& c : remote)
                if (c == '\\') c = '/';
            // The folder commands keep "/" as the path and carry their folder in the quote list;
            // only an upload names its target here. CURLU_URLENCODE below turns a blank in the
            // name into %20.
            path += remote;
        }
        char* full = nullptr;
        if (curl_url_set(u, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full != nullptr)
            url = full;
        curl_free(full);
    }
    curl_url_cleanup(u);
    if (url.empty()) {
        failLater(CURLE_URL_MALFORMAT, curl_easy_strerror(CURLE_URL_MALFORMAT));
        return;
    }
    // Checked before the local file is opened and before libcurl gets to resolve the name.
    const std::string host = hostOf(url);
    if (!core::outboundAllowed(host)) {
        failLater(CURLE_COULDNT_CONNECT, curl_easy_strerror(CURLE_COULDNT_CONNECT));
        return;
    }
    if (command == Command::Put) {
        upload_ = std::fopen(localPath.c_str(), "rb");
        if (upload_ == nullptr) {
            failLater(CURLE_READ_ERROR, "Cannot open the local file " + localPath + ": " + std::strerror(errno));
            return;
        }
    }

    CURL* e = curl_easy_init();
    easy_ = e;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // A port given here overrides the one in the URL; 0 leaves the URL's own port or the default.
    if (server.port > 0) curl_easy_setopt(e, CURLOPT_PORT, static_cast<long>(server.port));
    curl_easy_setopt(e, CURLOPT_USERNAME, server.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, server.password.c_str());
    // An address with another scheme gets through the parsing above but fails here as an
    // unsupported protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    // Each command gets its own connection and log-in, closed afterwards, so the current folder
    // does not carry over from one command to the next.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
    // The limit is ours (silenceMs); curl's own waits are only a backstop behind it.
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limitSeconds) + 2);
    // With a limit of 3, our timer fires after 4 s of silence and this one after 5 s.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limitSeconds) + 2);
    // Without this libcurl does not call the debug function, and the states, replies and silence
    // limit all depend on it.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &CurlGlue::debug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &CurlGlue::open);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &CurlGlue::close);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_slist* quote = nullptr;
    switch (command) {
    case Command::ChangeDir:
        // Quote commands are sent after the log-in and before any transfer; a refused one ends the
        // whole operation with an error.
        quote = curl_slist_append(quote, ("CWD " + argument).c_str());
        // No transfer follows, otherwise libcurl would go on to list the folder.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
    case Command::MakeDir:
        quote = curl_slist_append(quote, ("MKD " + argument).c_str());
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
    case Command::Put: {
        // The remote path is taken from the server's root, as after "CD /".
        quote = curl_slist_append(quote, "CWD /");
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READDATA, upload_);
        // Sends the whole path in one STOR instead of changing through the folders, so it is
        // resolved from the "/" set by the quote command.
        curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        std::fseek(upload_, 0, SEEK_END);
        const long size = std::ftell(upload_);
        // Back to the start, or libcurl would begin reading at the end of the file.
        std::fseek(upload_, 0, SEEK_SET);
        if (size >= 0) curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        break;
    }
    }
    // libcurl keeps only the pointer to the list, so it must live until finish() has removed the
    // handle.
    quote_ = quote;
    curl_easy_setopt(e, CURLOPT_QUOTE, quote);
    // Runs from before the handle is added, so name lookup and connecting count as silence too.
    limitTimer_.start(silenceMs());
    curl_multi_add_handle(multiOf(multi_), e);
}

// A limit of 3 gives 4000 ms, and 600 gives 601000 ms.
int Transfer::silenceMs() const {
    // The wait ends when the whole seconds of silence exceed the limit: a reply that comes with
    // the limit's last second (a server that holds back a refused log-in for 3 s) is in time.
    return (limit_ + 1) * 1000;
}

// Starts the silence count afresh; with no command running there is nothing to limit.
void Transfer::heard() {
    if (easy_ != nullptr) limitTimer_.start(silenceMs());
}

// Keeps up to two notifiers per socket in line with what libcurl wants to wait for. They are made
// when first needed and then only switched on and off.
void Transfer::watch(int fd, int what) {
    if (what == CURL_POLL_REMOVE) {
        auto it = watches_.find(fd);
        if (it == watches_.end()) return;
        for (QSocketNotifier* n : {it->second.read.data(), it->second.write.data()}) {
            if (n == nullptr) continue;
            n->setEnabled(false);
            // Not deleted directly: this call may come from the notifier's own signal, by way of
            // action() and libcurl.
            n->deleteLater();
        }
        watches_.erase(it);
        return;
    }
    Watch& w = watches_[fd];
    const auto ensure = [this, fd](QPointer<QSocketNotifier>& n, QSocketNotifier::Type type, bool on) {
        if (n.isNull()) {
            if (!on) return;
            n = new QSocketNotifier(fd, type, this);
            const int flag = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(n.data(), &QSocketNotifier::activated, this, [this, fd, flag] { action(fd, flag); });
        }
        n->setEnabled(on);
    };
    ensure(w.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    ensure(w.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void Transfer::action(int fd, int flags) {
    // libcurl must not be entered again while it is calling back, for example when a state
    // listener lets the event loop run.
    if (inCurl_) return;
    int running = 0;
    inCurl_ = true;
    curl_multi_socket_action(multiOf(multi_), fd, flags, &running);
    inCurl_ = false;
    // Comes after the flag is cleared, since the callback may start the next command.
    collect();
}

void Transfer::collect() {
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multiOf(multi_), &left)) {
        if (m->msg != CURLMSG_DONE || m->easy_handle != easy_) continue;
        // Copied now, because the message is no longer valid once finish() removes the handle.
        const CURLcode rc = m->data.result;
        Outcome o;
        // Success is tested first, so an error reply that libcurl worked around does not turn a
        // finished command into a refusal.
        if (rc == CURLE_OK) {
            o = {Outcome::Done, replyCode_, replyText_};
        } else if (errorCode_ >= 400) {
            o = {Outcome::Refused, errorCode_, errorText_};  // an answer, however long it took
        } else if (rc == CURLE_OPERATION_TIMEDOUT) {
            o = {Outcome::TimedOut, 0, {}};
        } else {
            // The buffer usually says more than the general text for the code, but libcurl does
            // not fill it for each error.
            const std::string text = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(rc);
            state(kError, static_cast<long>(rc), text);
            o = {Outcome::Failed, static_cast<long>(rc), text};
        }
        finish(o);
        // The callback may already have started another command, so the message loop must not go
        // on.
        return;
    }
}

void Transfer::finish(Outcome outcome) {
    // Removing the handle can still produce traffic, which restarts limitTimer_ through heard();
    // that is why the timer is stopped afterwards. The quote list and the file are released only
    // when libcurl no longer uses them.
    if (easy_ != nullptr) {
        curl_multi_remove_handle(multiOf(multi_), easyOf(easy_));
        curl_easy_cleanup(easyOf(easy_));
        easy_ = nullptr;
    }
    limitTimer_.stop();  // after the handle's last traffic
    curl_slist_free_all(static_cast<curl_slist*>(quote_));
    quote_ = nullptr;
    if (upload_ != nullptr) {
        std::fclose(upload_);
        upload_ = nullptr;
    }
    // Moved to a local first: the callback may call start(), which assigns done_ and would
    // otherwise destroy the function while it runs.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(outcome);
}

}  // namespace utilities::ftp
