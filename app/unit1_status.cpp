// The status bar: the log list, the summary beside it, today's totals and
// the tray icon's tooltip, and the outage notification they lead to.
#include <QComboBox>
#include <QLabel>
#include <QSystemTrayIcon>
#include <algorithm>

#include "app/status_summary.h"
#include "app/unit1.h"
#include "app/unit1_parts.h"
#include "bot/bot.h"
#include "common/day_time.h"
#include "store/day_log.h"

namespace kamora {

using form::kLogListLines;

namespace {

// The message of a list line "H:mm:ss: text" (the time holds no ": ").
QString MessageOf(const QString& listLine) {
    const qsizetype cut = listLine.indexOf(QStringLiteral(": "));
    return cut < 0 ? listLine : listLine.mid(cut + 2);
}

}  // namespace

void TForm1::RestoreTodayLog() {
    todayDate_ = bot_.TheClock().Now().date();
    const QList<DayLogLine> lines = ReadDayLog(DayLogPath(bot_.Log().FolderPath(), todayDate_));
    today_ = CountTotals(lines);
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - kLogListLines); i < lines.size();
         ++i) {
        sComboBox2->addItem(ListLine(lines[i]));
    }
    sComboBox2->setCurrentIndex(sComboBox2->count() - 1);
}

void TForm1::sComboBox2Change() {
    if (sComboBox2->count() > kLogListLines) {
        sComboBox2->removeItem(0);
    }
    sComboBox2->setCurrentIndex(sComboBox2->count() - 1);
}

void TForm1::AddLogLine(const QString& listLine) {
    sComboBox2->addItem(listLine);
    sComboBox2Change();
    const QString message = MessageOf(listLine);
    Today().Count(message);
    if (outage_.Note(bot_.TheClock().Now(), message)) {
        NotifyIfHidden(QStringLiteral("Серверы не отвечают с %1. Бот повторяет попытки: %2")
                           .arg(TimeText(outage_.Since().time()), message));
    }
    if (signingIn_) {
        signInLine_ = listLine;
        ShowSignInProgress();
    }
    UpdateStatus();
}

TodayTotals& TForm1::Today() {
    const QDate date = bot_.TheClock().Now().date();
    if (date != todayDate_) {
        todayDate_ = date;
        today_ = CountTotals(ReadDayLog(DayLogPath(bot_.Log().FolderPath(), date)));
    }
    return today_;
}

void TForm1::UpdateStatus() {
    StatusFacts facts;
    facts.caption = windowTitle();
    facts.energy = bot_.State().Energy;
    facts.now = bot_.TheClock().Now();
    facts.nextCycle = bot_.Timer1().NextTickAt();
    // The newest line is the list's last; the list never drops it.
    facts.lastLine =
        sComboBox2->count() > 0 ? sComboBox2->itemText(sComboBox2->count() - 1) : QString();
    facts.today = Today();
    facts.signingIn = signingIn_;
    statusLabel_->setText(StatusBarText(facts));
    statusLabel_->setToolTip(TodayText(facts.today));
    todayLabel_->setText(TodayText(facts.today));
    TrayIcon1->setToolTip(TrayToolTip(facts));
}

}  // namespace kamora
