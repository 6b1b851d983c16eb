#include "app/accounts/fleet_telegram.h"

#include <QDir>

#include "app/accounts/accounts_table.h"
#include "app/day_summary.h"
#include "app/status_report.h"
#include "common/clock.h"
#include "fleet/supervisor.h"
#include "notify/telegram_settings.h"
#include "store/activity_log.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {

namespace {

// What the player typed back in a reply: short, on one line.
QString Echo(const QString& argument) {
    return argument.simplified().left(40);
}

bool Playing(AccountState state) {
    return state != AccountState::Stopped && state != AccountState::NeedsYou &&
           state != AccountState::RunsElsewhere;
}

}  // namespace

QString AccountsSettingsPath(const QString& root) {
    return QDir(root).filePath(QStringLiteral("kamora-accounts.ini"));
}

AccountName FleetAccount(const AccountView& view) {
    return AccountName{view.login.trimmed(), view.name};
}

// --- the commands ---

QStringList FleetCommands::Chosen(const QString& argument, QString& problem) const {
    const QStringList names = supervisor_.Names();
    const QString wanted = argument.trimmed();
    if (wanted.isEmpty()) {
        if (names.isEmpty()) {
            problem = QStringLiteral("Аккаунтов пока нет.");
        }
        return names;
    }
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return {name};
        }
    }
    problem = QStringLiteral("Нет аккаунта «%1». Аккаунты: %2.")
                  .arg(Echo(wanted), names.isEmpty() ? QStringLiteral("нет") : names.join(", "));
    return {};
}

QString FleetCommands::StatusText(const QString& argument) {
    QString problem;
    const QStringList chosen = Chosen(argument, problem);
    const QDateTime now = clock_.Now();
    QStringList lines;
    for (const QString& name : chosen) {
        const AccountView& view = *supervisor_.View(name);
        QString line =
            AccountHeading(FleetAccount(view)) + QStringLiteral(": ") + StateText(view, now);
        if (view.nextCycle.isValid() && Playing(view.state)) {
            line += QStringLiteral(", следующий цикл ") +
                    view.nextCycle.toString(QStringLiteral("HH:mm"));
        }
        // Counted from the day's log, as --status counts: a stopped account's
        // day too.
        line += QStringLiteral("; сегодня: ") +
                TodayShort(ReadAccountStatus(view.folder, now).today) + u'.';
        lines << line;
    }
    return chosen.isEmpty() ? problem : lines.join(u'\n');
}

QString FleetCommands::RunCycle(const QString& argument) {
    QString problem;
    const QStringList chosen = Chosen(argument, problem);
    QStringList lines;
    for (const QString& name : chosen) {
        const AccountView& view = *supervisor_.View(name);
        lines << AccountHeading(FleetAccount(view)) +
                     (supervisor_.RunCycle(name)
                          ? QStringLiteral(": цикл запущен.")
                          : QStringLiteral(": бот не в игре, цикл не запущен."));
    }
    return chosen.isEmpty() ? problem : lines.join(u'\n');
}

QString FleetCommands::StopPlaying(const QString& argument) {
    QString problem;
    const QStringList chosen = Chosen(argument, problem);
    if (chosen.isEmpty()) {
        return problem;
    }
    if (argument.trimmed().isEmpty()) {
        supervisor_.StopAll();
        return QStringLiteral("Все аккаунты останавливаются; /start — снова играть.");
    }
    const AccountView& view = *supervisor_.View(chosen.first());
    const QString head = AccountHeading(FleetAccount(view));
    if (!Playing(view.state)) {
        return head + QStringLiteral(": и так не играет.");
    }
    supervisor_.Stop(chosen.first());
    return head + QStringLiteral(": останавливается; /start ") + view.name +
           QStringLiteral(" — снова играть.");
}

QString FleetCommands::StartPlaying(const QString& argument) {
    QString problem;
    const QStringList chosen = Chosen(argument, problem);
    if (chosen.isEmpty()) {
        return problem;
    }
    if (argument.trimmed().isEmpty()) {
        supervisor_.StartAll();
        return QStringLiteral("Все аккаунты запускаются, входы по очереди.");
    }
    const AccountView& view = *supervisor_.View(chosen.first());
    const QString head = AccountHeading(FleetAccount(view));
    if (view.state == AccountState::RunsElsewhere) {
        return head + QStringLiteral(": в этой папке уже работает другой бот.");
    }
    if (Playing(view.state)) {
        return head + QStringLiteral(": и так играет.");
    }
    supervisor_.Start(chosen.first());
    return head + QStringLiteral(": запускается.");
}

// --- the notifier ---

FleetTelegram::FleetTelegram(Supervisor& supervisor, Clock& clock, PasswordVault& vault,
                             QString root, QString botApiUrl, QObject* parent)
    : QObject(parent),
      supervisor_(supervisor),
      clock_(clock),
      vault_(vault),
      root_(std::move(root)),
      botApiUrl_(std::move(botApiUrl)),
      settings_(std::make_unique<Settings>(AccountsSettingsPath(root_))),
      // The window's own lines (Telegram's outages, a stranger's command)
      // beside the accounts, in files, not folders: a folder there would be
      // taken for an account.
      log_(std::make_unique<ActivityLog>(clock_, root_)),
      commands_(supervisor, clock) {
    connect(&supervisor_, &Supervisor::Reported, this, &FleetTelegram::OnReport);
    Reload();
}

FleetTelegram::~FleetTelegram() = default;

void FleetTelegram::Log(const QString& line) {
    log_->WriteLogIgnoringFailure(line);
}

void FleetTelegram::Reload() {
    if (ending_) {
        return;
    }
    const TelegramSettings settings = ReadTelegramSettings(*settings_, vault_);
    std::deque<Outbox::Item> waiting;
    bool sameRecipient = false;
    if (notifier_) {
        waiting = notifier_->TakeWaiting();
        sameRecipient = settings.Configured() && notifier_->SameRecipient(settings);
    }
    notifier_.reset();
    if (!waiting.empty() && !sameRecipient) {
        Log(QStringLiteral("Telegram: %1 сообщ. не отправлены — ").arg(waiting.size()) +
            (settings.Configured() ? QStringLiteral("в настройке теперь другой бот или чат.")
                                   : QStringLiteral("Telegram больше не настроен.")));
        waiting.clear();
    }
    if (!settings.Configured()) {
        return;
    }
    notifier_ = std::make_unique<Notifier>(settings, botApiUrl_, clock_,
                                           [this](const QString& line) { Log(line); });
    notifier_->SetSummary([this] { return SummaryTexts(); });
    notifier_->TakeOver(std::move(waiting));
    notifier_->ReadCommands(commands_);
}

void FleetTelegram::WhenDelivered(std::function<void()> then) {
    ending_ = true;
    if (!notifier_) {
        then();
        return;
    }
    notifier_->WhenDelivered(Notifier::kLastWordsMs, std::move(then));
}

void FleetTelegram::OnReport(const QString& name, const BotReport& report) {
    const AccountView* view = supervisor_.View(name);
    if (view == nullptr) {
        return;
    }
    if (report.kind == BotReportKind::BotEnded || report.kind == BotReportKind::BotNotStarted) {
        const QDateTime at = report.at.isValid() ? report.at : clock_.Now();
        if (endsDay_ != at.date()) {
            endsDay_ = at.date();
            endsToday_.clear();
        }
        endsToday_[name] << at.toString(QStringLiteral("H:mm:ss")) +
                                (report.kind == BotReportKind::BotEnded
                                     ? QStringLiteral(" бот неожиданно завершился — ")
                                     : QStringLiteral(" бот не запущен — ")) +
                                report.detail;
    }
    if (notifier_) {
        notifier_->OnReport(FleetAccount(*view), report);
    }
}

QStringList FleetTelegram::SummaryTexts() const {
    const QDateTime now = clock_.Now();
    QStringList parts;
    for (const QString& name : supervisor_.Names()) {
        const AccountView& view = *supervisor_.View(name);
        QStringList ends;
        if (endsDay_ == now.date()) {
            const auto found = endsToday_.find(name);
            ends = found == endsToday_.end() ? QStringList() : found->second;
        }
        parts << DaySummaryText(FleetAccount(view), view.folder, now, ends);
    }
    return parts;
}

}  // namespace kamora
