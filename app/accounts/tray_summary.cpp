#include "app/accounts/tray_summary.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace kamora {

namespace {

bool Runs(AccountState state) {
    return state == AccountState::Running || state == AccountState::Failing ||
           state == AccountState::Stalled;
}

bool Troubled(AccountState state) {
    return state == AccountState::Failing || state == AccountState::Stalled ||
           state == AccountState::Restarting || state == AccountState::NeedsYou;
}

QStringList NamesIn(const QList<AccountView>& accounts,
                    std::initializer_list<AccountState> states) {
    QStringList names;
    for (const AccountView& view : accounts) {
        if (std::find(states.begin(), states.end(), view.state) != states.end()) {
            names << view.name;
        }
    }
    return names;
}

// "label: a, b" with as many names as fit in `room`, the rest counted
// ("… и ещё 2"); nullopt when not even the count fits.
std::optional<QString> NamesLine(const QString& label, const QStringList& names, int room) {
    for (qsizetype shown = names.size(); shown >= 0; --shown) {
        QString line = label + QStringLiteral(": ");
        if (shown > 0) {
            line += names.mid(0, shown).join(QStringLiteral(", "));
        }
        const qsizetype rest = names.size() - shown;
        if (rest > 0) {
            line += shown > 0 ? QStringLiteral(" и ещё %1").arg(rest) : QString::number(rest);
        }
        if (line.size() <= room) {
            return line;
        }
    }
    return std::nullopt;
}

class Lines {
  public:
    explicit Lines(int limit) : limit_(limit) {}
    int Room() const {
        const int used = static_cast<int>(text_.size()) + (text_.isEmpty() ? 0 : 1);
        return limit_ - used;
    }
    void Add(const std::optional<QString>& line) {
        if (line && line->size() <= Room()) {
            text_ += (text_.isEmpty() ? QString() : QStringLiteral("\n")) + *line;
        }
    }
    void AddNames(const QString& label, const QStringList& names) {
        if (!names.isEmpty()) {
            Add(NamesLine(label, names, Room()));
        }
    }
    QString Text() const { return text_; }

  private:
    int limit_;
    QString text_;
};

}  // namespace

QString AccountsToolTip(const QList<AccountView>& accounts, const QDateTime& now, int limit) {
    Lines lines(limit);
    lines.AddNames(QStringLiteral("Нужны вы"), NamesIn(accounts, {AccountState::NeedsYou}));
    lines.AddNames(QStringLiteral("Сбои"),
                   NamesIn(accounts, {AccountState::Failing, AccountState::Restarting}));
    lines.AddNames(QStringLiteral("Зависли"), NamesIn(accounts, {AccountState::Stalled}));
    int running = 0;
    const AccountView* soonest = nullptr;
    for (const AccountView& view : accounts) {
        if (Runs(view.state)) {
            ++running;
            if (view.nextCycle.isValid() &&
                (soonest == nullptr || view.nextCycle < soonest->nextCycle)) {
                soonest = &view;
            }
        }
    }
    lines.Add(accounts.isEmpty()
                  ? QStringLiteral("Аккаунтов нет")
                  : QStringLiteral("Работают %1 из %2").arg(running).arg(accounts.size()));
    lines.AddNames(QStringLiteral("Входят"),
                   NamesIn(accounts, {AccountState::Waiting, AccountState::SigningIn}));
    if (soonest != nullptr) {
        const QString format = soonest->nextCycle.date() == now.date()
                                   ? QStringLiteral("HH:mm")
                                   : QStringLiteral("dd.MM HH:mm");
        lines.Add(QStringLiteral("Ближайший цикл: %1 (%2)")
                      .arg(soonest->nextCycle.toString(format), soonest->name));
    }
    lines.AddNames(QStringLiteral("В другом месте"),
                   NamesIn(accounts, {AccountState::RunsElsewhere}));
    return lines.Text();
}

AccountsHealth HealthOf(const QList<AccountView>& accounts) {
    bool any = false;
    for (const AccountView& view : accounts) {
        if (Troubled(view.state)) {
            return AccountsHealth::NeedsAttention;
        }
        any = any || Runs(view.state) || view.state == AccountState::SigningIn ||
              view.state == AccountState::Waiting;
    }
    return any ? AccountsHealth::Working : AccountsHealth::NoneRunning;
}

}  // namespace kamora
