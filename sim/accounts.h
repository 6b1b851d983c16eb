#pragma once
// The social-network accounts the sim knows, and the sessions its sign-in
// services have opened. Accounts are fixed once the sim is built; sessions
// are added from server threads, hence the lock.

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
    const Account* FindBySessionKey(const std::string& sessionKey) const;

    // Opens a site session for `account`; returns the cookie value.
    std::string OpenSession(const Account& account);
    // The account of a session cookie value, or null; only sessions of `portal`.
    const Account* SessionAccount(int portal, const std::string& cookieValue) const;

  private:
    std::vector<Account> accounts_;
    mutable std::mutex mutex_;
    std::map<std::string, std::size_t> sessions_;
};

}  // namespace kamora::sim
