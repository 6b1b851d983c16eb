#pragma once
// What the fuzz targets share: the check that ends the run when a property
// breaks, the input read as the program would receive it, and a scratch
// folder for targets that read and write files.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A broken property is a finding like a crash: libFuzzer keeps the input.
#define KAMORA_FUZZ_CHECK(condition)                                                               \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kamora::fuzz {

inline QByteArray Bytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One folder per fuzzing process, on the RAM disk when there is one: the file
// targets write thousands of files a second.
// Kept alive to the very end, so that the clean-up at exit still sees it.
inline const QString& ScratchFolder() {
    static const QString* const folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        auto* path = new QString(base + QStringLiteral("/kamora-fuzz-") +
                                 QString::number(QCoreApplication::applicationPid()));
        QDir().mkpath(*path);
        std::atexit([] { QDir(ScratchFolder()).removeRecursively(); });
        return path;
    }();
    return *folder;
}

// Scratch files of the targets that read and write real files.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    KAMORA_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    KAMORA_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    KAMORA_FUZZ_CHECK(file.write(bytes) == bytes.size());
}

}  // namespace kamora::fuzz
