// The window's construction, its bindings to the bot, and the FrontEnd the
// bot reports through. The layout, the handlers, the tray and the status bar
// each have a file of their own (unit1_*.cpp).
#include "app/unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <stdexcept>

#include "app/autostart.h"
#include "app/buttons.h"
#include "app/message_display.h"
#include "app/unit1_parts.h"
#include "bot/bot.h"
#include "common/shutdown.h"

namespace kamora {

using form::kAutoSignIn;

namespace {

const QString kOptions = QStringLiteral("Options");

// " Kamora@Brand v1.1.3", with " (login)" before the version when known.
QString Caption(const StateRecord& state, const QString& brand, const QString& login) {
    const QString account = login.isEmpty() ? QString() : QStringLiteral(" (") + login + u')';
    return QLatin1Char(' ') + state.GameConfig.Value(QStringLiteral("GameName")) +
           QLatin1Char('@') + brand + account + QStringLiteral(" v") + state.Version +
           state.EditionSuffix;
}

}  // namespace

TForm1::TForm1(Bot& bot, QWidget* parent)
    : QWidget(parent), bot_(bot), health_(bot.TheClock().Now()) {
    CreateControls();
    ConnectHandlers();
    bot_.AttachFrontEnd(this);
    try {
        RestoreSignInForm();
        RestoreStartOptions();
        UpdateTrayIcon();
        TrayIcon1->show();
        accountLogin_ = sEdit1->text().trimmed();
        SetCaption();
    } catch (...) {
        // The bot outlives a window that failed to build; it must not call it.
        bot_.AttachFrontEnd(nullptr);
        throw;
    }
    RestoreTodayLog();
    cycleNoteTimer_ = bot_.TheClock().MakeTimer();
    cycleNoteTimer_->SetEnabled(false);
    connect(cycleNoteTimer_.get(), &Timer::Tick, this, [this] {
        cycleNoteTimer_->SetEnabled(false);
        UpdateStatus();
    });
    // A saved login leaves only the password to type.
    credentialsSaved_ = !sEdit1->text().trimmed().isEmpty() && !sEdit4->text().isEmpty();
    (sEdit1->text().isEmpty() ? sEdit1 : sEdit4)->setFocus();
    UpdateAutoSignInNote();
    if (autoSignInBox_->isChecked() && credentialsSaved_) {
        // Once the event loop runs, so that the window is up (or in the tray)
        // while the sign-in waits for the network.
        QTimer::singleShot(0, this, [this] {
            if (!bot_.SignInRunning() && !bot_.BotStarted()) {
                Guarded([this] { sButton20Click(); });
            }
        });
    }
}

TForm1::~TForm1() {
    bot_.AttachFrontEnd(nullptr);
}

// ---------------------------------------------------------------- bindings --

void TForm1::ConnectHandlers() {
    // Only what the user does runs a handler: clicked/activated are not sent
    // when code changes a state; the tab bar's signal is blocked when code
    // selects a tab.
    connect(sTabControl1, &QTabBar::currentChanged, this,
            [this] { Guarded([this] { sPageControl4Change(); }); });
    connect(sCheckBox21, &QCheckBox::clicked, this,
            [this] { Guarded([this] { sCheckBox21Click(); }); });
    QList<QCheckBox*> generic{sCheckBox28};
    for (const Choice box : ActionBoxes()) {
        generic << CheckBox(ChoiceKey(box));
    }
    for (QCheckBox* box : generic) {
        connect(box, &QCheckBox::clicked, this,
                [this, box] { Guarded([this, box] { sCheckBoxClick(box); }); });
    }
    connect(sCheckBox4, &QCheckBox::clicked, this,
            [this] { Guarded([this] { sCheckBox4Click(); }); });
    connect(sComboBox1, &QComboBox::activated, this,
            [this] { Guarded([this] { sComboBox1Change(sComboBox1); }); });
    connect(sComboBox4, &QComboBox::activated, this,
            [this] { Guarded([this] { sComboBox4Change(); }); });
    connect(sButton20, &QPushButton::clicked, this,
            [this] { Guarded([this] { sButton20Click(); }); });
    connect(sEdit4, &QLineEdit::returnPressed, sButton20, &QPushButton::click);
    connect(autoSignInBox_, &QCheckBox::clicked, this,
            [this] { Guarded([this] { AutoSignInClick(); }); });
    connect(autoStartBox_, &QCheckBox::clicked, this,
            [this] { Guarded([this] { AutoStartClick(); }); });
    connect(cancelSignIn_, &QPushButton::clicked, this,
            [this] { Guarded([this] { CancelSignInClick(); }); });
    connect(sComboBox2, &QComboBox::activated, this, [this] { sComboBox2Change(); });
    connect(titleButton_, &MouseDownButton::mouseDown, this,
            [this] { Guarded([this] { sSkinProvider1TitleButtons0MouseDown(); }); });
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    TrayIcon1Click();
                }
            });

    connect(&bot_.Log(), &ActivityLog::LineAdded, this, &TForm1::AddLogLine);
    for (HttpClient* client : {&bot_.Net().IdHTTP1(), &bot_.Net().IdHTTP2()}) {
        connect(client, &HttpClient::Answered, this, [this] {
            health_.NoteAnswered(bot_.TheClock().Now());
            UpdateStatus();
        });
    }
    connect(&bot_, &Bot::StatusChanged, this, &TForm1::UpdateStatus);
    connect(&bot_, &Bot::CycleFinished, this, &TForm1::NoteCycleFinished);
    connect(&bot_, &Bot::Started, this, [this] {
        runCycleAction_->setEnabled(true);
        started_ = true;
        // The start sequence has asked the game; when its requests failed the
        // figure is only the timer's, until a cycle goes through.
        energyKnown_ = energyKnown_ || health_.State() != BotHealth::Failing;
        accountLogin_ = sEdit1->text().trimmed();
        SetCaption();
        UpdateStatus();
    });
}

void TForm1::RestoreSignInForm() {
    const int portal = bot_.SavedPortal();
    // An index outside the tabs (beyond the last, or negative) leaves the first
    // tab selected; the write-back below then stores 0, so the file heals.
    if (portal >= 0 && portal < sTabControl1->count()) {
        const QSignalBlocker blocker(sTabControl1);
        sTabControl1->setCurrentIndex(portal);
    }
    sEdit1->setText(bot_.SavedLogin());
    sEdit4->setText(bot_.SavedPassword());
    Settings& settings = bot_.TheSettings();
    for (QCheckBox* box : {sCheckBox21, sCheckBox28}) {
        SetChecked(box->objectName(), settings.ReadBool(QStringLiteral("Options"),
                                                        box->objectName(), box->isChecked()));
    }
    sPageControl1->setTabVisible(0, true);
    for (int page = 1; page < sPageControl1->count(); ++page) {
        sPageControl1->setTabVisible(page, false);
    }
    sPageControl1->setCurrentIndex(0);
    sPageControl4Change();
}

void TForm1::RestoreStartOptions() {
    autoSignInBox_->setChecked(bot_.TheSettings().ReadBool(kOptions, kAutoSignIn, false));
    autoStartBox_->setChecked(AutostartEntryExists(QDir::currentPath()));
}

QString TForm1::BaseCaption() const {
    return Caption(bot_.State(), bot_.Config().Brand, {});
}

void TForm1::SetCaption() {
    // With several bots on one desktop (one per folder) the account tells
    // the windows apart; the caption still starts with the game's name and
    // ends with the version.
    setWindowTitle(Caption(bot_.State(), bot_.Config().Brand, accountLogin_));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Every setting was written when it changed: nothing to save here. A
    // handler waiting inside a request ends the process when it sees the flag.
    Shutdown::Instance().Request();
    QCoreApplication::quit();
    event->accept();
}

// ---------------------------------------------------------------- FrontEnd --

QString TForm1::LoginText() const {
    return sEdit1->text();
}

void TForm1::SetLoginText(const QString& text) {
    sEdit1->setText(text);
}

QString TForm1::PasswordText() const {
    return sEdit4->text();
}

void TForm1::SetPasswordText(const QString& text) {
    sEdit4->setText(text);
}

bool TForm1::SaveCredentialsChecked() const {
    return sCheckBox28->isChecked();
}

bool TForm1::IsChecked(const QString& checkBox) const {
    return CheckBox(checkBox)->isChecked();
}

void TForm1::SetChecked(const QString& checkBox, bool checked) {
    QCheckBox* box = CheckBox(checkBox);
    if (box->isChecked() == checked) {
        return;
    }
    box->setChecked(checked);
    RunClickHandler(box);
}

int TForm1::PresentIndex() const {
    return sComboBox1->currentIndex();
}

void TForm1::SetPresentIndex(int index) {
    sComboBox1->setCurrentIndex(index >= 0 && index < sComboBox1->count() ? index : -1);
}

void TForm1::SetCityNames(const QStringList& names) {
    sComboBox4->clear();
    sComboBox4->addItems(names);
    // QComboBox selects the first item it gets; the list starts with none.
    sComboBox4->setCurrentIndex(-1);
}

void TForm1::SelectCity(int index) {
    sComboBox4->setCurrentIndex(index >= 0 && index < sComboBox4->count() ? index : -1);
}

QString TForm1::CurrentCityText() const {
    return sComboBox4->currentText();
}

int TForm1::CurrentCityIndex() const {
    return sComboBox4->currentIndex();
}

void TForm1::ShowMessage(const QString& text) {
    // Every message of the bot needs the user (sign-in failed, a newer version
    // required); a box opening behind a hidden window is easily missed.
    NotifyIfHidden(text);
    if (signingIn_) {
        // The sign-in has ended: nothing may look busy behind the box.
        EndSignInDisplay();
        lastSignIn_->setToolTip(text);
        UpdateStatus();
    }
    ShowInformation(this, windowTitle().trimmed(), text);
}

void TForm1::EnterRunningState() {
    for (int page = 0; page < sPageControl1->count(); ++page) {
        sPageControl1->setTabVisible(page, true);
    }
    sPageControl1->setTabVisible(0, false);
    sPageControl1->setCurrentWidget(sTabSheet2);
    sStatusBar1->show();
    sStatusBar1->repaint();
}

void TForm1::SetTitleButtonVisible(bool visible) {
    titleButton_->setVisible(visible);
}

void TForm1::ShowVoteGauge(int maximum) {
    // A range of 0..0 would turn the gauge into a busy indicator.
    sGauge1->setRange(0, qMax(maximum, 1));
    sGauge1->setValue(0);
    sGauge1->show();
}

void TForm1::SetVoteProgress(int progress) {
    sGauge1->setValue(progress);
}

void TForm1::HideVoteGauge() {
    sGauge1->hide();
}

void TForm1::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void TForm1::CloseApplication() {
    close();
}

// ----------------------------------------------------------------- helpers --

QCheckBox* TForm1::CheckBox(const QString& name) const {
    auto* box = findChild<QCheckBox*>(name);
    if (box == nullptr) {
        throw std::invalid_argument("no check box named " + name.toStdString());
    }
    return box;
}

void TForm1::RunClickHandler(QCheckBox* box) {
    if (box == sCheckBox21) {
        sCheckBox21Click();
    } else if (box == sCheckBox4) {
        sCheckBox4Click();
    } else {
        sCheckBoxClick(box);
    }
}

void TForm1::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(this, windowTitle().trimmed(), QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(this, windowTitle().trimmed(), QString());
    }
}
}  // namespace kamora
