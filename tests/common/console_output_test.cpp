// The programs' standard output and error when they go to a file or a pipe:
// the UTF-8 bytes as written, whoever reads them (a log collector, a script).
#include "common/console_output.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "support/console_text.h"

namespace kamora {
namespace {

const QString kLines =
    QStringLiteral("Вход выполнен (игрок), бот работает.\nСледующий цикл: 08:15:00\n");

// This program again, writing through the devices into a file and a pipe.
TEST(StandardStreamToFileOrPipe, CarriesTheTextAsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outFile = dir.filePath(QStringLiteral("out.txt"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAMORA_CONSOLE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(outFile);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StandardStreamChild.WritesRussianLines")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0);

    QFile out(outFile);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray outBytes = out.readAll();
    // Nothing of gtest's own report: the child's gtest writes it to stdout too.
    const qsizetype start = outBytes.indexOf(QByteArrayLiteral("<<"));
    const qsizetype end = outBytes.indexOf(QByteArrayLiteral(">>"));
    ASSERT_TRUE(start >= 0 && end > start) << outBytes.toStdString();
    EXPECT_EQ(test::ConsoleText(QString::fromUtf8(outBytes.mid(start + 2, end - start - 2))),
              kLines);
    EXPECT_EQ(test::ConsoleText(QString::fromUtf8(child.readAllStandardError())),
              QStringLiteral("<<") + kLines + QStringLiteral(">>"));
}

TEST(StandardStreamChild, WritesRussianLines) {
    if (qEnvironmentVariable("KAMORA_CONSOLE_CHILD") != QLatin1String("1")) {
        GTEST_SKIP() << "the program that StandardStreamToFileOrPipe's test starts";
    }
    const QByteArray bytes = (QStringLiteral("<<") + kLines + QStringLiteral(">>")).toUtf8();
    for (const StandardStream stream : {StandardStream::Output, StandardStream::Error}) {
        // A character cut between two writes, as a full buffer cuts one.
        QIODevice& device = StandardDevice(stream);
        device.write(bytes.left(3));
        device.write(bytes.mid(3));
    }
}

}  // namespace
}  // namespace kamora
