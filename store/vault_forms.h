#pragma once
// The stored forms of the saved password, one versioned prefix each. Every
// build knows them all: a value protected on the other operating system is
// recognised as protected (and cannot be opened) instead of being taken for a
// clear-text password.

#include <QString>

namespace kamora::vault_forms {

// "enc1" is the first version of the stored form; the letter names what holds
// its key: k the Secret Service, f a key file (both Linux), d Windows' DPAPI.
inline const QString kKeyring = QStringLiteral("enc1k:");
inline const QString kFile = QStringLiteral("enc1f:");
inline const QString kDpapi = QStringLiteral("enc1d:");

inline bool Known(const QString& stored) {
    return stored.startsWith(kKeyring) || stored.startsWith(kFile) || stored.startsWith(kDpapi);
}

}  // namespace kamora::vault_forms
