#include "app/event_channel.h"

#include <QCoreApplication>

#include "app/command_line.h"
#include "app/status_report.h"
#include "bot/bot.h"
#include "common/clock.h"
#include "common/shutdown.h"
#include "store/day_log.h"

namespace kamora {

EventChannel::EventChannel(Clock& clock, std::function<void(const QByteArray&)> write)
    : clock_(clock), write_(std::move(write)) {
    // A stop inside a wait ends the process right after this signal, past
    // every return path.
    connect(&Shutdown::Instance(), &Shutdown::Requested, this, [this] { End(kExitOk); });
}

void EventChannel::Send(BotEvent event) {
    if (ended_) {
        return;
    }
    if (!event.time.isValid()) {
        event.time = clock_.Now();
    }
    write_(EventLine(event) + '\n');
}

void EventChannel::Begin() {
    BotEvent event;
    event.kind = BotEventKind::Start;
    event.pid = QCoreApplication::applicationPid();
    event.version = ProgramVersion();
    Send(event);
}

void EventChannel::Watch(Bot& bot, std::function<QString()> login) {
    logFolder_ = bot.Log().FolderPath();
    StartDay(clock_.Now().date());
    SendToday(clock_.Now());
    connect(&bot, &Bot::Started, this, [this, &bot, login] {
        BotEvent event;
        event.kind = BotEventKind::SignedIn;
        event.login = login();
        event.portal = bot.State().Portal;
        Send(event);
        SendCitiesIfChanged(bot);
    });
    connect(&bot.Log(), &ActivityLog::Written, this, &EventChannel::NoteLogLine);
    connect(&bot, &Bot::CycleFinished, this, [this, &bot] { NoteCycleEnd(bot); });
    connect(&bot, &Bot::StatusChanged, this, [this, &bot] {
        if (bot.BotStarted() && bot.State().Energy != energy_) {
            energy_ = bot.State().Energy;
            BotEvent event;
            event.kind = BotEventKind::Energy;
            event.energy = energy_;
            Send(event);
        }
    });
}

// Counted again from the day's file: the totals of a bot started in the
// middle of the day include what an earlier run did.
void EventChannel::StartDay(const QDate& day) {
    totalsDay_ = day;
    today_ = CountTotals(ReadDayLog(DayLogPath(logFolder_, day)));
}

void EventChannel::SendToday(const QDateTime& when) {
    BotEvent event;
    event.kind = BotEventKind::Today;
    event.time = when;
    event.today = today_;
    Send(event);
}

void EventChannel::NoteLogLine(const QDateTime& when, const QString& text) {
    BotEvent line;
    line.kind = BotEventKind::Log;
    line.time = when;
    line.text = text;
    Send(line);
    if (IsFailureMessage(text)) {
        failedSinceCycle_ = true;
        SetFailing(true, when);
    }
    // The line is announced before it reaches its file: a new day's file
    // does not hold it yet.
    const bool newDay = when.date() != totalsDay_;
    if (newDay) {
        StartDay(when.date());
    }
    const TodayTotals before = today_;
    today_.Count(text);
    if (newDay || today_ != before) {
        SendToday(when);
    }
}

// The list is loaded at the sign-in and refreshed now and then by a cycle;
// the watcher offers it when the player chooses the account's city.
void EventChannel::SendCitiesIfChanged(Bot& bot) {
    QStringList names;
    const CityList& cities = bot.State().CityList;
    for (int i = 0; i < cities.Count(); ++i) {
        names << cities.NameAt(i);
    }
    if (names.isEmpty() || names == cities_) {
        return;
    }
    cities_ = names;
    BotEvent event;
    event.kind = BotEventKind::Cities;
    event.cities = names;
    Send(event);
}

void EventChannel::NoteCycleEnd(Bot& bot) {
    SendCitiesIfChanged(bot);
    const QDateTime now = clock_.Now();
    BotEvent event;
    event.kind = BotEventKind::Cycle;
    event.time = now;
    event.next = bot.Timer1().NextTickAt();
    Send(event);
    if (!failedSinceCycle_) {
        SetFailing(false, now);
    }
    failedSinceCycle_ = false;
}

void EventChannel::SetFailing(bool failing, const QDateTime& when) {
    if (failing == failing_) {
        return;
    }
    failing_ = failing;
    BotEvent event;
    event.kind = BotEventKind::Health;
    event.time = when;
    event.failing = failing;
    event.since = when;
    Send(event);
}

void EventChannel::Report(const BotReport& report) {
    BotEvent event;
    event.kind = BotEventKind::Report;
    event.time = report.at;
    event.report = report;
    Send(event);
}

void EventChannel::End(int exitCode, const QString& message) {
    BotEvent event;
    event.kind = BotEventKind::Exit;
    event.exitCode = exitCode;
    event.text = message;
    Send(event);
    ended_ = true;
}

}  // namespace kamora
