// What the user sees while a sign-in works or waits, and what a failed one
// leaves behind: the real window against kamora-sim over loopback HTTP.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
#include "common/day_time.h"
#include "store/day_log.h"
#include "store/settings.h"
#include "support/file_bytes.h"
#include "support/message_capture.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora::test {
namespace {

using sim::Service;

class SignInWindow : public testing::SimTest {
  protected:
    // The form was built on the bot and goes first; both are gone before the base class tears down
    // its own part.
    void TearDown() override {
        form_.reset();
        bot_.reset();
        SimTest::TearDown();
    }

    // To be called before Open(), so that the window finds the file when it is built.
    void WriteOptions(const QByteArray& content) {
        WriteBytes(dir_.FilePath(QStringLiteral("options.ini")), content);
    }
    // The extra text lands at the end, inside [Options], so it must consist of whole lines of that
    // section, each closed with \r\n.
    QByteArray SavedForm(const char* extra = "") const {
        const sim::Account& account = VkAccount();
        return "[user]\r\nportal=0\r\nlogin=" + QByteArray::fromStdString(account.login) +
               "\r\npass=" + QByteArray::fromStdString(account.password) + "\r\n[Options]\r\n" +
               extra;
    }

    // The config is copied into the fixture first, so the bot is given an object that lives as
    // long as it does, even when the caller passes a temporary. Call this once per test: a second
    // call would destroy the old bot while the old form still stands on it.
    TForm1& Open(const ServiceConfig& config) {
        config_ = config;
        bot_ = std::make_unique<Bot>(config_, clock_, vault_);
        form_ = std::make_unique<TForm1>(*bot_);
        return *form_;
    }
    TForm1& Open() { return Open(Config()); }

    template <class T>
    T* Find(const QString& name) const {
        // A wrong name is noted as a failure and gives null, so the log names the widget before a
        // caller uses the pointer.
        T* widget = form_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no " << name.toStdString();
        return widget;
    }
    // Only fills in the two fields; the sign-in starts with the button press that the test makes
    // itself.
    void Type(const sim::Account& account) {
        Find<QLineEdit>("sEdit1")->setText(QString::fromStdString(account.login));
        Find<QLineEdit>("sEdit4")->setText(QString::fromStdString(account.password));
    }
    // Reads the file of the clock's present day, so it sees what was really written to disk, not
    // what the window lists.
    QString DayLogText() const {
        QString text;
        for (const DayLogLine& line :
             ReadDayLog(DayLogPath(dir_.FilePath(QStringLiteral("log")), clock_.Now().date()))) {
            text += line.text + u'\n';
        }
        return text;
    }

    MessageCapture messages_;
    // The order of the members matters: vault_ takes its path from dir_, and bot_ and form_ come
    // last so that they are destroyed before the things they were built with.
    ScopedCurrentDir dir_;
    // A start at 05:00 leaves midnight far off, so the log stays in one day's file and a time one
    // minute back is still on the same day.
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
    QRect cancel;  // the "Отменить" button
    int cancelTextHeight = 0;
    QList<QRect> columns;  // the sign-in group and the side column's first box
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
    const auto columns = [this] {
        QList<QRect> rects;
        for (QWidget* widget : {static_cast<QWidget*>(Find<QWidget>("sGroupBox24")),
                                static_cast<QWidget*>(Find<QCheckBox>("AutoSignIn"))}) {
            rects << QRect(widget->mapTo(form_.get(), QPoint(0, 0)), widget->size());
        }
        return rects;
    };
    const QList<QRect> columnsBefore = columns();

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
        auto* cancel = Find<QPushButton>("CancelSignIn");
        seen.cancel = cancel->geometry();
        seen.cancelTextHeight = cancel->fontMetrics().height();
        seen.columns = columns();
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
    // The button's caption has room inside its border, and nothing else on
    // the page moves when the bar appears.
    EXPECT_GE(seen.cancel.height(), seen.cancelTextHeight + 6) << seen.cancel.height();
    EXPECT_EQ(seen.columns, columnsBefore);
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
    // Chooses the cause: true spoils the password in the test, false lets the simulator announce a
    // newer version.
    bool wrongPassword;
    const char* logged;   // what the day's log holds afterwards
    const char* message;  // the start of the message box
};

// The simulator's options depend on the case, so they come from the test parameter.
class FailedSignIn : public SignInWindow, public ::testing::WithParamInterface<FailureCase> {
  protected:
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        // The newer version is announced only where the password is right, which leaves each case
        // a single reason to fail.
        if (!GetParam().wrongPassword) {
            options.currentVersion = "1.2.0";
        }
        return options;
    }
};

// Both causes must end alike: one message, one reason in the day's log, no busy signs left and a
// button that can be pressed again.
TEST_P(FailedSignIn, IsWrittenToTheLogAndLeavesTheFormUsable) {
    const FailureCase& c = GetParam();
    Open().show();
    sim::Account account = VkAccount();
    if (c.wrongPassword) {
        // Only the local copy is changed; the simulator still knows the real password, so the two
        // no longer match.
        account.password += "x";
    }
    Type(account);
    // What stood behind the message box when it came up.
    std::vector<QString> texts;
    bool busyBehindTheBox = false;
    // This sink takes the place of the capturing one because the window has to be examined at the
    // moment the message comes up. After the press has returned it would be too late to tell.
    SetMessageSink([&](MessageKind, const QString&, const QString& text) {
        texts.push_back(text);
        // The flag keeps its value once set, so a later message with a quiet window cannot hide an
        // earlier busy one.
        busyBehindTheBox = busyBehindTheBox || Find<QProgressBar>("SignInBusy")->isVisible() ||
                           Find<QLabel>("SignInStatus")->isVisible() ||
                           Find<QPushButton>("CancelSignIn")->isVisible() ||
                           form_->TrayIcon().toolTip().contains("Выполняется вход");
    });
    QTest::mouseClick(Find<QPushButton>("sButton20"), Qt::LeftButton);
    const QTime ended = clock_.Now().time();

    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(c.message))) << texts[0].toStdString();
    EXPECT_FALSE(busyBehindTheBox) << "the sign-in still looked busy behind the box";
    EXPECT_TRUE(DayLogText().contains(QString::fromUtf8(c.logged))) << DayLogText().toStdString();
    EXPECT_FALSE(bot_->BotStarted());
    EXPECT_FALSE(Find<QProgressBar>("SignInBusy")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("sButton20")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("sButton20")->isEnabled());

    // The page keeps a trace of it, and the tray too.
    auto* last = Find<QLabel>("LastSignIn");
    EXPECT_TRUE(last->isVisible());
    // The label shows whole minutes, and the clock may have passed into the next one before it was
    // read here. If it reads 05:07:00 now, the label may rightly say 05:06 or 05:07.
    const QStringList times = {ended.addSecs(-60).toString("HH:mm"), ended.toString("HH:mm")};
    EXPECT_TRUE(last->text() == "Последний вход не удался в " + times[0] + "." ||
                last->text() == "Последний вход не удался в " + times[1] + ".")
        << last->text().toStdString();
    // The label itself is short; the full reason from the message box stays available as its
    // tooltip.
    EXPECT_EQ(last->toolTip(), texts[0]);
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains(last->text()));
    EXPECT_EQ(form_->Health(), BotHealth::SignedOut);
}

// In the first case the log repeats the words of the message box after its own opening. In the
// second the log names the version while the box starts quite differently, so the two texts are
// given separately.
INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedSignIn,
    ::testing::Values(FailureCase{"NoLaunchParameters", true, "Вход не выполнен: Не найден ",
                                  "Не найден "},
                      FailureCase{"NewerVersion", false,
                                  "Вход не выполнен: требуется более новая версия бота (1.2.0).",
                                  "Уважаемые пользователи"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInWindow, CancellingAWaitingSignInEndsItsRetriesAndLeavesThePageReady) {
    Open().show();
    Type(VkAccount());
    Sim().InjectFault({Service::VkSite, "/", sim::FaultKind::ErrorStatus, -1});
    auto* button = Find<QPushButton>("sButton20");
    auto* cancel = Find<QPushButton>("CancelSignIn");
    EXPECT_FALSE(cancel->isVisible());

    bool done = false;
    bool cancelShown = false;
    size_t requestsAtCancel = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (done || Sim().Requests(Service::VkSite).size() < 3) {
            return;
        }
        done = true;
        cancelShown = cancel->isVisible() && cancel->isEnabled();
        requestsAtCancel = Sim().Requests(Service::VkSite).size();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    // Without the cancel this would retry for ever.
    QTest::mouseClick(button, Qt::LeftButton);
    watch.stop();

    ASSERT_TRUE(done) << "the sign-in never waited";
    EXPECT_TRUE(cancelShown);
    EXPECT_LE(Sim().Requests(Service::VkSite).size(), requestsAtCancel + 1)
        << "the retries went on after the next pause";
    EXPECT_TRUE(Sim().Requests(Service::VkLogin).empty());
    EXPECT_FALSE(bot_->BotStarted());
    EXPECT_FALSE(bot_->SignInRunning());
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_EQ(DayLogText().count("Вход отменён пользователем."), 1) << DayLogText().toStdString();

    // The page is ready for another try.
    EXPECT_FALSE(Find<QProgressBar>("SignInBusy")->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(Find<QLabel>("SignInStatus")->isVisible());
    EXPECT_EQ(button->text(), "Автоматическая авторизация");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(Find<QLabel>("LastSignIn")->text().startsWith("Вход отменён в"));
    EXPECT_EQ(form_->Health(), BotHealth::SignedOut);

    // Every failed attempt has its line in the file; the list counts them in one entry.
    const int failures = static_cast<int>(DayLogText().count("Сервер не доступен!"));
    EXPECT_GE(failures, 3);
    auto* list = Find<QComboBox>("sComboBox2");
    int entries = 0;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).contains("Сервер не доступен!")) {
            ++entries;
            EXPECT_TRUE(list->itemText(i).endsWith(QStringLiteral("\u00a0(×%1)").arg(failures)))
                << list->itemText(i).toStdString();
        }
    }
    EXPECT_EQ(entries, 1);

    Sim().ClearFaults();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_TRUE(messages_.Texts().empty());
}

// A running bot, as the tray offers it: the account in view, the saved
// credentials switched from the tray menu, a cycle run by hand, and the icon
// through an outage of the game server.
TEST_F(SignInWindow, WhileItRunsTheTrayTellsTheAccountTheCycleAndTheOutages) {
    Open().show();
    Type(VkAccount());
    const QString login = QString::fromStdString(VkAccount().login);
    QTest::mouseClick(Find<QPushButton>("sButton20"), Qt::LeftButton);
    ASSERT_TRUE(bot_->BotStarted());
    EXPECT_TRUE(form_->windowTitle().contains("(" + login + ")"))
        << form_->windowTitle().toStdString();
    EXPECT_TRUE(form_->TrayIcon().toolTip().startsWith(login + "\n"));
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Энергия: "));
    EXPECT_EQ(form_->Health(), BotHealth::Working);

    // "Сохранить логин и пароль" from the tray takes effect at once.
    const auto stored = [this](const char* key) {
        return Settings(dir_.FilePath(QStringLiteral("options.ini")))
            .ReadString(QStringLiteral("user"), QString::fromLatin1(key), {});
    };
    EXPECT_EQ(stored("login"), "");
    auto* save = form_->TrayMenu().findChild<QAction*>("sCheckBox28Action");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), "Сохранить логин и пароль");
    save->trigger();
    EXPECT_TRUE(save->isChecked());
    EXPECT_EQ(stored("login"), login);
    EXPECT_FALSE(stored("pass").isEmpty());
    EXPECT_NE(stored("pass"), QString::fromStdString(VkAccount().password));
    save->trigger();
    EXPECT_EQ(stored("login"), "");
    EXPECT_EQ(stored("pass"), "");

    // A cycle with nothing to do still says that it ran, and when.
    for (const char* box : {"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox5", "sCheckBox6",
                            "sCheckBox7", "sCheckBox8"}) {
        form_->SetChecked(QString::fromLatin1(box), false);
    }
    QAction* runNow = form_->TrayMenu().actions()[1];
    ASSERT_TRUE(runNow->isEnabled());
    runNow->trigger();
    auto* status = Find<QLabel>("StatusLabel");
    EXPECT_TRUE(status->text().startsWith("Цикл в ")) << status->text().toStdString();
    EXPECT_TRUE(status->text().section(QStringLiteral(" | "), 0, 0).endsWith(": нечего делать"))
        << status->text().toStdString();
    // The figures stay beside the note, and the whole bar fits its window.
    EXPECT_TRUE(status->text().contains(" | Энергия: ")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(" | цикл: ")) << status->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->width() >= status->sizeHint().width(); }))
        << status->width() << " of " << status->sizeHint().width();
    EXPECT_LE(status->mapTo(form_.get(), QPoint(status->width(), 0)).x(), form_->width());
    EXPECT_GE(Find<QComboBox>("sComboBox2")->width(), 120);
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains(": делать было нечего."))
        << form_->TrayIcon().toolTip().toStdString();

    // The game server goes down: the icon says so at the first failed cycle.
    form_->SetChecked(QStringLiteral("sCheckBox1"), true);
    Sim().InjectFault({Service::Game0, "", sim::FaultKind::ErrorStatus, -1});
    runNow->trigger();
    EXPECT_EQ(form_->Health(), BotHealth::Failing);
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Запросы не проходят с"))
        << form_->TrayIcon().toolTip().toStdString();
    // Not one request went through: the cycle did not reach the game. The
    // bar says it in its narrow form, the tooltip whole.
    EXPECT_TRUE(status->text().startsWith("Цикл в ")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(": нет связи | Энергия: ")) << status->text().toStdString();
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains(" не выполнен: нет связи с игровым сервером."))
        << form_->TrayIcon().toolTip().toStdString();

    Sim().ClearFaults();
    runNow->trigger();
    EXPECT_FALSE(status->text().contains("нет связи")) << status->text().toStdString();
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("не выполнен"));
    EXPECT_EQ(form_->Health(), BotHealth::Working);
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Работает без сбоев с"));
}

struct AutoCase {
    const char* name;
    // The text goes unchanged to the end of the saved form, so it carries its own line ends.
    const char* autoSignIn;  // the options line, or ""
    bool password;           // a password is saved
    bool signsIn;
};

class AutoSignIn : public SignInWindow, public ::testing::WithParamInterface<AutoCase> {};

// The options file is written before the window is built, and no button is pressed: a sign-in can
// only come from the start itself.
TEST_P(AutoSignIn, AStartSignsInByItselfOnlyWhenTickedWithSavedLoginAndPassword) {
    const AutoCase& c = GetParam();
    QByteArray options = SavedForm(c.autoSignIn);
    if (!c.password) {
        // Renaming the key hides the password from the reader and leaves the rest of the file as
        // it was.
        options.replace("pass=", "pass_unused=");
    }
    WriteOptions(options);
    Open().show();
    EXPECT_EQ(Find<QCheckBox>("AutoSignIn")->isChecked(),
              QByteArray(c.autoSignIn) != "" && QByteArray(c.autoSignIn).contains("AutoSignIn=1"));

    // The first event loop turn starts it; it returns when the first cycle is done.
    QTest::qWait(200);
    EXPECT_EQ(bot_->BotStarted(), c.signsIn);
    // The simulator's own record is checked too: without a sign-in, not even one login request may
    // have gone out.
    EXPECT_EQ(!Sim().Requests(Service::VkLogin).empty(), c.signsIn);
    EXPECT_TRUE(messages_.Texts().empty());
    // Ticked but with nothing saved: the page and the tray say why nothing happened.
    const bool explained = QByteArray(c.autoSignIn).contains("AutoSignIn=1") && !c.password;
    EXPECT_EQ(Find<QLabel>("AutoSignInNote")->isVisible(), explained);
    const QString note = Find<QLabel>("AutoSignInNote")->text();
    // The emptiness check is needed because contains() is true for an empty string; without it
    // each case with no note would count as explained.
    EXPECT_EQ(!note.isEmpty() && form_->TrayIcon().toolTip().contains(note), explained);
}

// Only the first case signs in. NeverSet has no such line at all and must behave like NotTicked,
// so the option is off by default.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSignIn,
    ::testing::Values(AutoCase{"Ticked", "AutoSignIn=1\r\nsCheckBox28=1\r\n", true, true},
                      AutoCase{"NotTicked", "AutoSignIn=0\r\n", true, false},
                      AutoCase{"NeverSet", "", true, false},
                      AutoCase{"NoPassword", "AutoSignIn=1\r\nsCheckBox28=1\r\n", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kamora::test
