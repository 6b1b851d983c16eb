// The handlers that store the window's choices at once, LoadActionSettings,
// and the saved sign-in form, on a real options.ini.
#include <gtest/gtest.h>

#include <QFile>

#include "bot_fixture.h"

namespace kamora::testing {
namespace {

class SettingsHandlers : public BotTest {
  protected:
    void SetUp() override {
        BotTest::SetUp();
        MakeBot(March11(12));
    }
    // Replaces the whole file. ASSERT_TRUE in a void helper ends only the helper, so the calling
    // test goes on after a failed open. The text reaches the disk when the QFile is destroyed at
    // the end.
    void WriteFile(const QByteArray& text) {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A file that cannot be opened, for instance a missing one, reads as an empty array.
    QByteArray ReadFile() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsHandlers, EveryChoiceIsWrittenUnderTheControlsName) {
    bot_->sPageControl4Change(1);
    bot_->sCheckBoxClick("sCheckBox28", true);
    bot_->sCheckBoxClick("sCheckBox6", true);
    // Unticking after ticking must leave "0" in the file: the last choice wins, and the key is not
    // removed.
    bot_->sCheckBoxClick("sCheckBox6", false);
    bot_->sComboBox1Change("sComboBox1", -1);

    EXPECT_EQ(bot_->State().Portal, 1);
    EXPECT_EQ(bot_->SavedPortal(), 1);
    EXPECT_EQ(Option("sCheckBox28"), "1");
    EXPECT_EQ(Option("sCheckBox6"), "0");
    EXPECT_EQ(Option("sComboBox1"), "-1");
}

TEST_F(SettingsHandlers, LoadActionSettingsRestoresStoredChoicesAndKeepsTheRest) {
    WriteFile("[Options]\r\nsCheckBox1=abc\r\nsCheckBox3=0\r\nsCheckBox7=1\r\nsComboBox1=2\r\n");
    // Taken before the load, which changes sCheckBox3 to unticked and sCheckBox7 to ticked and so
    // runs their click handlers.
    const QByteArray before = ReadFile();

    bot_->LoadActionSettings();

    EXPECT_TRUE(ui_.checks["sCheckBox1"]);  // unreadable: unchanged
    EXPECT_TRUE(ui_.checks["sCheckBox2"]);  // missing: unchanged
    EXPECT_FALSE(ui_.checks["sCheckBox3"]);
    EXPECT_FALSE(ui_.checks["sCheckBox6"]);
    EXPECT_TRUE(ui_.checks["sCheckBox7"]);
    EXPECT_EQ(ui_.presentIndex, 2);
    // The click handlers wrote back what was just read.
    EXPECT_EQ(ReadFile(), before);
}

TEST_F(SettingsHandlers, SavedFormReadsAnOlderClearPasswordAsItIs) {
    // The portal is written in hexadecimal here, and 0x1 has to read as 1.
    WriteFile("[user]\r\nportal=0x1\r\nlogin=someone@mail.ru\r\npass=old secret\r\n");
    EXPECT_EQ(bot_->SavedPortal(), 1);
    EXPECT_EQ(bot_->SavedLogin(), "someone@mail.ru");
    EXPECT_EQ(bot_->SavedPassword(), "old secret");
}

}  // namespace
}  // namespace kamora::testing
