/*
 * Builds the accounts, derives their missing ids and keys, and finds them again by credentials,
 * session key or cookie. Sessions and issued keys are kept as indexes into accounts_, computed
 * from the address of the Account passed in, so that reference must come from this book's own
 * vector and not from a copy. Lookups return pointers into the same vector, which no method here
 * grows or shrinks. The mutex guards both maps, the lifetime, the key serial and the friend lists;
 * the other account fields are read without it.
 */
#include "sim/accounts.h"

#include "sim/wire.h"

namespace kamora::sim {

namespace {

constexpr const char* kAppId[2] = {"1979194", "552078"};

}  // namespace

std::vector<Account> DefaultAccounts(const Secrets& secrets) {
    std::vector<Account> accounts(2);
    accounts[0].portal = 0;
    accounts[0].login = "demo@kamora.test";
    accounts[0].password = "demo-password";
    accounts[0].viewerId = "12345";
    accounts[0].friends = {"11", "22", "33"};
    accounts[1].portal = 1;
    accounts[1].login = "demo@mail.ru";
    accounts[1].password = "demo-password";
    accounts[1].viewerId = "67890";
    accounts[1].friends = {"44", "55", "66"};
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        CompleteAccount(accounts[i], secrets, static_cast<int>(i));
    }
    return accounts;
}

// Fills only empty values, so a second pass over a completed account changes nothing. The viewer
// id has to come first because both keys hash it: with serial 2, a missing id becomes 100002. A
// session key is derived for portal 1 only.
void CompleteAccount(Account& account, const Secrets& secrets, int serial) {
    const int portal = account.portal == 0 ? 0 : 1;
    const std::string& secret = portal == 0 ? secrets.socialSecret0 : secrets.socialSecret1;
    if (account.viewerId.empty()) {
        account.viewerId = std::to_string(100000 + serial);
    }
    if (account.authKey.empty()) {
        account.authKey =
            Md5Hex(std::string(kAppId[portal]) + "_" + account.viewerId + "_" + secret);
    }
    if (portal == 1 && account.sessionKey.empty()) {
        account.sessionKey = Md5Hex("session_" + account.viewerId + "_" + secret);
    }
}

AccountBook::AccountBook(std::vector<Account> accounts, const Secrets& secrets)
    : accounts_(std::move(accounts)) {
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        CompleteAccount(accounts_[i], secrets, static_cast<int>(i));
    }
}

const Account* AccountBook::FindIssued(const std::string& viewerId,
                                       const std::string& authKey) const {
    for (const Account& a : accounts_) {
        if (a.viewerId == viewerId && a.authKey == authKey) {
            return &a;
        }
    }
    return nullptr;
}

const Account* AccountBook::FindByLogin(int portal, const std::string& login,
                                        const std::string& password) const {
    for (const Account& a : accounts_) {
        if (a.portal == portal && Utf8ToCp1251(a.login) == login &&
            Utf8ToCp1251(a.password) == password) {
            return &a;
        }
    }
    return nullptr;
}

// Fixed keys do not change after construction and are compared without the lock; only the map of
// issued keys needs it.
const Account* AccountBook::FindBySessionKey(const std::string& sessionKey) const {
    for (const Account& a : accounts_) {
        if (a.portal == 1 && !sessionKey.empty() && a.sessionKey == sessionKey) {
            return &a;
        }
    }
    std::lock_guard lock(mutex_);
    const auto it = issuedKeys_.find(sessionKey);
    return it == issuedKeys_.end() ? nullptr : &accounts_[it->second.account];
}

bool AccountBook::SessionKeyExpired(const std::string& sessionKey, std::int64_t nowMs) const {
    std::lock_guard lock(mutex_);
    const auto it = issuedKeys_.find(sessionKey);
    // With a lifetime of 5 seconds, a key issued at 1000 ms is still good at 5999 and expired at
    // 6000. The lifetime is read now, not at issue, so changing it also affects keys already
    // handed out. A fixed key is not in the map and so never expires.
    return it != issuedKeys_.end() && sessionLifetimeSeconds_ > 0 &&
           nowMs - it->second.issuedMs >= std::int64_t{sessionLifetimeSeconds_} * 1000;
}

std::string AccountBook::IssueSessionKey(const Account& account, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (sessionLifetimeSeconds_ <= 0) {
        return account.sessionKey;
    }
    // The serial makes two keys for one account differ even within the same millisecond.
    const std::string key = Md5Hex(account.sessionKey + "_" + std::to_string(++keySerial_));
    issuedKeys_[key] = {static_cast<std::size_t>(&account - accounts_.data()), nowMs};
    return key;
}

void AccountBook::SetSessionLifetimeSeconds(int seconds) {
    std::lock_guard lock(mutex_);
    sessionLifetimeSeconds_ = seconds;
}

std::vector<std::string> AccountBook::Friends(const Account& account) const {
    std::lock_guard lock(mutex_);
    return account.friends;
}

bool AccountBook::AddFriend(const std::string& viewerId, const std::string& friendId) {
    std::lock_guard lock(mutex_);
    for (Account& a : accounts_) {
        if (a.viewerId == viewerId) {
            a.friends.push_back(friendId);
            return true;
        }
    }
    return false;
}

std::string AccountBook::OpenSession(const Account& account) {
    const std::string id = RandomHex(32);
    std::lock_guard lock(mutex_);
    sessions_[id] = static_cast<std::size_t>(&account - accounts_.data());
    return id;
}

const Account* AccountBook::SessionAccount(int portal, const std::string& cookieValue) const {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(cookieValue);
    // A cookie opened on the other portal gets the same null as an unknown one.
    if (it == sessions_.end() || accounts_[it->second].portal != portal) {
        return nullptr;
    }
    return &accounts_[it->second];
}

}  // namespace kamora::sim
