// Interposes connect(), sendto() and sendmsg() for the test programs (see other_hosts.h). A symbol
// defined in the executable comes before the C library's for every shared library of the process;
// the real call is the next definition in the lookup order (the C library's, or a preloaded
// library's such as umockdev's).
#include "other_hosts.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::atomic<int> attempts{0};
std::mutex lastMutex;
std::string last;

bool loopback(const sockaddr* address, socklen_t length) {
    if (address == nullptr) return true;  // a connected socket's own peer, checked at connect()
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof in);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127;
    }
    return true;  // local sockets (the X server, D-Bus), netlink
}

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

// True (errno set) when the address lies outside the loopback network.
bool refused(const sockaddr* address, socklen_t length) {
    if (loopback(address, length)) return false;
    const std::string where = describe(address);
    {
        std::lock_guard<std::mutex> hold(lastMutex);
        last = where;
    }
    ++attempts;
    std::fprintf(stderr, "test program: a connection to %s refused; tests reach 127.0.0.1 only\n",
                 where.c_str());
    errno = ENETUNREACH;
    return true;
}

template <typename Function>
Function next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    Function function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

}  // namespace

extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    if (refused(address, length)) return -1;
    return real(socket, address, length);
}

extern "C" ssize_t sendto(int socket, const void* data, size_t size, int flags, const sockaddr* address,
                          socklen_t length) {
    static const auto real =
        next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    if (refused(address, length)) return -1;
    return real(socket, data, size, flags, address, length);
}

extern "C" ssize_t sendmsg(int socket, const msghdr* message, int flags) {
    static const auto real = next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    if (message != nullptr &&
        refused(static_cast<const sockaddr*>(message->msg_name), message->msg_namelen))
        return -1;
    return real(socket, message, flags);
}

namespace testsupport {

int otherHostAttempts() { return attempts.load(); }

std::string lastOtherHost() {
    std::lock_guard<std::mutex> hold(lastMutex);
    return last;
}

void forgetOtherHostAttempts() {
    attempts = 0;
    std::lock_guard<std::mutex> hold(lastMutex);
    last.clear();
}

}  // namespace testsupport
