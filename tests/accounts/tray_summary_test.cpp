// The one tray icon's tooltip: within Windows' 127 characters whatever the
// accounts, what needs the player first, every fact whole.
#include <gtest/gtest.h>

#include "app/accounts/tray_summary.h"

namespace kamora {
namespace {

// Builds account lists by hand and checks the tooltip made from them, first word for word and then
// by taking the text apart again. The fixed kNow is passed to the tooltip in both tests, so the
// expected times do not depend on the day or hour of the run.
const QDateTime kNow(QDate(2024, 3, 1), QTime(14, 0));

AccountView Account(const QString& name, AccountState state) {
    AccountView view;
    view.name = name;
    view.state = state;
    return view;
}

TEST(TraySummaryTest, TheTroublesComeFirstAndEveryLineIsWhole) {
    QList<AccountView> accounts{
        Account("anna", AccountState::Running), Account("boris", AccountState::NeedsYou),
        Account("vera", AccountState::Failing), Account("gleb", AccountState::Stopped)};
    // 300 seconds after 14:00 gives the 14:05 expected below, and anna is the one account with a
    // planned cycle.
    accounts[0].nextCycle = kNow.addSecs(300);
    // The count is 2 although only anna is in the Running state, so that line counts more than
    // Running accounts.
    EXPECT_EQ(AccountsToolTip(accounts, kNow),
              QStringLiteral("Нужны вы: boris\nСбои: vera\nРаботают 2 из 4\n"
                             "Ближайший цикл: 14:05 (anna)"));
    EXPECT_EQ(HealthOf(accounts), AccountsHealth::NeedsAttention);
    EXPECT_EQ(HealthOf({accounts[0]}), AccountsHealth::Working);
    EXPECT_EQ(HealthOf({accounts[3]}), AccountsHealth::NoneRunning);
    EXPECT_EQ(AccountsToolTip({}, kNow), QStringLiteral("Аккаунтов нет"));
}

TEST(TraySummaryTest, ManyAccountsStayWithinTheLimitWithTheRestCounted) {
    struct Case {
        int needsYou;
        int failing;
        int running;
        int nameLength;
    };
    // Forty names of 20 characters make 800 on their own, so that row cannot pass without leaving
    // names out.
    const Case cases[] = {
        {0, 0, 1, 5}, {3, 2, 20, 8}, {40, 40, 40, 20}, {1, 0, 0, 64}, {0, 12, 100, 30}};
    for (const Case& c : cases) {
        QList<AccountView> accounts;
        // Shared by the three add calls, which keeps the names distinct across states.
        int n = 0;
        const auto add = [&](int count, AccountState state) {
            for (int i = 0; i < count; ++i, ++n) {
                QString name = QStringLiteral("a%1").arg(n);
                // Padded to exactly nameLength, "a0" becoming "a0xxx" for 5, so that a shortened
                // name shows up in the size check below.
                accounts << Account(name + QString(c.nameLength - name.size(), u'x'), state);
            }
        };
        add(c.needsYou, AccountState::NeedsYou);
        add(c.failing, AccountState::Restarting);
        add(c.running, AccountState::Running);
        const QString tip = AccountsToolTip(accounts, kNow);
        SCOPED_TRACE(tip.toStdString());
        EXPECT_LE(tip.size(), kTrayToolTipLimit);
        EXPECT_FALSE(tip.isEmpty());
        if (c.needsYou > 0) {
            EXPECT_TRUE(tip.startsWith(QStringLiteral("Нужны вы: ")));
        }
        // Every name shown is whole, and the count makes up for those left out.
        for (const QString& line : tip.split(u'\n')) {
            if (!line.startsWith(QStringLiteral("Нужны вы: ")) &&
                !line.startsWith(QStringLiteral("Сбои: "))) {
                continue;
            }
            const int total = line.startsWith(QStringLiteral("Нужны")) ? c.needsYou : c.failing;
            QString names = line.mid(line.indexOf(u':') + 2);
            int counted = 0;
            const qsizetype more = names.indexOf(QStringLiteral(" и ещё "));
            // The separator is 7 characters long with its spaces, so the number starts at more +
            // 7. Two names followed by " и ещё 38" add up to 40.
            if (more >= 0) {
                counted = names.mid(more + 7).toInt();
                names = names.left(more);
            } else if (names.toInt() > 0) {
                // A line may hold a bare number and no names. Real names begin with "a", for which
                // toInt gives 0, so they never land here.
                counted = names.toInt();
                names.clear();
            }
            // Splitting an empty string would give a list of one empty name and spoil the sum.
            const QStringList shown =
                names.isEmpty() ? QStringList() : names.split(QStringLiteral(", "));
            for (const QString& name : shown) {
                EXPECT_EQ(name.size(), c.nameLength) << name.toStdString();
            }
            EXPECT_EQ(shown.size() + counted, total);
        }
    }
}

}  // namespace
}  // namespace kamora
