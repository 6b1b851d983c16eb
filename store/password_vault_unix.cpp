#include "store/password_vault.h"

#include <grp.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/secret_service.h"
#include "store/vault_forms.h"

namespace kamora {

namespace {

const QString& kKeyringPrefix = vault_forms::kKeyring;
const QString& kFilePrefix = vault_forms::kFile;

// Existing keys are found under these names. If one changed, the old key would no longer be looked
// up, the next Protect would make a new one, and passwords sealed earlier would not open.
const QString kKeychainService = QStringLiteral("kamora-bot");
const QString kKeychainKey = QStringLiteral("options-key");
const QString kKeyFileName = QStringLiteral("options.key");

// A Secret Service that is missing or locked must not hang the program.
constexpr int kKeyringTimeoutMs = 3000;

constexpr int kKeyBytes = crypto_secretbox_KEYBYTES;

using secret_service::Lookup;

Lookup ReadKeyringKey(QByteArray& key) {
    QByteArray data;
    const Lookup found =
        secret_service::Read(kKeychainService, kKeychainKey, kKeyringTimeoutMs, data);
    if (found != Lookup::Found) {
        return found;
    }
    if (data.size() != kKeyBytes) {
        return Lookup::Unreachable;
    }
    key = data;
    return Lookup::Found;
}

bool WriteKeyringKey(const QByteArray& key) {
    return secret_service::Write(kKeychainService, kKeychainKey, kKeyringTimeoutMs, key);
}

// Without a session bus there is no Secret Service to ask; asking anyway
// starts a D-Bus connection thread and loads its libraries for nothing (a
// server running a bot per account pays that in every process). A bus is
// named in the environment or sits at its systemd default socket.
bool SessionBusLikely() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

QByteArray NewKey() {
    QByteArray key(kKeyBytes, '\0');
    // Needs sodium_init to have run, which the vault's constructor ensures.
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    return key;
}

std::optional<QByteArray> ReadKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // One byte more than a key is requested, so a file that is too long shows up as 33 bytes and
    // is refused instead of being cut to a usable 32.
    const QByteArray key = file.read(kKeyBytes + 1);
    if (key.size() != kKeyBytes) {
        return std::nullopt;
    }
    return key;
}

// Debian gives each user a group of their own and a umask of 002, so a
// folder another program made on the way (the accounts window's root, an
// older version of this one) is writable by its group. As Debian's ssh
// takes such a folder: it is the owner's alone when the group has the owner
// as its one member, as primary group or as an extra one.
bool GroupIsTheOwnersAlone(gid_t gid, uid_t owner) {
    const struct group* group = ::getgrgid(gid);
    const struct passwd* account = ::getpwuid(owner);
    if (group == nullptr || account == nullptr) {
        return false;
    }
    // Both come from static storage that the next look-up overwrites.
    const std::string name = account->pw_name;
    std::vector<std::string> extra;
    for (char** member = group->gr_mem; *member != nullptr; ++member) {
        extra.emplace_back(*member);
    }
    if (extra.size() > 1 || (extra.size() == 1 && extra.front() != name)) {
        return false;
    }
    int members = static_cast<int>(extra.size());
    bool alone = true;
    ::setpwent();
    while (const struct passwd* other = ::getpwent()) {
        if (other->pw_gid == gid) {
            ++members;
            alone = alone && other->pw_uid == owner;
        }
    }
    ::endpwent();
    return alone && members > 0;
}

// As ssh takes its keys: a key that another user owns, or that others may
// change or read, may be theirs (another user could put a key of their own in
// its place and then open the password protected with it). The folder may be
// root's; others must not be able to change it.
std::optional<QString> KeyPlaceProblem(const QString& keyFile) {
    const QString folder = QFileInfo(keyFile).absolutePath();
    const uid_t me = ::geteuid();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0) {
        if (info.st_uid != me && info.st_uid != 0) {
            return QStringLiteral("папка %1 принадлежит другому пользователю").arg(folder);
        }
        const bool othersMayChange =
            (info.st_mode & S_IWOTH) != 0 ||
            ((info.st_mode & S_IWGRP) != 0 && !GroupIsTheOwnersAlone(info.st_gid, info.st_uid));
        if (othersMayChange) {
            return QStringLiteral("папку %1 могут изменять другие пользователи").arg(folder);
        }
    }
    if (::stat(QFile::encodeName(keyFile).constData(), &info) == 0) {
        if (info.st_uid != me) {
            return QStringLiteral("файл %1 принадлежит другому пользователю").arg(keyFile);
        }
        if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            return QStringLiteral("файл %1 могут читать или изменять другие пользователи")
                .arg(keyFile);
        }
    }
    return std::nullopt;
}

[[noreturn]] void RefuseKeyPlace(const QString& problem) {
    throw VaultError(
        QStringLiteral("Ключ сохранённого пароля не защищён: %1. Бот им не пользуется: "
                       "исправьте права (chmod 700 для папки, chmod 600 для файла, владелец — "
                       "вы) или удалите файл ключа, тогда сохранённый пароль придётся ввести "
                       "заново.")
            .arg(problem)
            .toStdString());
}

// The folder is made for the key alone (mode 0700, whatever the umask);
// folders above it, if missing, are made as any other.
bool MakeKeyFolder(const QString& folder) {
    if (QDir(folder).exists()) {
        return true;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) {
        return false;
    }
    return QDir().mkdir(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
           QDir(folder).exists();
}

// Created with mode 0600 from the start, so the key is never readable by
// others, not even for a moment.
std::optional<QByteArray> CreateKeyFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!MakeKeyFolder(folder)) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Another instance may have made it in the meantime.
        return ReadKeyFile(path);
    }
    const QByteArray key = NewKey();
    if (file.write(key) != key.size() || !file.flush()) {
        file.close();
        file.remove();
        return std::nullopt;
    }
    return key;
}

// The result is the prefix and the Base64 of nonce, tag and ciphertext, in that order. An 8-byte
// password gives 24 + 16 + 8 = 48 bytes, so 64 Base64 characters. The nonce is drawn afresh on
// each call, since reusing one under the same key would break the encryption; it is not secret and
// travels with the text.
QString Seal(const QString& prefix, const QByteArray& key, const QString& password) {
    QByteArray plain = password.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return prefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> Open(const QString& body, const QByteArray& key) {
    const auto decoded =
        QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& sealed = decoded.decoded;
    // Ensures that the nonce can be read and that the size of the plain text below cannot become
    // negative.
    if (!decoded || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified first, so a wrong key or altered bytes give a failure, not garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        return std::nullopt;
    }
    const QString password = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return password;
}

}  // namespace

struct PasswordVault::Impl {
    KeyStore store;
    QString keyFilePath;
    // Each store is asked once per vault; a keyring that failed is not asked
    // again, so a missing Secret Service costs one time-out at most.
    std::optional<QByteArray> keyringKey;
    bool keyringFailed = false;
    bool keyringHasNoDefault = false;
    std::optional<QByteArray> fileKey;
    std::optional<KeyStore> keyHolder;

    ~Impl() {
        // Goes through pointers because an initializer list of the optionals themselves would copy
        // the keys, and the copies would be wiped instead.
        for (std::optional<QByteArray>* key : {&keyringKey, &fileKey}) {
            if (*key) {
                sodium_memzero((*key)->data(), static_cast<size_t>((*key)->size()));
            }
        }
    }

    std::optional<QByteArray> KeyringKey(bool create) {
        if (keyringKey || keyringFailed) {
            return keyringKey;
        }
        QByteArray key;
        switch (ReadKeyringKey(key)) {
            case Lookup::Found:
                keyringKey = key;
                break;
            case Lookup::Missing:
                if (create && NoDefaultCollection()) {
                    keyringHasNoDefault = true;
                    keyringFailed = true;
                } else if (create) {
                    key = NewKey();
                    if (WriteKeyringKey(key)) {
                        keyringKey = key;
                    } else {
                        keyringFailed = true;
                    }
                }
                break;
            case Lookup::Unreachable:
                keyringFailed = true;
                break;
        }
        return keyringKey;
    }

    // Writing a new key where the Secret Service has no default collection
    // makes the desktop create a keyring and ask the player for its password,
    // at every start: the key file serves instead. A key already in the
    // keyring (in whichever collection) is still read and used.
    static bool NoDefaultCollection() {
        return secret_service::FindDefaultCollection(kKeyringTimeoutMs) ==
               secret_service::DefaultCollection::Absent;
    }

    std::optional<QByteArray> FileKey(bool create) {
        if (const std::optional<QString> problem = KeyPlaceProblem(keyFilePath)) {
            if (create) {
                RefuseKeyPlace(*problem);
            }
            return std::nullopt;
        }
        if (!fileKey) {
            fileKey = ReadKeyFile(keyFilePath);
        }
        if (!fileKey && create) {
            fileKey = CreateKeyFile(keyFilePath);
        }
        return fileKey;
    }
};

PasswordVault::PasswordVault(KeyStore store, QString keyFileFolder) : impl_(new Impl) {
    if (sodium_init() < 0) {
        throw VaultError("The cryptographic library cannot be initialised");
    }
    if (keyFileFolder.isEmpty()) {
        keyFileFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    impl_->store = store;
    impl_->keyringFailed = store == KeyStore::Automatic && !SessionBusLikely();
    impl_->keyFilePath = QDir(keyFileFolder).filePath(kKeyFileName);
    // Said before the bot starts, not at the first sign-in that saves.
    if (store != KeyStore::Keyring) {
        if (const std::optional<QString> problem = KeyPlaceProblem(impl_->keyFilePath)) {
            RefuseKeyPlace(*problem);
        }
    }
}

PasswordVault::~PasswordVault() = default;

QString PasswordVault::KeyFilePath() const {
    return impl_->keyFilePath;
}

std::optional<PasswordVault::KeyStore> PasswordVault::KeyHolder() const {
    return impl_->keyHolder;
}

bool PasswordVault::KeyringHasNoDefault() const {
    return impl_->keyringHasNoDefault;
}

bool PasswordVault::LooksProtected(const QString& stored) {
    return vault_forms::Known(stored);
}

QString PasswordVault::Protect(const QString& password) {
    if (password.isEmpty()) {
        return {};
    }
    if (impl_->store != KeyStore::File) {
        if (const auto key = impl_->KeyringKey(true)) {
            impl_->keyHolder = KeyStore::Keyring;
            return Seal(kKeyringPrefix, *key, password);
        }
    }
    if (impl_->store != KeyStore::Keyring) {
        if (const auto key = impl_->FileKey(true)) {
            impl_->keyHolder = KeyStore::File;
            return Seal(kFilePrefix, *key, password);
        }
    }
    throw VaultError("No key store is available to protect the saved password");
}

QString PasswordVault::Unprotect(const QString& stored) {
    if (stored.isEmpty() || !LooksProtected(stored)) {
        return stored;
    }
    if (stored.startsWith(vault_forms::kDpapi)) {
        return {};  // protected by Windows for a Windows user: nothing here can open it
    }
    const bool inKeyring = stored.startsWith(kKeyringPrefix);
    const std::optional<QByteArray> key =
        inKeyring ? impl_->KeyringKey(false) : impl_->FileKey(false);
    if (!key) {
        return {};
    }
    // The same length is cut for both forms, so the file prefix must be as long as the keyring
    // prefix.
    return Open(stored.mid(kKeyringPrefix.size()), *key).value_or(QString());
}

}  // namespace kamora
