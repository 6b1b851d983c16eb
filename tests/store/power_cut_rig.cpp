/*
 * Drives a writer process through numbered writes, kills it at a seeded random delay and decides
 * from the bytes on disk whether each cut was legal. The contents of write n depend on n alone, so
 * parent and child agree on every value without exchanging it. The child says "about n" before a
 * write and "done n" after it; from the last two numbers the parent works out what must be on disk
 * and which single write may be there or not. What is found after one kill is the starting state
 * for the next, and numbering goes on past the cut write. The log gets one more write at the end,
 * to show that a cut line is repaired.
 */
#include "store/power_cut_rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/cp1251.h"
#include "common/day_time.h"
#include "store/activity_log.h"
#include "store/settings.h"

namespace kamora::test {

namespace {

// KillWhileWriting sets these three for the child and RunPowerCutWriter reads them back. The
// presence of this first one is also what marks a process as the writer.
constexpr char kFileVariable[] = "KAMORA_POWER_CUT_FILE";
constexpr char kFolderVariable[] = "KAMORA_POWER_CUT_FOLDER";
constexpr char kFirstVariable[] = "KAMORA_POWER_CUT_FIRST";

// Used separately for the start, for the first announcement and for the end after the kill, so one
// kill can take up to three times this long.
constexpr int kStartTimeoutMs = 30000;
constexpr int kShortestDelayUs = 200;
constexpr int kLongestDelayUs = 4000;
// Seven gives the median a middle sample, and numbers 0 to 6 write each of the three settings keys
// at least twice.
constexpr int kTimedWrites = 7;
// Later faults are still counted in `broken`; only their texts are dropped.
constexpr qsizetype kFaultsKept = 20;

// The date must agree with the file name in DayFilePath, because LogTimeFor builds the log's clock
// on it.
const QDateTime kBase(QDate(2011, 1, 5), QTime(0, 0));

QString SettingsPath(const QString& folder) {
    return folder + QStringLiteral("/options.ini");
}

QString LogFolder(const QString& folder) {
    return folder + QStringLiteral("/log");
}

QString DayFilePath(const QString& folder) {
    return LogFolder(folder) + QStringLiteral("/log2011-01-05.txt");
}

// A file that cannot be opened reads as empty, so the checks see a lost file as lost contents.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening this way truncates an existing file. The folder must already exist.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---- What the writer writes: every write is a function of its number, so
// the parent knows the old and the new value of the write that was cut.

struct Key {
    QString section;
    QString name;
};

// Three keys the writer owns: one that others' file already holds, and two
// that its first writes add in the middle of the file.
const Key kKeys[] = {
    {QStringLiteral("user"), QStringLiteral("login")},
    {QStringLiteral("Options"), QStringLiteral("sComboBox4")},
    {QStringLiteral("Options"), QStringLiteral("TakeZone")},
};

// n must not be negative, or the remainder would index before the array. TextOf and WriteSetting
// choose their value by the same n % 3, so the order of kKeys and their cases must change
// together.
const Key& KeyOf(qint64 n) {
    return kKeys[n % 3];
}

// Values change every write, and in length too, so that a cut file shows.
QString LoginFor(qint64 n) {
    // Write 54 gives "игрок", one "я" and "54". The number at the end keeps any two logins
    // different even when the padding repeats after 53 writes.
    return QStringLiteral("игрок") + QString(n % 53, u'я') + QString::number(n);
}

// Successive writes of this key are 3 apart, so the sign flips each time: 1 gives -1, 4 gives 4, 7
// gives -7.
int IndexFor(qint64 n) {
    return static_cast<int>(n % 2 == 0 ? n : -n);
}

// A step of 61 seconds moves minutes and seconds together: write 2 is 00:02:02, write 5 is
// 00:05:05.
QDateTime StampFor(qint64 n) {
    return kBase.addSecs(n * 61);
}

// The text CheckSettings expects to read back after WriteSetting(n). A change in one of the two
// without the other makes good files count as broken.
QString TextOf(qint64 n) {
    switch (n % 3) {
        case 0:
            return LoginFor(n);
        case 1:
            return QString::number(IndexFor(n));
        default:
            return DateTimeText(StampFor(n));
    }
}

// Goes through three different write methods of Settings, one for each remainder, so that a cut
// can fall in any of them.
void WriteSetting(Settings& settings, qint64 n) {
    const Key& key = KeyOf(n);
    switch (n % 3) {
        case 0:
            settings.WriteString(key.section, key.name, LoginFor(n));
            break;
        case 1:
            settings.WriteInteger(key.section, key.name, IndexFor(n));
            break;
        default:
            settings.WriteDateTime(key.section, key.name, StampFor(n));
            break;
    }
}

// Must equal the login in OthersFile, since RunPowerCuts takes it as the committed value before
// the first write.
const QString kFirstLogin = QStringLiteral("старый игрок");

// Written by hand before the writer starts: comments, odd spacing, LF and
// CR LF line ends, a blank line, a line without "=", windows-1251 text.
QByteArray OthersFile() {
    // Only the login line belongs to the writer. No other line may use one of the names in kKeys,
    // in any section, because WritersKeyOf does not look at sections and would leave that line out
    // of the comparison.
    return ToCp1251(
        QStringLiteral("; правлено руками, не трогать\r\n"
                       "[user]\r\n"
                       "portal=1\r\n"
                       "login=старый игрок\r\n"
                       "pass=\r\n"
                       "\r\n"
                       "[Options]\n"
                       "sCheckBox1=0\n"
                       "  sComboBox1 = 0x2  \n"
                       "; выбор города ниже\n"
                       "Duel=04.01.2011\r\n"
                       "[Другое]\r\n"
                       "путь=C:\\Игры\\Камора\r\n"
                       "строка без знака равенства\r\n"));
}

// Runs from 8:00:00 to 21:53:19 (28800 + 49999 seconds) and then starts again at 8:00:00, so every
// line belongs to the same day's file however many writes are made.
QDateTime LogTimeFor(qint64 n) {
    return kBase.addSecs(8 * 3600 + n % 50000);
}

// Lengths up to about 700 bytes, so that appends often straddle a page of
// the file.
QString MessageFor(qint64 n) {
    // The padding is (n * 37) % 700 letters, one byte each in windows-1251: write 18 gets 666 of
    // them, write 19 only 3.
    return QStringLiteral("Собрали папиросы(%1). ").arg(n) + QString(n * 37 % 700, u'ж');
}

// Has to match byte for byte what ActivityLog::WriteLog appends for MessageFor(n) at
// LogTimeFor(n); both log checks compare with it.
QByteArray LogLineFor(qint64 n) {
    return ToCp1251(TimeText(LogTimeFor(n).time()) + QStringLiteral(":\t") + MessageFor(n)) +
           "\r\n";
}

// Left by an earlier run that was cut: one whole line and a half one.
QByteArray HalfLineLogFile() {
    // With no line end after the second line, the very first write of a run already has a cut line
    // to close.
    return ToCp1251(QStringLiteral("8:00:00:\tСобрали прибыль.\r\n8:00:01:\tКинули подог"));
}

// What the next write puts before its line so that a cut line stays a line of
// its own and the new line is whole.
QByteArray LeadAfter(const QByteArray& bytes) {
    // A file ending in "\r" was cut inside its line end, so "\n" alone completes it; a cut
    // anywhere else in the text needs the full "\r\n". An empty file or a whole last line needs
    // nothing.
    if (bytes.isEmpty() || bytes.endsWith("\r\n")) {
        return {};
    }
    return bytes.endsWith('\r') ? QByteArray("\n") : QByteArray("\r\n");
}

// ---- The writer.

bool Announce(const char* what, qint64 n) {
    const QByteArray line = QByteArray(what) + ' ' + QByteArray::number(n) + '\n';
    // Flushed at once, so that what was said before the kill reaches the
    // parent. (Windows' text mode makes the end "\r\n"; the reader's number
    // conversion skips the "\r".)
    return std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout) ==
               static_cast<size_t>(line.size()) &&
           std::fflush(stdout) == 0;
}

// "about" must go out before the write and "done" after it has returned. The other way round, the
// parent could find a value on disk that was not announced yet. Status 2 means the write failed, 3
// that stdout did.
int WriteSettingsForever(const QString& folder, qint64 first) {
    Settings settings(SettingsPath(folder));
    for (qint64 n = first;; ++n) {
        if (!Announce("about", n)) {
            return 3;
        }
        try {
            WriteSetting(settings, n);
        } catch (const SettingsWriteError& e) {
            qWarning("%s", e.what());
            return 2;
        }
        if (!Announce("done", n)) {
            return 3;
        }
    }
}

// The clock is set from n before each write, so the time in the line can be recomputed by the
// parent. The announcements follow the same order as for the settings.
int WriteLogForever(const QString& folder, qint64 first) {
    VirtualClock clock(LogTimeFor(first));
    ActivityLog log(clock, LogFolder(folder));
    for (qint64 n = first;; ++n) {
        clock.SetNow(LogTimeFor(n));
        if (!Announce("about", n)) {
            return 3;
        }
        try {
            log.WriteLog(MessageFor(n));
        } catch (const LogWriteError& e) {
            qWarning("%s", e.what());
            return 2;
        }
        if (!Announce("done", n)) {
            return 3;
        }
    }
}

// ---- One kill.

struct Announcements {
    // -1 means that nothing was announced yet; write numbers start at 0.
    qint64 lastAbout = -1;
    qint64 lastDone = -1;
};

// Takes the whole "about N" and "done N" lines off the front of `pending`;
// anything else the child prints is not ours.
void TakeAnnouncements(QByteArray& pending, Announcements& seen) {
    // A line without its end stays in `pending` for the next call: "about 12\ndo" sets lastAbout
    // to 12 and leaves "do".
    qsizetype end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.startsWith("about ")) {
            seen.lastAbout = line.mid(6).toLongLong();
        } else if (line.startsWith("done ")) {
            seen.lastDone = line.mid(5).toLongLong();
        }
    }
}

struct Kill {
    Announcements seen;
    QString fault;  // empty when the writer was killed while writing
};

// Waits for the first announcement before the delay starts, so the time the child needs to start
// up does not use up the delay.
Kill KillWhileWriting(PowerCutFile file, const WriterCommand& writer, const QString& folder,
                      qint64 first, int delayUs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFileVariable, file == PowerCutFile::Settings ? QStringLiteral("settings")
                                                                     : QStringLiteral("log"));
    environment.insert(kFolderVariable, folder);
    environment.insert(kFirstVariable, QString::number(first));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(writer.program, writer.arguments);
    Kill kill;
    // Makes a kill during the very first write look like any other: with first = 12, "about 12"
    // and no "done", lastDone is 11 and write 12 is in flight.
    kill.seen.lastDone = first - 1;
    if (!child.waitForStarted(kStartTimeoutMs)) {
        kill.fault = QStringLiteral("the writer did not start: ") + child.errorString();
        return kill;
    }
    QByteArray pending;
    QElapsedTimer waited;
    waited.start();
    // Waits in slices of 100 ms, so that a child that ends early or stays silent does not hold the
    // loop.
    while (kill.seen.lastAbout < 0 && child.state() == QProcess::Running &&
           waited.elapsed() < kStartTimeoutMs) {
        child.waitForReadyRead(100);
        pending += child.readAllStandardOutput();
        TakeAnnouncements(pending, kill.seen);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    const bool wasRunning = child.state() == QProcess::Running;
    child.kill();
    // The child must be gone before the caller reads the files, or it could still be changing
    // them.
    child.waitForFinished(kStartTimeoutMs);
    // Announcements made during the delay are still in the pipe. Without this last read, writes
    // that had returned would be missing from the expected state and a good file would be called
    // broken.
    pending += child.readAllStandardOutput();
    TakeAnnouncements(pending, kill.seen);
    if (!wasRunning || kill.seen.lastAbout < 0) {
        kill.fault = QStringLiteral("the writer ended by itself or never wrote: ") +
                     QString::fromLocal8Bit(child.readAllStandardError());
    } else if (kill.seen.lastDone != kill.seen.lastAbout &&
               kill.seen.lastDone != kill.seen.lastAbout - 1) {
        // After "about 14" the last "done" can only be 14 (between writes) or 13 (write 14 in
        // flight). Anything else leaves the expected state unknown.
        kill.fault = QStringLiteral("announcements out of order: about %1, done %2")
                         .arg(kill.seen.lastAbout)
                         .arg(kill.seen.lastDone);
    }
    return kill;
}

// About 14 with done 13 gives 14; about 14 with done 14 gives nothing. A write counts as in flight
// even if it had not begun, or had landed before its "done" went out, which is why both the old
// and the new state are accepted.
std::optional<qint64> InFlight(const Announcements& seen) {
    return seen.lastAbout > seen.lastDone ? std::optional<qint64>(seen.lastAbout) : std::nullopt;
}

// HalfLine comes only from CheckLog; a settings file has no legal half-written state.
enum class Outcome { Old, New, Between, HalfLine, Broken };

void Count(PowerCutOutcomes& outcomes, Outcome outcome) {
    switch (outcome) {
        case Outcome::Old:
            ++outcomes.oldValue;
            break;
        case Outcome::New:
            ++outcomes.newValue;
            break;
        case Outcome::Between:
            ++outcomes.betweenWrites;
            break;
        case Outcome::HalfLine:
            ++outcomes.halfLines;
            break;
        case Outcome::Broken:
            ++outcomes.broken;
            break;
    }
}

// ---- The settings file after a kill.

using Values = std::map<QString, std::optional<QString>>;

// Joining the pieces gives back the input exactly, including a last line without an end: "a\r\nb"
// becomes "a\r\n" and "b".
QList<QByteArray> LinesWithEnds(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(start, next - start));
        start = next;
    }
    return lines;
}

// The writer's key that `line` sets, if any.
std::optional<QString> WritersKeyOf(const QByteArray& line) {
    // The name is compared trimmed and without regard to case, so a line the writer reformats is
    // still its own. Section headers and lines without "=" count as others'.
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) {
        return std::nullopt;
    }
    const QString name = FromCp1251(line.left(equals)).trimmed();
    for (const Key& key : kKeys) {
        if (name.compare(key.name, Qt::CaseInsensitive) == 0) {
            return key.name;
        }
    }
    return std::nullopt;
}

// Others' lines, byte for byte and in order, are the file without the
// writer's lines; each of the writer's keys has one line at most.
QString CheckOthersLines(const QByteArray& bytes, const QByteArray& othersLines) {
    QByteArray others;
    std::map<QString, int> writersLines;
    for (const QByteArray& line : LinesWithEnds(bytes)) {
        if (const std::optional<QString> key = WritersKeyOf(line)) {
            // An old line left beside a new one would go unnoticed otherwise, since neither of
            // them reaches `others`.
            if (++writersLines[*key] > 1) {
                return QStringLiteral("key %1 has two lines").arg(*key);
            }
        } else {
            others += line;
        }
    }
    if (others != othersLines) {
        return QStringLiteral("others' lines changed; the file holds:\n") + FromCp1251(bytes);
    }
    return {};
}

// The control character in front keeps it different from every text the writer produces, so an
// absent key can be told from an empty value.
const QString kMissing = QStringLiteral("\x01missing");

// Reads through a new Settings object, the same way the program would after a restart.
Values ReadValues(const QString& path) {
    const Settings settings(path);
    Values values;
    for (const Key& key : kKeys) {
        const QString value = settings.ReadString(key.section, key.name, kMissing);
        values[key.name] = value == kMissing ? std::nullopt : std::optional<QString>(value);
    }
    return values;
}

QString Shown(const std::optional<QString>& value) {
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("(missing)");
}

// Starts as Broken, so a check that returns early with a fault needs to set nothing else.
struct Verdict {
    Outcome outcome = Outcome::Broken;
    QString fault;
};

Verdict CheckSettings(const QString& folder, const QByteArray& othersLines, Values& committed,
                      qint64 first, const Announcements& seen) {
    // Replays the returned writes over the state before this run. With first = 3 and lastDone = 5,
    // login comes from write 3, sComboBox4 from 4 and TakeZone from 5; if write 6 is in flight,
    // login may also be that of write 6.
    Values expected = committed;
    for (qint64 n = first; n <= seen.lastDone; ++n) {
        expected[KeyOf(n).name] = TextOf(n);
    }
    const std::optional<qint64> inFlight = InFlight(seen);
    const QByteArray bytes = ReadFile(SettingsPath(folder));
    const Values actual = ReadValues(SettingsPath(folder));
    // Taken from the disk and not from `expected`: a write in flight may have landed, and a fault
    // found now should not be reported again after the next kill.
    committed = actual;
    Verdict verdict;
    verdict.outcome = inFlight ? Outcome::Old : Outcome::Between;
    for (const Key& key : kKeys) {
        const std::optional<QString>& value = actual.at(key.name);
        if (value == expected.at(key.name)) {
            continue;
        }
        // Only the key in flight may differ from its expected value, and only by holding exactly
        // the new one.
        if (inFlight && KeyOf(*inFlight).name == key.name && value == TextOf(*inFlight)) {
            verdict.outcome = Outcome::New;
            continue;
        }
        verdict.fault = QStringLiteral("%1 holds %2; expected %3")
                            .arg(key.name, Shown(value), Shown(expected.at(key.name)));
        if (inFlight && KeyOf(*inFlight).name == key.name) {
            verdict.fault += QStringLiteral(" or \"%1\"").arg(TextOf(*inFlight));
        }
        verdict.outcome = Outcome::Broken;
        return verdict;
    }
    // Values alone could be right while a neighbouring line was lost or reordered, so the raw
    // bytes are checked as well.
    verdict.fault = CheckOthersLines(bytes, othersLines);
    if (!verdict.fault.isEmpty()) {
        verdict.outcome = Outcome::Broken;
    }
    return verdict;
}

// ---- The day's log file after a kill.

QString Printable(const QByteArray& bytes) {
    // Cutting at 120 bytes cannot split a letter, as windows-1251 uses one byte for each.
    QString text = FromCp1251(bytes.left(120));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text +
           (bytes.size() > 120 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// The file must be what it was, then the lines whose writes returned, then all
// of the line in flight, none of it, or a start of it.
Verdict CheckLog(const QString& folder, QByteArray& before, qint64 first,
                 const Announcements& seen) {
    // Must be worked out before `before` is replaced below.
    const QByteArray lead = LeadAfter(before);
    QByteArray done;
    for (qint64 n = first; n <= seen.lastDone; ++n) {
        // Only the first write of a run can meet a cut line; those after it follow a line this run
        // has finished.
        done += (n == first ? lead : QByteArray()) + LogLineFor(n);
    }
    const std::optional<qint64> inFlight = InFlight(seen);
    const QByteArray flying =
        inFlight ? (*inFlight == first ? lead : QByteArray()) + LogLineFor(*inFlight)
                 : QByteArray();
    const QByteArray actual = ReadFile(DayFilePath(folder));
    const QByteArray settled = before + done;
    before = actual;
    Verdict verdict;
    // Returned lines must all be there, in order. A file that is too short or differs anywhere in
    // that part is Broken, and the fault gives the first differing byte.
    if (!actual.startsWith(settled)) {
        qsizetype at = 0;
        while (at < actual.size() && at < settled.size() && actual[at] == settled[at]) {
            ++at;
        }
        verdict.fault = QStringLiteral("the file differs from the lines written at byte %1: %2")
                            .arg(at)
                            .arg(Printable(actual.mid(at)));
        return verdict;
    }
    const QByteArray rest = actual.mid(settled.size());
    // Has to be tested first, because every byte array starts with an empty one and an untouched
    // file would otherwise pass for a half line. With no write in flight `flying` is empty, so any
    // extra bytes end as a fault.
    if (rest.isEmpty()) {
        verdict.outcome = inFlight ? Outcome::Old : Outcome::Between;
    } else if (rest == flying) {
        verdict.outcome = Outcome::New;
    } else if (flying.startsWith(rest)) {
        verdict.outcome = Outcome::HalfLine;
    } else {
        verdict.fault = QStringLiteral("after the last whole line: %1").arg(Printable(rest));
    }
    return verdict;
}

// The line cut by the last kill (if any) must be ended by the next write.
Verdict CheckNextWriteMends(const QString& folder, const QByteArray& before, qint64 next) {
    // Makes the write in this process, with a number the writer has not used, so its line cannot
    // be mistaken for one already there.
    VirtualClock clock(LogTimeFor(next));
    ActivityLog log(clock, LogFolder(folder));
    Verdict verdict;
    try {
        log.WriteLog(MessageFor(next));
    } catch (const LogWriteError& e) {
        verdict.fault = QString::fromLocal8Bit(e.what());
        return verdict;
    }
    const QByteArray actual = ReadFile(DayFilePath(folder));
    // Compares the whole file: the repair may add to the cut line but must not alter what stands
    // before it.
    if (actual != before + LeadAfter(before) + LogLineFor(next)) {
        verdict.fault = QStringLiteral("the write after the last kill left: %1")
                            .arg(Printable(actual.right(200)));
        return verdict;
    }
    // Here it only means "not Broken"; the caller does not count it.
    verdict.outcome = Outcome::Between;
    return verdict;
}

// ---- When to kill.

int MedianUs(std::vector<qint64> samples) {
    // Needs at least one sample. Samples are nanoseconds: a median of 1234567 gives 1234
    // microseconds.
    std::sort(samples.begin(), samples.end());
    return static_cast<int>(samples[samples.size() / 2] / 1000);
}

// How long one write of `file` takes here, timed in this process on a file in
// a folder of its own beside the writer's.
int WriteDurationUs(PowerCutFile file, const QString& folder) {
    const QString scratch = folder + QStringLiteral("/timing");
    QDir().mkpath(scratch);
    std::vector<qint64> samples;
    Settings settings(SettingsPath(scratch));
    WriteFile(SettingsPath(scratch), OthersFile());
    VirtualClock clock(LogTimeFor(0));
    ActivityLog log(clock, LogFolder(scratch));
    // A write that throws is timed like the others, which keeps the sample list full; failures of
    // this kind are left for the kills themselves to report.
    for (qint64 n = 0; n < kTimedWrites; ++n) {
        QElapsedTimer timer;
        timer.start();
        try {
            if (file == PowerCutFile::Settings) {
                WriteSetting(settings, n);
            } else {
                log.WriteLog(MessageFor(n));
            }
        } catch (const std::exception&) {
        }
        samples.push_back(timer.nsecsElapsed());
    }
    // Leaves the folder as it was before the timing, ready for the writer's own files.
    QDir(scratch).removeRecursively();
    return MedianUs(samples);
}

void Note(PowerCutOutcomes& outcomes, int killNumber, const QString& fault) {
    if (outcomes.faults.size() < kFaultsKept) {
        outcomes.faults.append(QStringLiteral("kill %1: %2").arg(killNumber).arg(fault));
    }
}

QStringList StrayFiles(const QString& folder, const QString& target) {
    // Hidden files are listed too, so a temporary file with a leading dot is not missed.
    // Subfolders are not counted.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(target);
    return names;
}

}  // namespace

PowerCutOutcomes RunPowerCuts(PowerCutFile file, const WriterCommand& writer, const QString& folder,
                              int kills, quint64 seed) {
    std::mt19937_64 random(seed);
    PowerCutOutcomes outcomes;
    // A few milliseconds cover many appends to the log, but not one write of
    // options.ini where flushing it to disk takes longer: the moments then
    // stretch over two of its writes, so that some land after the rename.
    outcomes.writeUs = WriteDurationUs(file, folder);
    // A write of 9000 us stretches the range to 18000 us; one of 1000 us leaves it at 4000. The
    // upper limit therefore stays above the shortest delay.
    outcomes.longestDelayUs = std::max(kLongestDelayUs, 2 * outcomes.writeUs);
    std::uniform_int_distribution<int> delayUs(kShortestDelayUs, outcomes.longestDelayUs);
    const QByteArray othersFile = OthersFile();
    QByteArray othersLines;
    for (const QByteArray& line : LinesWithEnds(othersFile)) {
        // Uses the same test as CheckOthersLines, so both sides leave out the same lines.
        othersLines += WritersKeyOf(line) ? QByteArray() : line;
    }
    // The state in OthersFile: login is present, the other two keys do not exist until the writer
    // adds them.
    Values committed = {{QStringLiteral("login"), kFirstLogin},
                        {QStringLiteral("sComboBox4"), std::nullopt},
                        {QStringLiteral("TakeZone"), std::nullopt}};
    QByteArray logBefore = HalfLineLogFile();
    const bool settings = file == PowerCutFile::Settings;
    if (!(settings
              ? WriteFile(SettingsPath(folder), othersFile)
              : QDir().mkpath(LogFolder(folder)) && WriteFile(DayFilePath(folder), logBefore))) {
        ++outcomes.broken;
        // Kill 0 stands for the preparation, before any kill.
        Note(outcomes, 0, QStringLiteral("cannot prepare the folder ") + folder);
        return outcomes;
    }
    // The lowest write number not used yet.
    qint64 first = 0;
    for (int k = 1; k <= kills; ++k) {
        // One delay is drawn for each kill, whatever its outcome, so a fault does not shift the
        // delays of the kills after it.
        const Kill kill = KillWhileWriting(file, writer, folder, first, delayUs(random));
        ++outcomes.kills;
        Verdict verdict{Outcome::Broken, kill.fault};
        if (!kill.fault.isEmpty()) {
            // Go on from what is on disk, so that one fault is reported once.
            committed = ReadValues(SettingsPath(folder));
            logBefore = ReadFile(DayFilePath(folder));
        } else if (settings) {
            verdict = CheckSettings(folder, othersLines, committed, first, kill.seen);
        } else {
            verdict = CheckLog(folder, logBefore, first, kill.seen);
        }
        Count(outcomes, verdict.outcome);
        if (verdict.outcome == Outcome::Broken) {
            Note(outcomes, k, verdict.fault);
        }
        // With first = 10 and lastDone = 14, five writes returned; killed during write 10,
        // lastDone is 9 and none did.
        outcomes.writesReturned += std::max<qint64>(0, kill.seen.lastDone - first + 1);
        // Skips the number of the cut write, so a value it may have left behind is not mistaken
        // for a later one. If the child announced nothing, lastAbout is -1 and `first` stays where
        // it was.
        first = std::max(first, kill.seen.lastAbout + 1);
    }
    // The loop checks a cut line only through the next run's first write, so the line cut by the
    // last kill needs a write of its own.
    if (!settings) {
        const Verdict mended = CheckNextWriteMends(folder, logBefore, first);
        if (mended.outcome == Outcome::Broken) {
            ++outcomes.broken;
            Note(outcomes, kills, mended.fault);
        }
    }
    outcomes.strayFiles = settings
                              ? StrayFiles(folder, QStringLiteral("options.ini"))
                              : StrayFiles(LogFolder(folder), QStringLiteral("log2011-01-05.txt"));
    return outcomes;
}

bool IsPowerCutWriter() {
    return qEnvironmentVariableIsSet(kFileVariable);
}

// `first` must be the number the parent counts from, as it rebuilds the expected contents from
// there.
int RunPowerCutWriter() {
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const qint64 first = qEnvironmentVariable(kFirstVariable).toLongLong();
    return qEnvironmentVariable(kFileVariable) == QLatin1String("settings")
               ? WriteSettingsForever(folder, first)
               : WriteLogForever(folder, first);
}

}  // namespace kamora::test
