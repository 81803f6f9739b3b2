#pragma once
// Where the FTP password lives between runs: the desktop keyring through
// QtKeychain, never the options file. Without a keyring the password is asked
// once per run and kept in memory only.

#include <optional>
#include <string>

namespace utilities::ftp {

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // The stored password of an account key, or nullopt (none stored, or no keyring).
    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Stores it; false when there is no keyring to take it.
    virtual bool write(const std::string& key, const std::string& password) = 0;
};

// The desktop keyring (Secret Service or KWallet). Each call waits for the
// keyring's answer with the event loop running, at most a few seconds.
class KeychainPasswordStore : public PasswordStore {
public:
    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& password) override;

private:
    bool unavailable_ = false;  // the keyring failed once: not asked again this run
};

// The key of an account: "user@ftp://host:port".
std::string AccountKey(const std::string& hostUrl, const std::string& user, int port);

}  // namespace utilities::ftp
