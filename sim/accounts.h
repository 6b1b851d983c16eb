#pragma once
// The social-network accounts the sim knows, and the sessions its sign-in
// services have opened. Accounts are fixed once the sim is built but for
// their friends, which a test may add to while the program runs; sessions
// and Moi Mir session keys are added from server threads, hence the lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_server.h"

namespace kamora::sim {

// One demo account per network, each with three friends.
std::vector<Account> DefaultAccounts(const Secrets& secrets);
// Fills an account's missing viewer id, auth key and session key the way the
// networks issue them (derived from the application's secret).
void CompleteAccount(Account& account, const Secrets& secrets, int serial);

class AccountBook {
  public:
    AccountBook(std::vector<Account> accounts, const Secrets& secrets);

    const std::vector<Account>& All() const { return accounts_; }
    // The account whose viewer id and auth key were issued together.
    const Account* FindIssued(const std::string& viewerId, const std::string& authKey) const;
    // `login` and `password` as windows-1251 bytes, compared with the account's
    // texts converted the same way.
    const Account* FindByLogin(int portal, const std::string& login,
                               const std::string& password) const;
    // The account's fixed session key never expires; keys issued while a
    // lifetime is set are found too, expired or not.
    const Account* FindBySessionKey(const std::string& sessionKey) const;
    // Whether `sessionKey` was issued more than the lifetime before `nowMs`.
    bool SessionKeyExpired(const std::string& sessionKey, std::int64_t nowMs) const;
    // The session key an application page hands out at `nowMs`: without a
    // lifetime the account's fixed one, otherwise a fresh one that expires.
    std::string IssueSessionKey(const Account& account, std::int64_t nowMs);
    // Moi Mir session keys expire this long after they were issued; 0 (the
    // start) means never.
    void SetSessionLifetimeSeconds(int seconds);

    // The account's friends now (a copy: they may change while it is read).
    std::vector<std::string> Friends(const Account& account) const;
    // Adds a friend who plays to the account of `viewerId`; false when no
    // such account.
    bool AddFriend(const std::string& viewerId, const std::string& friendId);

    // Opens a site session for `account`; returns the cookie value.
    std::string OpenSession(const Account& account);
    // The account of a session cookie value, or null; only sessions of `portal`.
    const Account* SessionAccount(int portal, const std::string& cookieValue) const;

  private:
    std::vector<Account> accounts_;
    mutable std::mutex mutex_;
    std::map<std::string, std::size_t> sessions_;
    struct IssuedKey {
        std::size_t account;
        std::int64_t issuedMs;
    };
    std::map<std::string, IssuedKey> issuedKeys_;
    int sessionLifetimeSeconds_ = 0;
    std::uint64_t keySerial_ = 0;
};

}  // namespace kamora::sim
