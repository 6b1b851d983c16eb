#pragma once
// A file written whole and closed, for a harness that starts a process to
// read it next: bytes still in a QFile's buffer are bytes that process does
// not see.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kamora::test {

inline bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        return false;
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

}  // namespace kamora::test
