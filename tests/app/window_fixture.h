#pragma once
// The real window on a real bot, in a throwaway current directory with a
// virtual clock. Message boxes are collected instead of shown.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "app/message_display.h"
#include "app/unit1.h"
#include "bot/bot.h"

namespace kamora::test {

struct ShownMessage {
    MessageKind kind;
    QString text;
};

// Waits, processing events, until `condition` holds or `ms` pass.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000);

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes options.ini (windows-1251 content is plain ASCII in the tests).
    void WriteOptions(const QByteArray& content);
    // Replaces options.ini by a folder of that name: every write is refused.
    void MakeOptionsUnwritable();
    // Builds the bot and the window on the current directory.
    TForm1& Open();

    QString Stored(const QString& section, const QString& key) const;
    QString OptionsPath() const { return dir_.filePath(QStringLiteral("options.ini")); }

    template <class T>
    T* Find(const QString& name) const {
        T* widget = form_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no " << name.toStdString();
        return widget;
    }

    QTemporaryDir dir_;
    QString previousDir_;
    ServiceConfig config_ = ServiceConfig::Defaults();
    VirtualClock clock_{QDateTime(QDate(2011, 1, 5), QTime(12, 0))};
    std::unique_ptr<PasswordVault> vault_;
    std::unique_ptr<Bot> bot_;
    std::unique_ptr<TForm1> form_;
    std::vector<ShownMessage> messages_;
};

}  // namespace kamora::test
