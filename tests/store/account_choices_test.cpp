// The typed choices of an account against a real options.ini: the keys stay
// those that earlier versions and the window write, each choice falls back
// to its own default, and the box that is not kept is never written.
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "store/account_choices.h"
#include "support/file_bytes.h"

namespace kamora {
namespace {

class AccountChoicesTest : public SettingsTest {
  protected:
    void WriteFile(const QByteArray& bytes) { test::WriteBytes(kPath, bytes); }
};

TEST_F(AccountChoicesTest, MissingFileGivesTheWindowsStartingStates) {
    const AccountChoices choices = ReadChoices(settings_);
    EXPECT_EQ(choices, AccountChoices{});
    EXPECT_TRUE(choices.cigarettes && choices.rewards && choices.missions && choices.sendPresents &&
                choices.collectPresents);
    EXPECT_FALSE(choices.votes || choices.duels || choices.saveCredentials || choices.autoSignIn ||
                 choices.localProxy);
    EXPECT_EQ(choices.present, 4);
    EXPECT_EQ(choices.city, 0);
}

TEST_F(AccountChoicesTest, ReadsTheKeysEarlierFilesHold) {
    WriteFile(
        "[user]\r\nportal=1\r\n[OPTIONS]\r\nscheckbox6=1\r\nsCheckBox1=0\r\nsCheckBox3=yes\r\n"
        "sComboBox1=0x2\r\nsComboBox4=-3\r\nsCheckBox28=1\r\nAutoSignIn=1\r\nsCheckBox4=1\r\n");
    const AccountChoices choices = ReadChoices(settings_);
    EXPECT_TRUE(choices.votes);        // letter case does not count
    EXPECT_FALSE(choices.cigarettes);  // stored 0
    EXPECT_TRUE(choices.missions);     // unreadable: the default
    EXPECT_EQ(choices.present, 2);     // "Колбаса", in hexadecimal
    EXPECT_EQ(choices.city, 0);        // a negative city is the first
    EXPECT_TRUE(choices.saveCredentials);
    EXPECT_TRUE(choices.autoSignIn);
    EXPECT_FALSE(choices.localProxy);  // never read from the file
}

TEST_F(AccountChoicesTest, WrittenChoicesReadBackAndKeepOthersLines) {
    WriteFile("[Options]\r\nDuel=01.03.2024\r\nsCheckBox2=1\r\n");
    AccountChoices choices;
    choices.rewards = false;
    choices.duels = true;
    choices.present = -1;
    choices.city = 3;
    choices.autoSignIn = true;
    choices.localProxy = true;
    WriteChoices(settings_, choices);

    AccountChoices expected = choices;
    expected.localProxy = false;
    EXPECT_EQ(ReadChoices(settings_), expected);
    const QByteArray bytes = test::ReadBytes(kPath);
    EXPECT_TRUE(bytes.startsWith("[Options]\r\nDuel=01.03.2024\r\nsCheckBox2=0\r\n"))
        << bytes.data();
    EXPECT_TRUE(bytes.contains("sComboBox1=-1\r\n"));
    EXPECT_TRUE(bytes.contains("sComboBox4=3\r\n"));
    EXPECT_FALSE(bytes.contains("sCheckBox4"));
}

TEST(ChoiceTableTest, EveryChoiceHasOneEntryAndOneKey) {
    QStringList keys;
    for (const ChoiceEntry& entry : ChoiceTable()) {
        EXPECT_EQ(&EntryOf(entry.choice), &entry);
        EXPECT_EQ(ChoiceOfKey(QString::fromLatin1(entry.key).toUpper()), entry.choice);
        keys << QString::fromLatin1(entry.key).toLower();
        AccountChoices value;
        EXPECT_EQ(value.Get(entry.choice), entry.byDefault) << entry.key;
        value.Set(entry.choice, entry.flag ? !entry.byDefault : entry.byDefault + 1);
        EXPECT_NE(value, AccountChoices{}) << entry.key << " has no field of its own";
    }
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), static_cast<qsizetype>(ChoiceTable().size()));
    EXPECT_EQ(ChoiceOfKey(QStringLiteral("Duel")), std::nullopt);
}

}  // namespace
}  // namespace kamora
