// The handlers of the sign-in page's and the game settings page's controls,
// and what the sign-in page shows while a sign-in runs.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <functional>

#include "app/autostart.h"
#include "app/unit1.h"
#include "bot/bot.h"

namespace kamora {

namespace {

constexpr int kNoteSeconds = 5;

// Ends the sign-in's busy display however the sign-in ends.
class SignInScope {
  public:
    explicit SignInScope(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
    ~SignInScope() {
        try {
            set_(false);
        } catch (...) {
            // Only the display is left behind; the sign-in's own error, if
            // any, is on its way to the user.
        }
    }
    SignInScope(const SignInScope&) = delete;
    SignInScope& operator=(const SignInScope&) = delete;

  private:
    std::function<void(bool)> set_;
};

}  // namespace

void TForm1::sPageControl4Change() {
    bot_.sPageControl4Change(sTabControl1->currentIndex());
}

void TForm1::sCheckBox21Click() {
    sEdit4->setEchoMode(sCheckBox21->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    sCheckBoxClick(sCheckBox21);
}

void TForm1::sCheckBoxClick(QCheckBox* sender) {
    bot_.sCheckBoxClick(sender->objectName(), sender->isChecked());
    if (sender == sCheckBox28) {
        // Once the bot runs the sign-in is over: the choice takes effect now.
        bot_.ApplySaveCredentials();
        if (bot_.BotStarted()) {
            credentialsSaved_ = CredentialsSaved();
        }
        UpdateAutoSignInNote();
    }
}

void TForm1::sComboBox1Change(QComboBox* sender) {
    bot_.sComboBox1Change(sender->objectName(), sender->currentIndex());
}

void TForm1::sComboBox4Change() {
    bot_.sComboBox4Change();
}

void TForm1::sCheckBox4Click() {
    bot_.sCheckBox4Click(sCheckBox4->isChecked());
}

void TForm1::sButton20Click() {
    if (bot_.SignInRunning()) {
        // The requests of a sign-in pump events: the button can be pressed
        // again while it waits, and then must not seem to do nothing.
        noteUntil_ = bot_.TheClock().Now().addSecs(kNoteSeconds);
        ShowSignInProgress();
        return;
    }
    cancelRequested_ = false;
    const SignInScope scope([this](bool running) { SetSignInRunning(running); });
    bot_.sButton20Click();
}

void TForm1::CancelSignInClick() {
    if (!bot_.SignInRunning() || bot_.BotStarted()) {
        return;
    }
    // The bot stops at the next pause between two attempts, within a second.
    cancelRequested_ = true;
    bot_.CancelSignIn();
    cancelSignIn_->setEnabled(false);
    ShowSignInProgress();
}

void TForm1::AutoSignInClick() {
    bot_.sCheckBoxClick(autoSignInBox_->objectName(), autoSignInBox_->isChecked());
    // Without the saved login and password there is nothing to sign in with.
    if (autoSignInBox_->isChecked() && !sCheckBox28->isChecked()) {
        SetChecked(sCheckBox28->objectName(), true);
    }
    UpdateAutoSignInNote();
}

void TForm1::AutoStartClick() {
    try {
        if (autoStartBox_->isChecked()) {
            WriteAutostartEntry(QCoreApplication::applicationFilePath(), QDir::currentPath());
        } else {
            RemoveAutostartEntry(QDir::currentPath());
        }
    } catch (...) {
        // The box shows what is on disk.
        autoStartBox_->setChecked(AutostartEntryExists(QDir::currentPath()));
        throw;
    }
}

void TForm1::sSkinProvider1TitleButtons0MouseDown() {
    bot_.sSkinProvider1TitleButtons0MouseDown();
}

// ----------------------------------------------------- the sign-in display --

void TForm1::SetSignInRunning(bool running) {
    signInLine_.clear();
    noteUntil_ = {};
    if (running) {
        signingIn_ = true;
        lastSignIn_->hide();
        signInBusy_->show();
        cancelSignIn_->setEnabled(true);
        cancelSignIn_->show();
        ShowSignInProgress();
    } else {
        EndSignInDisplay();
        credentialsSaved_ = CredentialsSaved();
        UpdateAutoSignInNote();
        if (!bot_.BotStarted()) {
            health_.NoteSignedOut(bot_.TheClock().Now());
        }
    }
    UpdateStatus();
}

void TForm1::EndSignInDisplay() {
    if (!signingIn_) {
        return;
    }
    signingIn_ = false;
    signInBusy_->hide();
    cancelSignIn_->hide();
    signInStatus_->hide();
    if (bot_.BotStarted()) {
        return;  // the game settings page replaces the sign-in page
    }
    const QString time = bot_.TheClock().Now().toString(QStringLiteral("HH:mm"));
    lastSignIn_->setText(cancelRequested_
                             ? QStringLiteral("Вход отменён в %1.").arg(time)
                             : QStringLiteral("Последний вход не удался в %1.").arg(time));
    lastSignIn_->setToolTip({});
    lastSignIn_->show();
}

void TForm1::ShowSignInProgress() {
    if (!signingIn_) {
        return;
    }
    const bool note = noteUntil_.isValid() && bot_.TheClock().Now() < noteUntil_;
    QString text = cancelRequested_ ? QStringLiteral("Вход отменяется…")
                   : note ? QStringLiteral("Вход уже выполняется, подождите…")
                          : QStringLiteral("Выполняется вход: ") +
                                sTabControl1->tabText(sTabControl1->currentIndex()) +
                                QStringLiteral("…");
    if (!signInLine_.isEmpty()) {
        text += QLatin1Char('\n') + signInLine_;
    }
    signInStatus_->setText(text);
    signInStatus_->show();
}

// ---------------------------------------------------- auto sign-in's note --

bool TForm1::CredentialsSaved() const {
    return !bot_.SavedLogin().isEmpty() &&
           !bot_.TheSettings()
                .ReadString(QStringLiteral("user"), QStringLiteral("pass"), {})
                .isEmpty();
}

QString TForm1::AutoSignInNoteText() const {
    if (!autoSignInBox_->isChecked()) {
        return {};
    }
    if (!sCheckBox28->isChecked()) {
        return QStringLiteral(
            "Автоматический вход работает только с отмеченным «Сохранить логин и пароль».");
    }
    if (!credentialsSaved_) {
        return QStringLiteral(
            "Для автоматического входа нет сохранённых логина и пароля: войдите один раз, и они "
            "сохранятся.");
    }
    return {};
}

void TForm1::UpdateAutoSignInNote() {
    const QString text = AutoSignInNoteText();
    autoSignInNote_->setText(text);
    autoSignInNote_->setVisible(!text.isEmpty());
    UpdateStatus();
}

}  // namespace kamora
