// The handlers of the sign-in page's and the game settings page's controls,
// and what the sign-in page shows while a sign-in runs.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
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
    ~SignInScope() { set_(false); }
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
    const SignInScope scope([this](bool running) { SetSignInRunning(running); });
    bot_.sButton20Click();
}

void TForm1::AutoSignInClick() {
    bot_.sCheckBoxClick(autoSignInBox_->objectName(), autoSignInBox_->isChecked());
}

void TForm1::AutoStartClick() {
    try {
        if (autoStartBox_->isChecked()) {
            WriteAutostartEntry(QCoreApplication::applicationFilePath(), QDir::currentPath());
        } else {
            RemoveAutostartEntry();
        }
    } catch (...) {
        // The box shows what is on disk.
        autoStartBox_->setChecked(AutostartEntryExists());
        throw;
    }
}

void TForm1::sSkinProvider1TitleButtons0MouseDown() {
    bot_.sSkinProvider1TitleButtons0MouseDown();
}

void TForm1::SetSignInRunning(bool running) {
    signingIn_ = running;
    signInLine_.clear();
    noteUntil_ = {};
    signInBusy_->setVisible(running);
    if (running) {
        ShowSignInProgress();
    } else {
        signInStatus_->hide();
    }
    UpdateStatus();
}

void TForm1::ShowSignInProgress() {
    const bool note = noteUntil_.isValid() && bot_.TheClock().Now() < noteUntil_;
    QString text = note ? QStringLiteral("Вход уже выполняется, подождите…")
                        : QStringLiteral("Выполняется вход: ") +
                              sTabControl1->tabText(sTabControl1->currentIndex()) +
                              QStringLiteral("…");
    if (!signInLine_.isEmpty()) {
        text += QLatin1Char('\n') + signInLine_;
    }
    signInStatus_->setText(text);
    signInStatus_->show();
}

}  // namespace kamora
