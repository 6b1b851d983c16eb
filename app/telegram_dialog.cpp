#include "app/telegram_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/telegram_test.h"
#include "notify/telegram_settings.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {

TelegramDialog::TelegramDialog(Settings& settings, PasswordVault& vault, QString botApiUrl,
                               AccountName account, std::function<void()> saved, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      vault_(vault),
      botApiUrl_(std::move(botApiUrl)),
      account_(std::move(account)),
      saved_(std::move(saved)) {
    setWindowTitle(QStringLiteral("Уведомления в Telegram"));
    setObjectName(QStringLiteral("telegramDialog"));
    const TelegramSettings current = ReadTelegramSettings(settings_, vault_);

    token_ = new QLineEdit(this);
    token_->setObjectName(QStringLiteral("telegramToken"));
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(current.token.isEmpty()
                                   ? QStringLiteral("токен от BotFather")
                                   : QStringLiteral("сохранён; пусто — оставить прежний"));
    chat_ = new QLineEdit(current.chatId != 0 ? QString::number(current.chatId) : QString(), this);
    chat_->setObjectName(QStringLiteral("telegramChat"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Токен бота:"), token_);
    form->addRow(QStringLiteral("Номер чата:"), chat_);

    auto box = [this](const QString& name, const QString& text, bool checked) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setChecked(checked);
        return b;
    };
    signIn_ = box(QStringLiteral("telegramSignIn"),
                  QStringLiteral("Вход не удался или нужен игрок"), current.events.signIn);
    outage_ = box(QStringLiteral("telegramOutage"),
                  QStringLiteral("Серверы недоступны дольше, мин:"), current.events.outage);
    outageMinutes_ = new QSpinBox(this);
    outageMinutes_->setRange(1, 24 * 60);
    outageMinutes_->setValue(current.outageMinutes);
    session_ = box(QStringLiteral("telegramSession"),
                   QStringLiteral("Сессия Мой Мир истекла, войти заново не удалось"),
                   current.events.sessionExpired);
    version_ = box(QStringLiteral("telegramVersion"), QStringLiteral("Нужна новая версия бота"),
                   current.events.newVersion);
    ended_ = box(QStringLiteral("telegramEnded"), QStringLiteral("Бот неожиданно завершился"),
                 current.events.botEnded);
    summary_ = box(QStringLiteral("telegramSummary"), QStringLiteral("Итоги дня в"),
                   current.events.summary);
    summaryTime_ = new QTimeEdit(current.summaryTime, this);
    summaryTime_->setDisplayFormat(QStringLiteral("HH:mm"));

    auto* outageRow = new QHBoxLayout;
    outageRow->addWidget(outage_);
    outageRow->addWidget(outageMinutes_);
    outageRow->addStretch();
    auto* summaryRow = new QHBoxLayout;
    summaryRow->addWidget(summary_);
    summaryRow->addWidget(summaryTime_);
    summaryRow->addStretch();

    check_ = new QPushButton(QStringLiteral("Проверить"), this);
    check_->setObjectName(QStringLiteral("telegramCheck"));
    outcome_ = new QLabel(this);
    outcome_->setObjectName(QStringLiteral("telegramOutcome"));
    outcome_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(signIn_);
    layout->addLayout(outageRow);
    layout->addWidget(session_);
    layout->addWidget(version_);
    layout->addWidget(ended_);
    layout->addLayout(summaryRow);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check_);
    checkRow->addWidget(outcome_, 1);
    layout->addLayout(checkRow);
    layout->addWidget(buttons);

    connect(check_, &QPushButton::clicked, this, &TelegramDialog::Check);
    connect(buttons, &QDialogButtonBox::accepted, this, &TelegramDialog::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TelegramSettings TelegramDialog::FromFields() const {
    TelegramSettings values;
    const QString typed = token_->text().trimmed();
    values.token = typed.isEmpty() ? ReadTelegramSettings(settings_, vault_).token : typed;
    bool ok = false;
    const qint64 chat = chat_->text().trimmed().toLongLong(&ok);
    values.chatId = ok ? chat : 0;
    values.events.signIn = signIn_->isChecked();
    values.events.outage = outage_->isChecked();
    values.events.sessionExpired = session_->isChecked();
    values.events.newVersion = version_->isChecked();
    values.events.botEnded = ended_->isChecked();
    values.events.summary = summary_->isChecked();
    values.summaryTime = summaryTime_->time();
    values.outageMinutes = outageMinutes_->value();
    return values;
}

void TelegramDialog::Check() {
    const TelegramSettings values = FromFields();
    QString problem = TelegramSetupProblem(values);
    if (values.chatId == 0 && !chat_->text().trimmed().isEmpty()) {
        problem = QStringLiteral("номер чата — это число (например, 123456789)");
    }
    if (!problem.isEmpty()) {
        outcome_->setText(QStringLiteral("Не отправлено: ") + problem + u'.');
        return;
    }
    check_->setEnabled(false);
    outcome_->setText(QStringLiteral("Отправляем…"));
    SendTelegramTest(values, botApiUrl_, account_,
                     [dialog = QPointer<TelegramDialog>(this)](BotApiError error) {
                         if (dialog) {
                             dialog->check_->setEnabled(true);
                             dialog->outcome_->setText(TelegramTestOutcomeText(error));
                         }
                     });
}

void TelegramDialog::Save() {
    try {
        WriteTelegramSettings(settings_, vault_, FromFields());
    } catch (const std::exception& error) {
        outcome_->setText(QStringLiteral("Не сохранено: ") + QString::fromUtf8(error.what()));
        return;
    }
    token_->clear();
    if (saved_) {
        saved_();
    }
    accept();
}

QString TelegramDialog::Outcome() const {
    return outcome_->text();
}

}  // namespace kamora
