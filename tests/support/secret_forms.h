#pragma once
// Every form in which a Bot API token could leak into text: whole, its
// secret half (after the bot's number), each plain, URL-encoded and base64.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QUrl>

namespace kamora::test {

inline QList<QByteArray> TokenForms(const QString& token) {
    const QByteArray plain = token.toUtf8();
    const QByteArray secret = plain.mid(plain.indexOf(':') + 1);
    return {plain,
            QUrl::toPercentEncoding(token),
            plain.toBase64(),
            secret,
            secret.toBase64(),
            QUrl::toPercentEncoding(QString::fromUtf8(secret))};
}

inline void ExpectNoToken(const QByteArray& bytes, const QString& token, const QString& where) {
    for (const QByteArray& form : TokenForms(token)) {
        EXPECT_FALSE(bytes.contains(form))
            << where.toStdString() << " holds " << form.toStdString();
    }
}

// Every file under `folder`, however deep, searched for the token; how many
// were searched, so that the caller can tell the files it expects were among
// them (a search of an empty or wrong folder finds nothing either).
inline int ExpectNoTokenInFiles(const QString& folder, const QString& token) {
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    int searched = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << file.fileName().toStdString() << " could not be read";
            continue;
        }
        ExpectNoToken(file.readAll(), token, file.fileName());
        ++searched;
    }
    return searched;
}

}  // namespace kamora::test
