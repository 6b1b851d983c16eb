// What the user sees while a sign-in works or waits, and what a failed one
// leaves behind: the real window against kamora-sim over loopback HTTP.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/unit1.h"
#include "bot/bot.h"
#include "common/cp1251.h"
#include "store/day_log.h"
#include "support/file_bytes.h"
#include "support/message_capture.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora::test {
namespace {

using sim::Service;

class SignInWindow : public testing::SimTest {
  protected:
    void TearDown() override {
        form_.reset();
        bot_.reset();
        SimTest::TearDown();
    }

    void WriteOptions(const QByteArray& content) {
        WriteBytes(dir_.FilePath(QStringLiteral("options.ini")), content);
    }
    QByteArray SavedForm(const char* extra = "") const {
        const sim::Account& account = VkAccount();
        return "[user]\r\nportal=0\r\nlogin=" + QByteArray::fromStdString(account.login) +
               "\r\npass=" + QByteArray::fromStdString(account.password) + "\r\n[Options]\r\n" +
               extra;
    }

    TForm1& Open(const ServiceConfig& config) {
        config_ = config;
        bot_ = std::make_unique<Bot>(config_, clock_, vault_);
        form_ = std::make_unique<TForm1>(*bot_);
        return *form_;
    }
    TForm1& Open() { return Open(Config()); }

    template <class T>
    T* Find(const QString& name) const {
        T* widget = form_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no " << name.toStdString();
        return widget;
    }
    void Type(const sim::Account& account) {
        Find<QLineEdit>("sEdit1")->setText(QString::fromStdString(account.login));
        Find<QLineEdit>("sEdit4")->setText(QString::fromStdString(account.password));
    }
    QString DayLogText() const {
        QString text;
        for (const DayLogLine& line :
             ReadDayLog(DayLogPath(dir_.FilePath(QStringLiteral("log")), clock_.Now().date()))) {
            text += line.text + u'\n';
        }
        return text;
    }

    MessageCapture messages_;
    ScopedCurrentDir dir_;
    ScaledClock clock_{20, QDateTime(QDate::currentDate(), QTime(5, 0))};
    PasswordVault vault_{PasswordVault::KeyStore::File, dir_.FilePath(QStringLiteral("keys"))};
    ServiceConfig config_;
    std::unique_ptr<Bot> bot_;
    std::unique_ptr<TForm1> form_;
};

// What the window showed at one moment inside a waiting sign-in.
struct Seen {
    bool busyVisible = false;
    QString status;
    QString statusAfterSecondPress;
    QString toolTip;
    int signInRequestsAfterSecondPress = -1;
    int signInRequestsBefore = -1;
};

TEST_F(SignInWindow, AWaitingSignInShowsItsRetriesAndASecondPressSaysSo) {
    Open().show();
    Type(VkAccount());
    // The network's home page fails until the test lets it through.
    Sim().InjectFault({Service::VkSite, "/", sim::FaultKind::ErrorStatus, -1});
    auto* button = Find<QPushButton>("sButton20");
    auto* busy = Find<QProgressBar>("SignInBusy");
    auto* status = Find<QLabel>("SignInStatus");
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(status->isVisible());

    Seen seen;
    bool done = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (done || Sim().Requests(Service::VkSite).size() < 3) {
            return;
        }
        done = true;
        seen.busyVisible = busy->isVisible();
        seen.status = status->text();
        seen.toolTip = form_->TrayIcon().toolTip();
        seen.signInRequestsBefore = static_cast<int>(Sim().Requests(Service::VkLogin).size());
        QTest::mouseClick(button, Qt::LeftButton);  // returns at once
        seen.statusAfterSecondPress = status->text();
        seen.signInRequestsAfterSecondPress =
            static_cast<int>(Sim().Requests(Service::VkLogin).size());
        Sim().ClearFaults();
    });
    watch.start();
    // Returns once the sign-in, the start and the first cycle are done.
    QTest::mouseClick(button, Qt::LeftButton);
    watch.stop();

    ASSERT_TRUE(done) << "the sign-in never waited";
    EXPECT_TRUE(seen.busyVisible);
    EXPECT_TRUE(seen.status.startsWith("Выполняется вход: ВКонтакте…"))
        << seen.status.toStdString();
    EXPECT_TRUE(seen.status.contains("Сервер не доступен!")) << seen.status.toStdString();
    EXPECT_TRUE(seen.toolTip.contains("Выполняется вход…")) << seen.toolTip.toStdString();
    EXPECT_TRUE(seen.statusAfterSecondPress.startsWith("Вход уже выполняется"))
        << seen.statusAfterSecondPress.toStdString();
    EXPECT_EQ(seen.signInRequestsAfterSecondPress, seen.signInRequestsBefore)
        << "the second press started another sign-in";

    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front().toStdString();
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(Sim().Requests(Service::VkLogin).size(), 1u);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("Выполняется вход"));
}

struct FailureCase {
    const char* name;
    bool wrongPassword;
    const char* logged;   // what the day's log holds afterwards
    const char* message;  // the start of the message box
};

class FailedSignIn : public SignInWindow, public ::testing::WithParamInterface<FailureCase> {
  protected:
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        if (!GetParam().wrongPassword) {
            options.currentVersion = "1.2.0";
        }
        return options;
    }
};

TEST_P(FailedSignIn, IsWrittenToTheLogAndLeavesTheFormUsable) {
    const FailureCase& c = GetParam();
    Open().show();
    sim::Account account = VkAccount();
    if (c.wrongPassword) {
        account.password += "x";
    }
    Type(account);
    QTest::mouseClick(Find<QPushButton>("sButton20"), Qt::LeftButton);

    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_TRUE(messages_.Texts()[0].startsWith(QString::fromUtf8(c.message)))
        << messages_.Texts()[0].toStdString();
    EXPECT_TRUE(DayLogText().contains(QString::fromUtf8(c.logged))) << DayLogText().toStdString();
    EXPECT_FALSE(bot_->BotStarted());
    EXPECT_FALSE(Find<QProgressBar>("SignInBusy")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("sButton20")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedSignIn,
    ::testing::Values(FailureCase{"NoLaunchParameters", true, "Вход не выполнен: Не найден ",
                                  "Не найден "},
                      FailureCase{"NewerVersion", false,
                                  "Вход не выполнен: требуется более новая версия бота (1.2.0).",
                                  "Уважаемые пользователи"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AutoCase {
    const char* name;
    const char* autoSignIn;  // the options line, or ""
    bool password;           // a password is saved
    bool signsIn;
};

class AutoSignIn : public SignInWindow, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(AutoSignIn, AStartSignsInByItselfOnlyWhenTickedWithSavedLoginAndPassword) {
    const AutoCase& c = GetParam();
    QByteArray options = SavedForm(c.autoSignIn);
    if (!c.password) {
        options.replace("pass=", "pass_unused=");
    }
    WriteOptions(options);
    Open().show();
    EXPECT_EQ(Find<QCheckBox>("AutoSignIn")->isChecked(),
              QByteArray(c.autoSignIn) != "" && QByteArray(c.autoSignIn).contains("=1"));

    // The first event loop turn starts it; it returns when the first cycle is done.
    QTest::qWait(200);
    EXPECT_EQ(bot_->BotStarted(), c.signsIn);
    EXPECT_EQ(!Sim().Requests(Service::VkLogin).empty(), c.signsIn);
    EXPECT_TRUE(messages_.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSignIn,
                         ::testing::Values(AutoCase{"Ticked", "AutoSignIn=1\r\n", true, true},
                                           AutoCase{"NotTicked", "AutoSignIn=0\r\n", true, false},
                                           AutoCase{"NeverSet", "", true, false},
                                           AutoCase{"NoPassword", "AutoSignIn=1\r\n", false,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kamora::test
