#include <windows.h>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>

#include "common/console_output.h"

namespace kamora {

namespace {

// Text as Windows' own console programs write it: "\r\n" for each line end,
// to the console and to files alike (as the C runtime's text mode did).
class StandardHandleDevice final : public QIODevice {
  public:
    explicit StandardHandleDevice(HANDLE handle) : handle_(handle) {
        DWORD mode = 0;
        console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
                   GetConsoleMode(handle_, &mode) != 0;
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }

    // Whatever the handle does not take (a program without a console, a pipe
    // whose reader has gone) is dropped: the program's work goes on.
    qint64 writeData(const char* data, qint64 size) override {
        const QByteArray text = WithWindowsLineEnds(data, size);
        if (console_) {
            // Stateful: a character split between two writes comes out whole.
            WriteToConsole(decoder_.decode(text));
        } else {
            WriteBytes(text);
        }
        return size;
    }

  private:
    QByteArray WithWindowsLineEnds(const char* data, qint64 size) {
        QByteArray text;
        text.reserve(size + size / 16);
        for (qint64 i = 0; i < size; ++i) {
            if (data[i] == '\n' && !afterCarriageReturn_) {
                text += '\r';
            }
            afterCarriageReturn_ = data[i] == '\r';
            text += data[i];
        }
        return text;
    }

    void WriteToConsole(const QString& text) {
        // Consoles of older Windows refuse long writes; a surrogate pair is
        // never cut in two.
        constexpr qsizetype kChunk = 4096;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype length = std::min(kChunk, text.size() - from);
            if (from + length < text.size() && text.at(from + length - 1).isHighSurrogate()) {
                --length;
            }
            DWORD written = 0;
            if (!WriteConsoleW(handle_, text.utf16() + from, static_cast<DWORD>(length), &written,
                               nullptr) ||
                written == 0) {
                return;
            }
            from += written;
        }
    }

    void WriteBytes(const QByteArray& bytes) {
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
            return;
        }
        qsizetype from = 0;
        while (from < bytes.size()) {
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.constData() + from,
                           static_cast<DWORD>(bytes.size() - from), &written, nullptr) ||
                written == 0) {
                return;
            }
            from += written;
        }
    }

    HANDLE handle_;
    bool console_ = false;
    bool afterCarriageReturn_ = false;
    QStringDecoder decoder_{QStringDecoder::Utf8};
};

}  // namespace

std::unique_ptr<QIODevice> OpenStandardStream(StandardStream stream) {
    // What the C runtime has buffered would otherwise come after this text.
    std::fflush(stream == StandardStream::Output ? stdout : stderr);
    return std::make_unique<StandardHandleDevice>(
        GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

}  // namespace kamora
