#include "cycle_inspector.h"

#include <malloc.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <fstream>

#include "common/cp1251.h"

namespace kamora::soak {

namespace {

// Only the stored texts stop here; brokenByCheck_ goes on counting, so a fault repeated every
// cycle cannot grow the list without end.
constexpr std::size_t kKeptFindings = 40;

bool Answered(const sim::RecordedRequest& r) {
    if (r.status < 200 || r.status >= 300) {
        return false;
    }
    if (!r.fault) {
        return true;
    }
    // A garbage body is a complete answer as far as any client can tell.
    switch (*r.fault) {
        case sim::FaultKind::Garbage:
        case sim::FaultKind::WebPage:
        case sim::FaultKind::Delay:
        case sim::FaultKind::Gzip:
        case sim::FaultKind::Deflate:
        case sim::FaultKind::RawDeflate:
            return true;
        default:
            return false;
    }
}

// A 200 that the world never made: random bytes or a web page.
bool NotTheWorlds(const sim::RecordedRequest& r) {
    return r.fault == sim::FaultKind::Garbage || r.fault == sim::FaultKind::WebPage;
}

QString FaultName(sim::FaultKind kind) {
    static const char* const names[] = {"ErrorStatus", "Drop",       "Delay",  "Hang",
                                        "Garbage",     "Truncated",  "Gzip",   "Deflate",
                                        "RawDeflate",  "BrokenGzip", "WebPage"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

// How the requests of one method went, e.g. "3 sent: Drop, Hang, answered".
QString Outcomes(const std::vector<sim::RecordedRequest>& game, const std::string& method) {
    QStringList parts;
    for (const auto& r : game) {
        if (r.GameMethod() == method) {
            parts.append(r.fault ? FaultName(*r.fault)
                                 : (Answered(r) ? QStringLiteral("answered")
                                                : QStringLiteral("status %1").arg(r.status)));
        }
    }
    return QStringLiteral("%1 sent: %2").arg(parts.size()).arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

// The second figure of statm counts pages: with 4096-byte pages, 500 of them give 500 * 4 = 2000
// kB. If the file cannot be read the result is 0.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// uordblks leaves out the large blocks malloc maps on their own, so hblkhd is added. mallinfo2 has
// size_t fields, which do not wrap at 2 GB as those of mallinfo do.
long HeapInUseKb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

CycleInspector::CycleInspector(sim::SimServer& sim, const WorldGrowth& growth, QString settingsPath,
                               QString logFolder, QDateTime worldStart)
    : sim_(sim),
      growth_(growth),
      settingsPath_(std::move(settingsPath)),
      logFolder_(std::move(logFolder)),
      worldStart_(std::move(worldStart)) {}

void CycleInspector::Begin() {
    QString problem;
    if (!ReadOptions(&options_, &problem)) {
        Break(QStringLiteral("options"), problem);
    }
}

// One cycle may break several checks, or one check several times; the flag lets AfterCycle count
// that cycle once in brokenCycles_.
void CycleInspector::Break(const QString& check, const QString& what) {
    ++brokenByCheck_[check];
    cycleBroken_ = true;
    if (findings_.size() < kKeptFindings) {
        findings_.push_back({cycle_, check + QStringLiteral(": ") + what});
    }
}

void CycleInspector::AfterCycle(bool friendsKnown, const QDate& day) {
    ++cycle_;
    cycleBroken_ = false;

    const std::vector<sim::RecordedRequest> records = sim_.Requests();
    sim_.ClearRequests();
    std::vector<sim::RecordedRequest> game;
    for (const auto& r : records) {
        ++requests_;
        if (r.fault) {
            ++faults_;
            ++faultsByKind_[*r.fault];
        }
        if (r.service == sim::Service::Game0 || r.service == sim::Service::Game1) {
            game.push_back(r);
            if (NotTheWorlds(r)) {
                NoteGarbage(worldStart_.date().daysTo(day), r);
            }
        }
    }

    CheckLog();
    const Options before = options_;
    CheckOptions();
    CheckGates(before, options_, game, friendsKnown);
    TallyWorldCalls();
    FoldDaysBefore(worldStart_.date().daysTo(day));
    if (cycleBroken_) {
        ++brokenCycles_;
    }
}

// Keys are stored in lower case as section/key: "FrStr=5" under "[Options]" becomes
// "options/frstr" with the value "5". Entries go into *out as they are read, so after a failure it
// may hold the lines before the bad one.
bool CycleInspector::ReadOptions(Options* out, QString* problem) const {
    QFile file(settingsPath_);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read ") + settingsPath_;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n")) {
        *problem = QStringLiteral("the last line is not ended by CR LF");
        return false;
    }
    QString section;
    const QList<QByteArray> lines = bytes.split('\n');
    // The piece after the last line feed is empty, so the loop stops short of it; an empty file
    // has no lines and passes.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& raw = lines[i];
        if (!raw.endsWith('\r') || raw.count('\r') != 1) {
            *problem = QStringLiteral("line %1 is not ended by CR LF").arg(i + 1);
            return false;
        }
        const QString line = FromCp1251(raw.chopped(1)).trimmed();
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const auto eq = line.indexOf(u'=');
        // Covers both a line without "=" (-1) and one with an empty name (0). The first "="
        // splits, so a value may contain more of them.
        if (eq <= 0 || section.isEmpty()) {
            *problem = QStringLiteral("line %1 does not parse: %2").arg(i + 1).arg(line);
            return false;
        }
        const QString key = section + u'/' + line.left(eq).trimmed().toLower();
        // Of a repeated key the first value counts.
        if (!out->contains(key)) {
            out->insert(key, line.mid(eq + 1).trimmed());
        }
    }
    return true;
}

void CycleInspector::CheckOptions() {
    Options now;
    QString problem;
    if (!ReadOptions(&now, &problem)) {
        Break(QStringLiteral("options"), problem);
        return;  // the last good state stays the reference
    }
    // Only a vanished key is a break; new keys and changed values are normal. As options_ is
    // replaced below, a lost key is reported once, not every cycle.
    for (auto it = options_.cbegin(); it != options_.cend(); ++it) {
        if (!now.contains(it.key())) {
            Break(QStringLiteral("options"), QStringLiteral("key lost: ") + it.key());
        }
    }
    options_ = now;
}

void CycleInspector::CheckGates(const Options& before, const Options& after,
                                const std::vector<sim::RecordedRequest>& game, bool friendsKnown) {
    for (const DailyAction& action : kDailyActions) {
        const QString key = QStringLiteral("options/") + QString::fromLatin1(action.key).toLower();
        if (!after.contains(key) || before.value(key) == after.value(key)) {
            continue;  // not written in this cycle
        }
        int answered = 0;
        int garbage = 0;
        for (const auto& r : game) {
            if (r.GameMethod() == action.method && Answered(r)) {
                ++answered;
                garbage += NotTheWorlds(r) ? 1 : 0;
            }
        }
        if (answered > 0 && answered == garbage) {
            ++gatesOnGarbage_;
        }
        const QString written = QStringLiteral("%1 = %2 written").arg(action.key, after.value(key));
        if (QString::fromLatin1(action.key) == QStringLiteral("FrStr")) {
            // The vote reports how many votes went through: that count must
            // not exceed the votes the server answered.
            static const QRegularExpression vote(
                QStringLiteral("^Прокачали бицуху друзьям\\((\\d+) из (\\d+)\\)\\.$"));
            int reported = -1;
            for (const QString& line : cycleLogLines_) {
                if (const auto m = vote.match(line); m.hasMatch()) {
                    reported = m.captured(1).toInt();
                }
            }
            if (reported < 0 || reported > answered) {
                Break(QStringLiteral("gate"),
                      written + QStringLiteral(", vote line reports %1, answered %2 (%3)")
                                    .arg(reported)
                                    .arg(answered)
                                    .arg(Outcomes(game, action.method)));
            }
            continue;
        }
        const bool noRequestNeeded =
            QString::fromLatin1(action.key) == QStringLiteral("Duel") && !friendsKnown;
        if (answered == 0 && !noRequestNeeded) {
            Break(QStringLiteral("gate"), written + QStringLiteral(" without an answered %1 (%2)")
                                                        .arg(QString::fromLatin1(action.method),
                                                             Outcomes(game, action.method)));
        }
    }
}

// Reads each file from where the last cycle stopped, so a line is checked once and cycleLogLines_
// holds this cycle's messages only.
void CycleInspector::CheckLog() {
    cycleLogLines_.clear();
    const QDir folder(logFolder_);
    for (const QString& name :
         folder.entryList({QStringLiteral("log*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        const qint64 offset = logOffsets_.value(name, 0);
        if (file.size() == offset) {
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            Break(QStringLiteral("log"), QStringLiteral("cannot read ") + name);
            continue;
        }
        if (file.size() < offset) {
            Break(QStringLiteral("log"), name + QStringLiteral(" shrank"));
            // Goes on from the new end; with the old offset the same shrinking would be reported
            // again in the next cycle.
            logOffsets_[name] = file.size();
            continue;
        }
        file.seek(offset);
        const QByteArray bytes = file.readAll();
        // Advances by the bytes really read, so text appended after the size check is neither
        // skipped nor read twice.
        logOffsets_[name] = offset + bytes.size();
        CheckLogBytes(name, bytes);
    }
}

void CycleInspector::CheckLogBytes(const QString& name, const QByteArray& bytes) {
    // Matches a prefix such as "9:05:07:" and a tab; the hour may have one digit.
    static const QRegularExpression lineForm(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d:\\t"));
    if (!bytes.endsWith("\r\n")) {
        Break(QStringLiteral("log"), name + QStringLiteral(" does not end with CR LF"));
    }
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& raw = lines[i];
        if (!raw.endsWith('\r') || raw.count('\r') != 1) {
            Break(QStringLiteral("log"), name + QStringLiteral(": a line break other than CR LF"));
            continue;
        }
        const QByteArray content = raw.chopped(1);
        const QString text = FromCp1251(content);
        // Byte 0x98 has no character in windows-1251, so it is looked for by itself and not left
        // to the round trip.
        if (ToCp1251(text) != content || content.contains('\x98')) {
            Break(QStringLiteral("log"), name + QStringLiteral(": bytes outside windows-1251"));
        }
        const auto form = lineForm.match(text);
        if (!form.hasMatch()) {
            Break(QStringLiteral("log"), name + QStringLiteral(": not a log line: ") + text);
            continue;
        }
        const QString message = text.mid(form.capturedLength());
        for (const QChar c : message) {
            // The tab of the prefix is already cut off, so a tab inside the message counts as
            // well.
            if (c.unicode() < 0x20) {
                Break(QStringLiteral("log"), name + QStringLiteral(": a control character"));
                break;
            }
        }
        cycleLogLines_.append(message);
    }
}

void CycleInspector::TallyWorldCalls() {
    const QDate first = worldStart_.date();
    for (const sim::GameCall& call : sim_.TheWorld().TakeCalls()) {
        // atMs counts from worldStart_: with a start at noon, a call 43,200,000 ms later falls on
        // midnight and belongs to day 1.
        TallyFriendDay(first.daysTo(worldStart_.addMSecs(call.atMs).date()), call);
        for (std::size_t i = 0; i < kDailyActions.size(); ++i) {
            if (call.method != kDailyActions[i].method) {
                continue;
            }
            const qint64 day = first.daysTo(worldStart_.addMSecs(call.atMs).date());
            // A negative day would turn into a huge index in the cast below.
            if (day < 0) {
                continue;
            }
            const auto index = static_cast<std::size_t>(day);
            if (doneByDay_.size() <= index) {
                doneByDay_.resize(index + 1, 0);
            }
            // Bit i stands for entry i of kDailyActions, so the third action sets 4. The byte has
            // room for eight actions.
            doneByDay_[index] |= static_cast<std::uint8_t>(1U << i);
        }
    }
}

// Mission steps are counted per call, while friends are kept in sets: recipients "5,7,5" add two
// ids, and repeating a vote adds nothing.
void CycleInspector::TallyFriendDay(qint64 day, const sim::GameCall& call) {
    if (call.method == "doCityAction") {
        ++friendDays_[day].missionSteps;
    } else if (call.method == "sendPresent") {
        const QString recipients =
            QString::fromStdString(sim::FieldValue(call.fields, "recipients"));
        for (const QString& id : recipients.split(u',', Qt::SkipEmptyParts)) {
            friendDays_[day].presented.insert(id.toStdString());
        }
    } else if (call.method == "voteForFriend") {
        friendDays_[day].voted.insert(sim::FieldValue(call.fields, "friend_uid"));
    }
}

// Keeps the friends whose present or vote got a garbage answer, both in one set. The day is the
// one given to AfterCycle, not the time of the request.
void CycleInspector::NoteGarbage(qint64 day, const sim::RecordedRequest& r) {
    std::set<std::string>& ids = friendDays_[day].garbageAnswered;
    if (r.GameMethod() == "voteForFriend") {
        ids.insert(r.Field("friend_uid"));
    } else if (r.GameMethod() == "sendPresent") {
        for (const QString& id :
             QString::fromStdString(r.Field("recipients")).split(u',', Qt::SkipEmptyParts)) {
            ids.insert(id.toStdString());
        }
    }
}

CycleInspector::DayResult CycleInspector::Fold(qint64 day, const FriendDay& done) const {
    DayResult result;
    result.missionSteps = done.missionSteps;
    const std::vector<std::string> friends =
        growth_.FriendsAtStartOf(worldStart_.date().addDays(day));
    result.friends = friends.size();
    for (const std::string& id : friends) {
        const bool onGarbage = done.garbageAnswered.count(id) != 0;
        if (done.presented.count(id) == 0) {
            result.presentsMissed.push_back({id, onGarbage});
        }
        if (done.voted.count(id) == 0) {
            result.votesMissed.push_back({id, onGarbage});
        }
    }
    return result;
}

void CycleInspector::FoldDaysBefore(qint64 today) {
    while (!friendDays_.empty() && friendDays_.begin()->first < today) {
        const auto open = friendDays_.begin();
        dayResults_[open->first] = Fold(open->first, open->second);
        friendDays_.erase(open);
    }
}

CycleInspector::DayResult CycleInspector::DayOf(const QDate& day) const {
    const qint64 index = worldStart_.date().daysTo(day);
    if (const auto folded = dayResults_.find(index); folded != dayResults_.end()) {
        return folded->second;
    }
    const auto open = friendDays_.find(index);
    return Fold(index, open == friendDays_.end() ? FriendDay{} : open->second);
}

// The action is an index into kDailyActions. Days before the start or past the last one tallied
// are simply not done.
bool CycleInspector::DoneOn(const QDate& day, std::size_t action) const {
    const qint64 index = worldStart_.date().daysTo(day);
    return index >= 0 && static_cast<std::size_t>(index) < doneByDay_.size() &&
           (doneByDay_[static_cast<std::size_t>(index)] & (1U << action)) != 0;
}

}  // namespace kamora::soak
