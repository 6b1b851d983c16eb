// The window as it opens: the sign-in form restored from options.ini, the
// caption, the tabs and the look.
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>

#include "window_fixture.h"

namespace kamora::test {
namespace {

// Opens the window over an options.ini prepared beforehand, or over none, and compares the
// controls, the bot's state and the file afterwards. The settings are read while the window is
// being built, so a test writes the file first and calls Open after that. Controls are looked up
// by object name, which ties these tests to the names in the form. The last test builds the bot
// and the window separately, because the file has to become unwritable between the two.
TEST_F(WindowTest, WithoutSettingsFileOpensOnVkontakteEmptyAndWritesPortal) {
    ASSERT_FALSE(QFile::exists(OptionsPath()));
    Open();

    EXPECT_EQ(Find<QTabBar>("sTabControl1")->currentIndex(), 0);
    EXPECT_EQ(Find<QTabBar>("sTabControl1")->tabText(0), "ВКонтакте");
    EXPECT_EQ(Find<QLineEdit>("sEdit1")->text(), "");
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->text(), "");
    EXPECT_FALSE(Find<QCheckBox>("sCheckBox21")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("sCheckBox28")->isChecked());
    EXPECT_EQ(bot_->State().Portal, 0);

    ASSERT_TRUE(QFile::exists(OptionsPath()));
    EXPECT_EQ(Stored("user", "portal"), "0");
    // Reading the check boxes back writes nothing when the state stays.
    EXPECT_EQ(Stored("Options", "sCheckBox21"), "<missing>");
}

// What a row puts into options.ini and what must come of it. The tab and the stored portal are
// separate fields because one is checked in the window and the bot, the other in the file after
// the window has rewritten it.
struct RestoreCase {
    const char* name;
    QByteArray options;
    int tab;            // selected network tab
    int storedPortal;   // "portal" after construction
    bool showPassword;  // sCheckBox21
    bool keepLogin;     // sCheckBox28
};

// WindowTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// deriving from TestWithParam as well would bring in a second ::testing::Test base.
class RestoreTest : public WindowTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, RestoresNetworkAndSignInBoxes) {
    const RestoreCase& c = GetParam();
    WriteOptions(c.options);
    Open();

    EXPECT_EQ(Find<QTabBar>("sTabControl1")->currentIndex(), c.tab);
    EXPECT_EQ(bot_->State().Portal, c.tab);
    // The file is compared too, because the value is normalised there: "0x1" must come back as
    // "1", and 7, -1 or "abc" as "0".
    EXPECT_EQ(Stored("user", "portal"), QString::number(c.storedPortal));
    EXPECT_EQ(Find<QCheckBox>("sCheckBox21")->isChecked(), c.showPassword);
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->echoMode(),
              c.showPassword ? QLineEdit::Normal : QLineEdit::Password);
    EXPECT_EQ(Find<QCheckBox>("sCheckBox28")->isChecked(), c.keepLogin);
}

// A portal that is no number or matches no tab falls back to tab 0 instead of failing, and
// hexadecimal is accepted. The 5 in the last row shows that a box is checked by a number other
// than 1 too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreTest,
    ::testing::Values(
        RestoreCase{"MoiMir", "[user]\r\nportal=1\r\n", 1, 1, false, false},
        RestoreCase{"HexPortal", "[user]\r\nportal=0x1\r\n", 1, 1, false, false},
        RestoreCase{"BeyondLastTab", "[user]\r\nportal=7\r\n", 0, 0, false, false},
        RestoreCase{"NegativePortal", "[user]\r\nportal=-1\r\n", 0, 0, false, false},
        RestoreCase{"NotANumber", "[user]\r\nportal=abc\r\n", 0, 0, false, false},
        RestoreCase{"ShowPassword", "[Options]\r\nsCheckBox21=1\r\n", 0, 0, true, false},
        RestoreCase{"KeepLogin", "[Options]\r\nsCheckBox28=1\r\n", 0, 0, false, true},
        RestoreCase{"BothBoxes",
                    "[user]\r\nportal=1\r\n[Options]\r\nsCheckBox21=5\r\nsCheckBox28=1\r\n", 1, 1,
                    true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, RestoresSavedLoginAndOlderClearPasswordReadable) {
    // The password is stored here as plain text, which must be taken as it stands and not rejected
    // for lacking the vault's protection.
    WriteOptions(
        "[user]\r\nportal=0\r\nlogin=vasya@example.ru\r\npass=secret\r\n"
        "[Options]\r\nsCheckBox21=1\r\nsCheckBox28=1\r\n");
    Open();

    EXPECT_EQ(Find<QLineEdit>("sEdit1")->text(), "vasya@example.ru");
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->text(), "secret");
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Stored("Options", "sCheckBox21"), "1");
}

TEST_F(WindowTest, RestoresProtectedPassword) {
    const QString stored = vault_->Protect(QStringLiteral("p@ss word"));
    // If Protect gave the text back unchanged, the rest would merely repeat the plain-text case
    // above.
    ASSERT_NE(stored, "p@ss word");
    // toLatin1 cannot carry characters outside Latin-1, so this relies on the protected text
    // having none.
    WriteOptions("[user]\r\nlogin=a\r\npass=" + stored.toLatin1() + "\r\n");
    Open();
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->text(), "p@ss word");
    EXPECT_EQ(Find<QLineEdit>("sEdit4")->echoMode(), QLineEdit::Password);
}

TEST_F(WindowTest, CaptionAndGreetingCarryNameBrandAndVersion) {
    Open().show();
    const QString brand = config_.Brand;
    // With an empty brand the comparisons below would still match a caption that has nothing after
    // the @.
    ASSERT_FALSE(brand.isEmpty());
    // The leading space belongs to the caption, and the version is spelled out, so this line has
    // to follow a change of version.
    EXPECT_EQ(form_->windowTitle(), " Kamora@" + brand + " v1.1.3");
    EXPECT_EQ(Find<QLabel>("sLabel96")->text(), "Спасибо, что скачали Kamora@" + brand + "!");
    EXPECT_TRUE(Find<QLabel>("sLabel96")->font().bold());
    EXPECT_TRUE(Find<QLabel>("sLabel96")->alignment() & Qt::AlignHCenter);
}

TEST_F(WindowTest, OnlyTheSignInTabShowsAndTheRunningPartsAreHidden) {
    Open().show();
    auto* pages = Find<QTabWidget>("sPageControl1");
    // An ASSERT, since the lines below read tabs 0 and 1 by index.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), "Авторизация");
    EXPECT_EQ(pages->tabText(1), "Игровые настройки");
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(Find<QTabWidget>("sPageControl3")->tabText(0), "Шаг1. Авторизация");

    EXPECT_FALSE(Find<QWidget>("sStatusBar1")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("TitleButtons0")->isVisible());
    EXPECT_FALSE(Find<QProgressBar>("sGauge1")->isVisibleTo(form_.get()));
    EXPECT_TRUE(form_->TrayIcon().isVisible());
    // A QIcon made from a missing file is not null itself; asking for a pixmap shows whether there
    // is really a picture to draw.
    EXPECT_FALSE(form_->TrayIcon().icon().pixmap(16, 16).isNull());
    EXPECT_FALSE(form_->windowIcon().pixmap(32, 32).isNull());
    EXPECT_FALSE(bot_->Timer1().IsEnabled());
}

TEST_F(WindowTest, FixedSizeWithoutMaximiseButtonInTahoma) {
    Open().show();
    EXPECT_EQ(form_->size(), QSize(446, 290));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    EXPECT_FALSE(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form_->font().pointSize(), 8);
    if (QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
        // QFontInfo tells which font is really used, while font() would repeat the one asked for.
        // The check therefore runs only where Wine's Tahoma file is present.
        EXPECT_EQ(QFontInfo(Find<QCheckBox>("sCheckBox1")->font()).family(), "Tahoma");
    }
    EXPECT_EQ(Find<QWidget>("sGroupBox24")->width(), 202);
    EXPECT_EQ(Find<QPushButton>("sButton20")->height(), 66);
    EXPECT_EQ(Find<QPushButton>("sButton20")->text(), "Автоматическая авторизация");
}

TEST_F(WindowTest, GameSettingsPageHasTheResourceDefaults) {
    Open();
    const std::pair<const char*, bool> boxes[] = {
        {"sCheckBox1", true},   {"sCheckBox2", true},  {"sCheckBox3", true},  {"sCheckBox4", false},
        {"sCheckBox5", true},   {"sCheckBox6", false}, {"sCheckBox7", false}, {"sCheckBox8", true},
        {"sCheckBox21", false}, {"sCheckBox28", false}};
    for (const auto& [name, checked] : boxes) {
        EXPECT_EQ(form_->IsChecked(name), checked) << name;
    }
    EXPECT_EQ(Find<QCheckBox>("sCheckBox3")->text(), "Ходки");
    EXPECT_EQ(Find<QCheckBox>("sCheckBox7")->pos(), QPoint(13, 3));
    EXPECT_EQ(Find<QWidget>("sComboBox1")->pos(), QPoint(207, 127));
    EXPECT_EQ(form_->PresentIndex(), 4);
    // No city names have been set at this point, so there is no current text.
    EXPECT_EQ(form_->CurrentCityText(), "");
    auto* gauge = Find<QProgressBar>("sGauge1");
    EXPECT_EQ(gauge->geometry(), QRect(167, 29, 258, 18));
    EXPECT_EQ(gauge->maximum(), 1000);
    EXPECT_EQ(gauge->value(), 300);
    EXPECT_TRUE(gauge->text().endsWith('%'));
}

TEST_F(WindowTest, UnwritableSettingsAtStartEndsConstruction) {
    bot_ = std::make_unique<Bot>(config_, clock_, *vault_);
    // After the bot's start, which refuses a settings file it cannot read:
    // what fails here is the window's first write.
    MakeOptionsUnwritable();
    try {
        // When a constructor throws, the destructor of that object does not run. The bot must
        // therefore be rid of the window without the help of ~TForm1, which the last check of this
        // test confirms.
        TForm1 form(*bot_);
        FAIL() << "the window was built although options.ini cannot be written";
    } catch (const SettingsWriteError& error) {
        // Caught by hand and not with EXPECT_THROW so that the message, with the file's name in
        // it, can be compared.
        EXPECT_EQ(QString::fromUtf8(error.what()), "Unable to write to ./options.ini");
    }
    // The bot must not keep the window that failed to build.
    EXPECT_THROW(bot_->LoadActionSettings(), std::logic_error);
}

}  // namespace
}  // namespace kamora::test
