#include <windows.h>
// After windows.h, which it needs.
#include <dpapi.h>

#include <QByteArray>
#include <string>

#include "store/password_vault.h"
#include "store/vault_forms.h"

namespace kamora {

namespace {

// Mixed into the protection, so that another program that asks DPAPI to open
// the value on the user's behalf does not get it without knowing this too.
constexpr char kEntropy[] = "kamora-bot options.ini pass";

DATA_BLOB BlobOf(QByteArray& bytes) {
    return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

void Wipe(QByteArray& bytes) {
    SecureZeroMemory(bytes.data(), static_cast<SIZE_T>(bytes.size()));
}

}  // namespace

struct PasswordVault::Impl {};

PasswordVault::PasswordVault(KeyStore, QString) : impl_(new Impl) {}

PasswordVault::~PasswordVault() = default;

QString PasswordVault::KeyFilePath() const {
    return {};
}

std::optional<PasswordVault::KeyStore> PasswordVault::KeyHolder() const {
    return std::nullopt;
}

bool PasswordVault::KeyringHasNoDefault() const {
    return false;
}

bool PasswordVault::LooksProtected(const QString& stored) {
    return vault_forms::Known(stored);
}

QString PasswordVault::Protect(const QString& password) {
    if (password.isEmpty()) {
        return {};
    }
    QByteArray plain = password.toUtf8();
    QByteArray entropyBytes(kEntropy);
    DATA_BLOB in = BlobOf(plain);
    DATA_BLOB entropy = BlobOf(entropyBytes);
    DATA_BLOB out{};
    // No prompt may appear: the headless bot and the autostarted window have
    // nobody to answer one.
    const BOOL done = CryptProtectData(&in, L"kamora-bot", &entropy, nullptr, nullptr,
                                       CRYPTPROTECT_UI_FORBIDDEN, &out);
    Wipe(plain);
    if (!done) {
        throw VaultError("Windows could not protect the saved password (error " +
                         std::to_string(GetLastError()) + ")");
    }
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData),
                            static_cast<qsizetype>(out.cbData));
    LocalFree(out.pbData);
    return vault_forms::kDpapi + QString::fromLatin1(sealed.toBase64());
}

QString PasswordVault::Unprotect(const QString& stored) {
    if (stored.isEmpty() || !LooksProtected(stored)) {
        return stored;
    }
    if (!stored.startsWith(vault_forms::kDpapi)) {
        return {};  // protected on Linux under a key that only that machine has
    }
    auto decoded = QByteArray::fromBase64Encoding(stored.mid(vault_forms::kDpapi.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        return {};
    }
    QByteArray entropyBytes(kEntropy);
    DATA_BLOB in = BlobOf(decoded.decoded);
    DATA_BLOB entropy = BlobOf(entropyBytes);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return {};
    }
    const QString password = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData),
                                               static_cast<qsizetype>(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return password;
}

}  // namespace kamora
