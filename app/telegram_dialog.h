#pragma once
// "Уведомления в Telegram": the setup of a [Telegram] group, the lone
// window's in its folder's options.ini (from the tray menu), the accounts
// window's in the accounts root. The saved token is never shown: an empty
// token field keeps it. "Проверить" sends a test message with what the
// fields say and tells what came of it, or what is missing, unsent.

#include <QDialog>
#include <functional>

#include "notify/notice_text.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace kamora {

class PasswordVault;
class Settings;
struct TelegramSettings;

class TelegramDialog : public QDialog {
    Q_OBJECT
  public:
    // `saved` runs after the settings were written (the window links the bot
    // to the new setup). `account` heads the test message.
    TelegramDialog(Settings& settings, PasswordVault& vault, QString botApiUrl, AccountName account,
                   std::function<void()> saved, QWidget* parent = nullptr);

    void Check();  // "Проверить"
    void Save();   // "Сохранить"
    QString Outcome() const;

  private:
    TelegramSettings FromFields() const;

    Settings& settings_;
    PasswordVault& vault_;
    QString botApiUrl_;
    AccountName account_;
    std::function<void()> saved_;
    QLineEdit* token_ = nullptr;
    QLineEdit* chat_ = nullptr;
    QCheckBox* signIn_ = nullptr;
    QCheckBox* outage_ = nullptr;
    QSpinBox* outageMinutes_ = nullptr;
    QCheckBox* session_ = nullptr;
    QCheckBox* version_ = nullptr;
    QCheckBox* ended_ = nullptr;
    QCheckBox* summary_ = nullptr;
    QTimeEdit* summaryTime_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* outcome_ = nullptr;
};

}  // namespace kamora
