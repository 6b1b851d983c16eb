// On Windows the text reaches a console as the console's wide characters (the
// C runtime's UTF-8 comes out as mojibake there), and a file or a pipe gets
// Windows' line ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <QTextStream>

#include "common/console_output.h"

namespace kamora {
namespace {

// Binds the program's standard output to `handle` while it lives.
class StandardOutputBoundTo {
  public:
    explicit StandardOutputBoundTo(HANDLE handle) : old_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        SetStdHandle(STD_OUTPUT_HANDLE, handle);
    }
    ~StandardOutputBoundTo() { SetStdHandle(STD_OUTPUT_HANDLE, old_); }

  private:
    HANDLE old_;
};

QString ConsoleLine(HANDLE buffer, SHORT row, DWORD length) {
    std::wstring text(length, L' ');
    DWORD read = 0;
    EXPECT_TRUE(ReadConsoleOutputCharacterW(buffer, text.data(), length, COORD{0, row}, &read));
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(read));
}

TEST(StandardStreamToConsole, ShowsTheRussianTextAsWritten) {
    // A console of this test's own, whatever it was started with.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    const HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer, INVALID_HANDLE_VALUE) << GetLastError();
    {
        const StandardOutputBoundTo bound(buffer);
        const auto device = OpenStandardStream(StandardStream::Output);
        const QByteArray first = QStringLiteral("Вход выполнен (игрок)\n").toUtf8();
        // "В" cut between two writes.
        device->write(first.left(1));
        device->write(first.mid(1));
        QTextStream text(device.get());
        text << QStringLiteral("Следующий цикл: 08:15:00") << Qt::endl;
    }
    EXPECT_EQ(ConsoleLine(buffer, 0, 21), QStringLiteral("Вход выполнен (игрок)"));
    EXPECT_EQ(ConsoleLine(buffer, 1, 24), QStringLiteral("Следующий цикл: 08:15:00"));
    CloseHandle(buffer);
}

TEST(StandardStreamToPipe, EndsLinesTheWindowsWay) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    {
        const StandardOutputBoundTo bound(writeEnd);
        const auto device = OpenStandardStream(StandardStream::Output);
        // A line end the program wrote itself stays one.
        device->write("a\nb\r");
        device->write("\nc\n");
    }
    CloseHandle(writeEnd);
    char bytes[64] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(readEnd, bytes, sizeof bytes, &read, nullptr));
    CloseHandle(readEnd);
    EXPECT_EQ(QByteArray(bytes, static_cast<qsizetype>(read)),
              QByteArrayLiteral("a\r\nb\r\nc\r\n"));
}

}  // namespace
}  // namespace kamora
