// What the user does is written to options.ini at once; an error from a
// user's action is shown and the window goes on.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "window_fixture.h"

namespace kamora::test {
namespace {

// The parameter is both the object name of the box and its key in the Options section.
class CheckBoxClickTest : public WindowTest, public ::testing::WithParamInterface<const char*> {};

// The expected values follow from the state the box starts in, so ticked and unticked defaults are
// both covered. sCheckBox1 starts ticked and stores "0" and then "1"; sCheckBox6 starts unticked
// and stores "1" and then "0".
TEST_P(CheckBoxClickTest, EveryClickIsStoredUnderTheBoxName) {
    Open().show();
    const QString name = QString::fromLatin1(GetParam());
    auto* box = Find<QCheckBox>(name);
    const bool initial = box->isChecked();

    box->click();
    EXPECT_EQ(Stored("Options", name), initial ? "0" : "1");
    box->click();
    EXPECT_EQ(Stored("Options", name), initial ? "1" : "0");
    EXPECT_TRUE(messages_.empty());
}

// sCheckBox4 is left out because it is not stored; ProxyBoxIsNotASetting covers it.
INSTANTIATE_TEST_SUITE_P(Boxes, CheckBoxClickTest,
                         ::testing::Values("sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox5",
                                           "sCheckBox6", "sCheckBox7", "sCheckBox8", "sCheckBox21",
                                           "sCheckBox28", "AutoSignIn"));

TEST_F(WindowTest, ShowCharactersBoxTogglesThePasswordMask) {
    Open();
    auto* password = Find<QLineEdit>("sEdit4");
    Find<QCheckBox>("sCheckBox21")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    Find<QCheckBox>("sCheckBox21")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(WindowTest, ProxyBoxIsNotASetting) {
    Open();
    Find<QCheckBox>("sCheckBox4")->click();
    EXPECT_TRUE(form_->IsChecked("sCheckBox4"));
    // Stored gives "<missing>" for an absent key, which tells a box that was never written from
    // one stored as "0".
    EXPECT_EQ(Stored("Options", "sCheckBox4"), "<missing>");
    EXPECT_TRUE(messages_.empty());
}

// The tab index is the portal number, in the file and in the bot's state alike. QTabBar signals
// only a change of index, so the test goes to tab 1 first and then back to 0.
TEST_F(WindowTest, ChoosingTheNetworkTabStoresThePortal) {
    Open();
    auto* tabs = Find<QTabBar>("sTabControl1");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(Stored("user", "portal"), "1");
    EXPECT_EQ(bot_->State().Portal, 1);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(Stored("user", "portal"), "0");
    EXPECT_EQ(bot_->State().Portal, 0);
}

// A key press counts as the user's choice, while an index set from code stores nothing. One step
// up from entry 4 gives entry 3, and that index is what is written.
TEST_F(WindowTest, ChoosingAPresentStoresItsIndex) {
    Open().show();
    auto* presents = Find<QComboBox>("sComboBox1");
    presents->setFocus();
    QTest::keyClick(presents, Qt::Key_Up);  // "Чай" -> "Карты"
    EXPECT_EQ(presents->currentText(), "Карты");
    EXPECT_EQ(Stored("Options", "sComboBox1"), "3");
}

TEST_F(WindowTest, ChoosingACityStoresItsIndex) {
    Open().show();
    form_->SetCityNames({"Москва", "Питер", "Казань"});
    // Selecting from code writes nothing, so the "1" found below can come only from the key press.
    form_->SelectCity(0);
    auto* cities = Find<QComboBox>("sComboBox4");
    QTest::keyClick(cities, Qt::Key_Down);
    EXPECT_EQ(form_->CurrentCityText(), "Питер");
    EXPECT_EQ(Stored("Options", "sComboBox4"), "1");
}

TEST_F(WindowTest, ChangesFromCodeRunNoChangeHandler) {
    Open();
    form_->SetPresentIndex(1);
    form_->SetCityNames({"Москва"});
    form_->SelectCity(0);
    EXPECT_EQ(Stored("Options", "sComboBox1"), "<missing>");
    EXPECT_EQ(Stored("Options", "sComboBox4"), "<missing>");
}

// Setting the state a box already has leaves the file untouched. A real change has the full effect
// of a click: sCheckBox21 unmasks the password as well as being stored. An unknown name throws.
TEST_F(WindowTest, SetCheckedRunsTheClickHandlerOnlyOnARealChange) {
    Open();
    form_->SetChecked("sCheckBox1", true);  // already checked
    EXPECT_EQ(Stored("Options", "sCheckBox1"), "<missing>");
    form_->SetChecked("sCheckBox6", true);
    EXPECT_TRUE(form_->IsChecked("sCheckBox6"));
    EXPECT_EQ(Stored("Options", "sCheckBox6"), "1");
    form_->SetChecked("sCheckBox21", true);
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Stored("Options", "sCheckBox21"), "1");
    EXPECT_THROW(form_->SetChecked("sCheckBox99", true), std::invalid_argument);
}

// The value "yes" is neither 0 nor 1, so sCheckBox1 keeps its ticked default, while sCheckBox2 is
// unticked by its 0. Present index 2 selects the third entry.
TEST_F(WindowTest, LoadActionSettingsRestoresBoxesAndPresentThroughTheWindow) {
    WriteOptions("[Options]\r\nsCheckBox6=1\r\nsCheckBox1=yes\r\nsCheckBox2=0\r\nsComboBox1=2\r\n");
    Open();
    bot_->LoadActionSettings();
    EXPECT_TRUE(form_->IsChecked("sCheckBox6"));
    EXPECT_TRUE(form_->IsChecked("sCheckBox1"));  // unreadable: unchanged
    EXPECT_FALSE(form_->IsChecked("sCheckBox2"));
    EXPECT_EQ(Find<QComboBox>("sComboBox1")->currentText(), "Колбаса");
}

TEST_F(WindowTest, RefusedWriteFromAClickIsShownAndTheBoxKeepsItsState) {
    Open();
    // Done after Open, so that the window starts normally and the click is what meets the refused
    // write.
    MakeOptionsUnwritable();
    Find<QCheckBox>("sCheckBox7")->click();

    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_[0].text, "Unable to write to ./options.ini");
    // The tick is not rolled back when storing it fails, so the window and the file may differ
    // afterwards.
    EXPECT_TRUE(form_->IsChecked("sCheckBox7"));

    // The window goes on: the next action is handled (and refused) as well.
    Find<QTabBar>("sTabControl1")->setCurrentIndex(1);
    EXPECT_EQ(messages_.size(), 2u);
}

// A login of blanks counts as empty. The refusal is an information message, not an error, and the
// sign-in page stays available.
TEST_F(WindowTest, EmptySignInFormIsRefusedWithAMessage) {
    Open();
    Find<QLineEdit>("sEdit1")->setText("  ");
    Find<QPushButton>("sButton20")->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, MessageKind::Information);
    EXPECT_FALSE(messages_[0].text.isEmpty());
    EXPECT_TRUE(Find<QTabWidget>("sPageControl1")->isTabVisible(0));
}

}  // namespace
}  // namespace kamora::test
