#include "fleet/account_bot.h"

#include "common/clock.h"
#include "fleet/child_process.h"

namespace kamora {

AccountBot::AccountBot(Clock& clock, ChildJob& job, int stopGraceMs)
    : job_(job), stopGraceMs_(stopGraceMs), graceTimer_(clock.MakeTimer()) {
    graceTimer_->SetEnabled(false);
    connect(graceTimer_.get(), &Timer::Tick, this, [this] {
        graceTimer_->SetEnabled(false);
        if (Running()) {
            process_.kill();
        }
    });
    // What the bot says for a person (its messages) is not needed here: the
    // events carry it.
    process_.setStandardErrorFile(QProcess::nullDevice());
    // A password given to this program for one bot (KAMORA_PASSWORD) would
    // be sent with every account's login: each bot takes its own from its
    // folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KAMORA_PASSWORD"));
    process_.setProcessEnvironment(environment);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &AccountBot::ReadEvents);
    connect(&process_, &QProcess::finished, this, &AccountBot::OnFinished);
}

AccountBot::~AccountBot() {
    if (Running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool AccountBot::Start(const QString& program, const QStringList& arguments,
                       const QString& folder) {
    stopAsked_ = false;
    process_.setWorkingDirectory(folder);
    job_.Prepare(process_);
    process_.start(program, arguments);
    if (!process_.waitForStarted()) {
        return false;
    }
    pid_ = process_.processId();
    job_.Adopt(process_);
    return true;
}

void AccountBot::Stop() {
    if (!Running() || stopAsked_) {
        return;
    }
    stopAsked_ = true;
    process_.terminate();
    graceTimer_->SetInterval(stopGraceMs_);
    graceTimer_->SetEnabled(true);
}

void AccountBot::Ask(const QByteArray& word) {
    if (Running() && !stopAsked_) {
        process_.write(word + '\n');
    }
}

void AccountBot::ReadEvents() {
    while (process_.canReadLine()) {
        const QByteArray line = process_.readLine();
        if (const std::optional<BotEvent> event = ParseEventLine(line)) {
            Q_EMIT EventArrived(*event);
        }
    }
}

void AccountBot::OnFinished(int exitCode, QProcess::ExitStatus status) {
    graceTimer_->SetEnabled(false);
    ReadEvents();
    Q_EMIT Ended(exitCode, status == QProcess::CrashExit);
}

}  // namespace kamora
