#pragma once
// Whole files as bytes, for tests that check what lies on disk byte for byte.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QString>

namespace kamora::test {

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace kamora::test
