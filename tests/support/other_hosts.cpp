// Interposes the socket calls and name lookups for the test programs (see other_hosts.h). A symbol
// defined in the executable comes before the C library's for every shared library of the process;
// the real call is the sanitizer's interceptor where the program carries one (its runtime is then
// part of the executable, under the name __interceptor_<call>), else the next definition in the
// lookup order (the C library's, or a preloaded library's such as umockdev's).
#include "other_hosts.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// Socket calls come from any thread, so the counter is atomic and the text has a mutex.
std::atomic<int> attempts{0};
std::mutex lastMutex;
std::string last;

bool thisHost(const sockaddr* address, socklen_t length) {
    if (address == nullptr) return true;  // a connected socket's own peer, checked at connect()
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        // Copied out because the caller's buffer need not be aligned for sockaddr_in; the length
        // check above keeps the copy inside it.
        std::memcpy(&in, address, sizeof in);
        const uint32_t host = ntohl(in.sin_addr.s_addr);
        return (host >> 24) == 127 || host == INADDR_ANY;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        const in6_addr& a = in6.sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a)) return true;
        if (!IN6_IS_ADDR_V4MAPPED(&a)) return false;
        return a.s6_addr[12] == 127 || (a.s6_addr[12] | a.s6_addr[13] | a.s6_addr[14] | a.s6_addr[15]) == 0;
    }
    return true;  // local sockets (the X server, D-Bus), netlink
}

// Called only for addresses thisHost() refused, so the pointer is not null and the family is IPv4
// or, in the else branch, IPv6.
std::string describe(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof in);
        inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
        port = ntohs(in.sin_port);
    } else {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
        port = ntohs(in6.sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

void count(const std::string& what) {
    {
        // The text is stored before the counter rises, so a thread that sees the new count does
        // not read the text of an older attempt. The lock ends before the slower write to stderr.
        std::lock_guard<std::mutex> hold(lastMutex);
        last = what;
    }
    ++attempts;
    std::fprintf(stderr, "test program: stopped at the socket layer: %s; tests reach this host only\n",
                 what.c_str());
}

// True (errno set) when the address lies outside this host.
bool stopped(const sockaddr* address, socklen_t length) {
    if (thisHost(address, length)) return false;
    count("a connection to " + describe(address));
    // Set after count(), whose output to stderr may change errno.
    errno = ENETUNREACH;
    return true;
}

std::string lower(std::string text) {
    // tolower() is undefined for negative values, which a plain char above 127 can be; hence the
    // cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A name this machine answers itself: an address written out, localhost, its own name, a name in
// /etc/hosts.
bool localName(const char* name) {
    if (name == nullptr || *name == '\0') return true;
    unsigned char buffer[sizeof(in6_addr)];
    if (inet_pton(AF_INET, name, buffer) == 1 || inet_pton(AF_INET6, name, buffer) == 1) return true;
    std::string wanted = lower(name);
    // A final dot marks a fully qualified name, so "localhost." has to match "localhost".
    if (!wanted.empty() && wanted.back() == '.') wanted.pop_back();
    if (wanted == "localhost" || wanted.ends_with(".localhost")) return true;
    // The last byte is kept out of the call and stays zero, so the name is terminated even when it
    // is cut short.
    char own[256] = {};
    if (::gethostname(own, sizeof own - 1) == 0 && wanted == lower(own)) return true;
    std::ifstream hosts("/etc/hosts");
    for (std::string line; std::getline(hosts, line);) {
        // Without a '#', find() gives npos and substr() keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string field;
        fields >> field;  // the address
        while (fields >> field)
            if (lower(field) == wanted) return true;
    }
    // Without inet_aton's short forms ("127.1") sent to a name server either.
    in_addr shortForm{};
    return inet_aton(name, &shortForm) != 0;
}

// Only decides and counts; each caller reports the failure itself, because the lookup functions
// differ in how they return an error.
bool lookupStopped(const char* name) {
    if (localName(name)) return false;
    count(std::string("a name lookup of \"") + name + "\"");
    return true;
}

// RTLD_NEXT searches after the object this code is in, so it cannot find the function defined
// below and call it in a circle. The pointer is copied by memcpy because C++ does not guarantee a
// cast from an object pointer to a function pointer.
template <typename Function>
Function next(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, (std::string("__interceptor_") + name).c_str());
    if (symbol == nullptr) symbol = dlsym(RTLD_NEXT, name);
    Function function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

}  // namespace

extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
    // A static local is initialised once, at the first call and safely between threads, so later
    // calls skip the symbol search.
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    if (stopped(address, length)) return -1;
    return real(socket, address, length);
}

extern "C" ssize_t sendto(int socket, const void* data, size_t size, int flags, const sockaddr* address,
                          socklen_t length) {
    static const auto real =
        next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    if (stopped(address, length)) return -1;
    return real(socket, data, size, flags, address, length);
}

extern "C" ssize_t sendmsg(int socket, const msghdr* message, int flags) {
    static const auto real = next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    // A null message goes on to the real call, which gives its own error. A null msg_name, usual
    // on a connected socket, counts as this host.
    if (message != nullptr && stopped(static_cast<const sockaddr*>(message->msg_name), message->msg_namelen))
        return -1;
    return real(socket, message, flags);
}

extern "C" int sendmmsg(int socket, mmsghdr* messages, unsigned int count, int flags) {
    static const auto real = next<int (*)(int, mmsghdr*, unsigned int, int)>("sendmmsg");
    // All addresses are checked before anything is sent, so one outside address stops the whole
    // batch: if the second of three is outside, the first is not sent either, and one attempt is
    // counted.
    for (unsigned int i = 0; messages != nullptr && i < count; ++i)
        if (stopped(static_cast<const sockaddr*>(messages[i].msg_hdr.msg_name),
                    messages[i].msg_hdr.msg_namelen))
            return -1;
    return real(socket, messages, count, flags);
}

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    static const auto real =
        next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    // The error is the return value here, not errno. result is left unwritten, so the caller has
    // no list to free.
    if (lookupStopped(node)) return EAI_AGAIN;
    return real(node, service, hints, result);
}

extern "C" hostent* gethostbyname(const char* name) {
    static const auto real = next<hostent* (*)(const char*)>("gethostbyname");
    if (lookupStopped(name)) {
        // This family reports through h_errno. TRY_AGAIN stands for a temporary failure, the
        // counterpart of EAI_AGAIN above.
        h_errno = TRY_AGAIN;
        return nullptr;
    }
    return real(name);
}

extern "C" hostent* gethostbyname2(const char* name, int family) {
    static const auto real = next<hostent* (*)(const char*, int)>("gethostbyname2");
    if (lookupStopped(name)) {
        h_errno = TRY_AGAIN;
        return nullptr;
    }
    return real(name, family);
}

extern "C" int gethostbyname_r(const char* name, hostent* entry, char* buffer, size_t size, hostent** result,
                               int* error) {
    static const auto real =
        next<int (*)(const char*, hostent*, char*, size_t, hostent**, int*)>("gethostbyname_r");
    // The reentrant form reports in three places, and a caller may look at any of them: a null
    // *result, the h_errno value through error, and a return value other than 0.
    if (lookupStopped(name)) {
        *result = nullptr;
        *error = TRY_AGAIN;
        return EAGAIN;
    }
    return real(name, entry, buffer, size, result, error);
}

extern "C" int gethostbyname2_r(const char* name, int family, hostent* entry, char* buffer, size_t size,
                                hostent** result, int* error) {
    static const auto real =
        next<int (*)(const char*, int, hostent*, char*, size_t, hostent**, int*)>("gethostbyname2_r");
    if (lookupStopped(name)) {
        *result = nullptr;
        *error = TRY_AGAIN;
        return EAGAIN;
    }
    return real(name, family, entry, buffer, size, result, error);
}

namespace testsupport {

int otherHostAttempts() { return attempts.load(); }

// Returns a copy made under the lock, so a later attempt on another thread cannot change the
// string the caller holds.
std::string lastOtherHost() {
    std::lock_guard<std::mutex> hold(lastMutex);
    return last;
}

// Call it while no other thread uses the network: counter and text are cleared one after the
// other, and an attempt in between would stay counted without its text.
void forgetOtherHostAttempts() {
    attempts = 0;
    std::lock_guard<std::mutex> hold(lastMutex);
    last.clear();
}

}  // namespace testsupport
