// The status bar: the log list, the summary beside it, today's totals and
// the tray icon's tooltip, and the outage notification they lead to.
#include <QComboBox>
#include <QLabel>
#include <QSystemTrayIcon>
#include <algorithm>

#include "app/log_list.h"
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
    // The colons inside the time are followed by digits, so the first ": " ends it: "9:05:07: a:
    // b" is cut at 7 and gives "a: b". A line without ": " comes back whole.
    const qsizetype cut = listLine.indexOf(QStringLiteral(": "));
    return cut < 0 ? listLine : listLine.mid(cut + 2);
}

}  // namespace

// Sets todayDate_ together with today_, because Today() recounts only when the two dates differ.
void TForm1::RestoreTodayLog() {
    todayDate_ = bot_.TheClock().Now().date();
    const QList<DayLogLine> lines = ReadDayLog(DayLogPath(bot_.Log().FolderPath(), todayDate_));
    today_ = CountTotals(lines);
    // Repeats are counted across the whole day, so each line goes through
    // the list; only the last entries stay.
    for (const DayLogLine& line : lines) {
        AddToLogList(*sComboBox2, ListLine(line));
        if (sComboBox2->count() > kLogListLines) {
            sComboBox2->removeItem(0);
        }
    }
    sComboBox2Change();
}

// Drops one entry at most, so it has to run after every single addition to keep the list within
// kLogListLines. With an empty list the index becomes -1: nothing is selected and the tooltip is
// empty.
void TForm1::sComboBox2Change() {
    if (sComboBox2->count() > kLogListLines) {
        sComboBox2->removeItem(0);
    }
    sComboBox2->setCurrentIndex(sComboBox2->count() - 1);
    // The list is narrower than most lines.
    sComboBox2->setToolTip(
        sComboBox2->itemData(sComboBox2->currentIndex(), Qt::ToolTipRole).toString());
}

void TForm1::AddLogLine(const QString& listLine) {
    AddToLogList(*sComboBox2, listLine);
    sComboBox2Change();
    const QString message = MessageOf(listLine);
    const QDateTime now = bot_.TheClock().Now();
    Today().Count(message);
    health_.NoteMessage(now, message);
    if (manualCycle_) {
        ++manualCycleLines_;
    }
    if (outage_.Note(now, message)) {
        NotifyIfHidden(QStringLiteral("Серверы не отвечают с %1. Бот повторяет попытки: %2")
                           .arg(TimeText(outage_.Since().time()), message));
    }
    if (signingIn_) {
        // Read back from the list rather than taken from listLine, so that the sign-in page shows
        // the entry just as the list does.
        signInLine_ = sComboBox2->itemText(sComboBox2->count() - 1);
        ShowSignInProgress();
    }
    UpdateStatus();
}

void TForm1::NoteCycleFinished() {
    const QDateTime now = bot_.TheClock().Now();
    // Must come before the State() check below, which asks for the health with this cycle counted
    // in.
    health_.NoteCycleFinished(now);
    if (started_ && health_.State() == BotHealth::Working) {
        energyKnown_ = true;
    }
    if (manualCycle_) {
        manualCycle_ = false;
        // RunCycleNow zeroes the counter and AddLogLine raises it, so 0 lines mean nothing to do
        // and 3 mean played. An unanswered cycle overrides both, even if it logged lines.
        CycleNote note = manualCycleLines_ == 0 ? CycleNote::NothingToDo : CycleNote::Played;
        if (bot_.LastCycleReach() == CycleReach::Unanswered) {
            note = CycleNote::Unreached;
        }
        ShowCycleNote(now.time(), note);
    }
    UpdateStatus();
}

void TForm1::ShowCycleNote(const QTime& ranAt, CycleNote note) {
    constexpr int kCycleNoteMs = 60 * 1000;
    cycleRanAt_ = ranAt;
    cycleNote_ = note;
    // UpdateStatus compares against this moment: a note set at 14:00:00 is shown until just before
    // 14:01:00.
    cycleNoteUntil_ = bot_.TheClock().Now().addMSecs(kCycleNoteMs);
    // A fresh countdown for every note.
    cycleNoteTimer_->SetEnabled(false);
    cycleNoteTimer_->SetInterval(kCycleNoteMs);
    cycleNoteTimer_->SetEnabled(true);
    UpdateStatus();
}

// The first call after midnight replaces the totals with a count of the new date's log; on the
// same date the log is not read again.
TodayTotals& TForm1::Today() {
    const QDate date = bot_.TheClock().Now().date();
    if (date != todayDate_) {
        todayDate_ = date;
        today_ = CountTotals(ReadDayLog(DayLogPath(bot_.Log().FolderPath(), date)));
    }
    return today_;
}

// Gathers one set of facts and draws the bar, the totals and the tray tooltip from it, so they
// agree. It uses the labels and the tray icon unchecked, so CreateControls must have finished.
void TForm1::UpdateStatus() {
    StatusFacts facts;
    facts.caption = BaseCaption();
    facts.login = accountLogin_;
    facts.energy = bot_.State().Energy;
    facts.energyKnown = energyKnown_;
    facts.now = bot_.TheClock().Now();
    facts.nextCycle = bot_.Timer1().NextTickAt();
    // The newest line is the list's last; the list never drops it.
    facts.lastLine =
        sComboBox2->count() > 0 ? sComboBox2->itemText(sComboBox2->count() - 1) : QString();
    facts.today = Today();
    facts.signingIn = signingIn_;
    facts.health = HealthLine(health_.State(), health_.Since(), facts.now);
    if (cycleRanAt_.isValid() && facts.now < cycleNoteUntil_) {
        facts.cycleRanAt = cycleRanAt_;
        facts.cycleNote = cycleNote_;
    }
    facts.autoSignInNote = autoSignInNote_->text();
    // isVisibleTo ignores whether the form itself is shown, so the failed sign-in still reaches
    // the tray tooltip while the window is hidden.
    if (!bot_.BotStarted() && lastSignIn_->isVisibleTo(this)) {
        facts.lastSignIn = lastSignIn_->text();
    }
    statusLabel_->setText(StatusBarText(facts));
    statusLabel_->setToolTip(TodayText(facts.today));
    todayLabel_->setText(TodayText(facts.today));
    TrayIcon1->setToolTip(TrayToolTip(facts));
    UpdateTrayIcon();
}

}  // namespace kamora
