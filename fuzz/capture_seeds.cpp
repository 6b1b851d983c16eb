// Writes the seed corpora of the fuzz targets from answers of kamora-sim, run
// in-process and talked to over loopback by the program's own clients:
//
//   fuzz_capture_seeds OUTPUT_FOLDER   (fuzz/corpus)
//
// Targets that take several fields read them with FuzzedDataProvider: small
// texts from the front (ended by a backslash and one more byte), numbers from
// the back, the main text in between. Seeds are written in that layout.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "common/clock.h"
#include "common/cp1251.h"
#include "common/service_config.h"
#include "common/state_record.h"
#include "fuzz/bot_cycle_engine.h"
#include "fuzz/bot_cycle_input.h"
#include "game/extract_tag.h"
#include "game/game_api.h"
#include "net/network.h"
#include "sim/sim_server.h"
#include "sim/wire.h"
#include "social/sign_in.h"
#include "store/activity_log.h"
#include "store/settings.h"

namespace {

using namespace kamora;

// Keeps going after a failed write, so one run reports every file it could not write. The failure
// stays in ok_, which main turns into the exit code.
class SeedWriter {
  public:
    explicit SeedWriter(QString folder) : folder_(std::move(folder)) {}

    // The path is folder_/target/name. An existing seed of that name is truncated, so a second run
    // replaces it rather than adding to it.
    void Write(const char* target, const char* name, const QByteArray& bytes) {
        const QString dir = folder_ + u'/' + QLatin1String(target);
        QDir().mkpath(dir);
        QFile file(dir + u'/' + QLatin1String(name));
        // A write that takes fewer bytes than given counts as a failure too, since a cut seed
        // would lose the numbers at its end.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            ok_ = false;
        }
    }
    bool Ok() const { return ok_; }

  private:
    QString folder_;
    bool ok_ = true;
};

// A small text field as FuzzedDataProvider::ConsumeRandomLengthString reads it.
QByteArray Field(const QByteArray& text) {
    QByteArray escaped = text;
    // Doubling comes before the terminator is added, or the terminator would be doubled as well
    // and no longer end the field. The text a\b becomes a\\b followed by a backslash and a space;
    // an empty text is just those last two bytes.
    escaped.replace('\\', "\\\\");
    return escaped + "\\ ";
}

QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

QByteArray Compressed(const QByteArray& plain, sim::Compression kind) {
    return Bytes(sim::Compress(plain.toStdString(), kind));
}

// A file that cannot be opened gives the same empty array as an empty file, so a wrong path shows
// up only as an empty or short seed.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The game answers are held as windows-1251 bytes and the social pages and friends answers as
// UTF-8, so a seed needs no further conversion.
struct Answers {
    QByteArray cities, cityInfo, info, rewards, cityAction;
    QByteArray office, tasks, collect, usePresents;
    QByteArray vkPage, moiMirPage, vkFriends, moiMirFriends, friendsError;
};

// Needs a started sim, and leaves its ini file and log in the scratch folder. Both sign-ins run
// first; the game calls then use the demo account of portal 0.
Answers Capture(sim::SimServer& sim, const QString& scratch) {
    const QString iniPath = scratch + QStringLiteral("/kamora.ini");
    QFile ini(iniPath);
    ini.open(QIODevice::WriteOnly);
    ini.write(Bytes(sim.KamoraIni()));
    // Closing flushes the buffered text to disk before LoadFile reads the same path.
    ini.close();
    const ServiceConfig config = ServiceConfig::LoadFile(iniPath);

    VirtualClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    ActivityLog log(clock, scratch + QStringLiteral("/log"));
    Network network(config, clock, log);
    network.IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
    StateRecord state;
    state.GameConfig = config.GameConfig();
    SocialSignIn social(network, config, state);
    GameApi game(network, config, state);
    Answers a;

    for (const int portal : {0, 1}) {
        const sim::Account& account = sim.DemoAccount(portal);
        state.Portal = portal;
        const QString page = social.SignInAndFetchAppPage(QString::fromStdString(account.login),
                                                          QString::fromStdString(account.password));
        (portal == 0 ? a.vkPage : a.moiMirPage) = page.toUtf8();
        QString message;
        // Must come before the requests below, which use the session key and viewer id held in
        // state.
        social.ParseLaunchParams(page, &message);
        const QString request =
            portal == 0 ? QStringLiteral("format=JSON&api_id=1979194&method=getAppFriends&v=2.0")
                        : QStringLiteral(
                              "format=JSON&api_id=552078&method=friends.getAppUsers&session_key=") +
                              state.SessionKey;
        // The secret has to belong to the same portal as the api_id in the request and the URL it
        // is posted to.
        const QString signed_ =
            SignSocialRequest(request, state.ViewerId, config.SocialSecret[portal == 0 ? 0 : 1]);
        (portal == 0 ? a.vkFriends : a.moiMirFriends) =
            network.HttpPost(portal == 0 ? config.VkApiUrl : config.MoiMirApiUrl, signed_).toUtf8();
        if (portal == 0) {
            // The same request goes out once more as it was before signing, to get the network's
            // error answer.
            a.friendsError = network.HttpPost(config.VkApiUrl, request).toUtf8();
        }
    }

    // The loop ends with portal 1 in state, so portal, viewer id and auth key are all set back to
    // the first demo account before the game is called.
    state.Portal = 0;
    state.ViewerId = QString::fromStdString(sim.DemoAccount(0).viewerId);
    state.AuthKey = QString::fromStdString(sim.DemoAccount(0).authKey);
    // CallGame returns text; this turns it back into one byte per character, the form in which the
    // targets read game answers. A character outside windows-1251 would become '?'.
    const auto call = [&](const QString& method) { return ToCp1251(game.CallGame(method)); };
    a.cities = call(QStringLiteral("method=getCities"));
    const QString city = ExtractTag(FromCp1251(a.cities), QStringLiteral("id"));
    a.cityInfo = call(QStringLiteral("method=getCityInfo&city=") + city);
    // The mission element is cut out first and its id taken from within it, because the first id
    // of the whole answer need not be the mission's.
    const QString mission = ExtractTag(
        ExtractTag(FromCp1251(a.cityInfo), QStringLiteral("mission")), QStringLiteral("id"));
    // Uses the ids found in the two answers above, so getCities and getCityInfo have to be called
    // before it.
    a.cityAction = call(QStringLiteral("city=") + city + QStringLiteral("&action_id=") + mission +
                        QStringLiteral("&action_type=3&method=doCityAction"));
    a.info = call(QStringLiteral("method=getInfo"));
    a.rewards = call(QStringLiteral("method=getAllBuildingsRewardsInfo"));
    a.office = call(QStringLiteral("method=office"));
    a.tasks = call(QStringLiteral("method=getUsersTasks"));
    a.collect = call(QStringLiteral("method=getAllBuildingsRewards"));
    a.usePresents = call(QStringLiteral("method=useAllPresents"));
    return a;
}

// The options.ini and day log the program writes in a session.
QByteArray ProgramOptions(const QString& scratch) {
    // Writes at least one value of each kind: integer, text, flag, date and date-time. The login
    // has Cyrillic letters, so the seed also holds bytes beyond ASCII.
    const QString path = scratch + QStringLiteral("/options.ini");
    Settings settings(path);
    settings.WriteInteger(QStringLiteral("user"), QStringLiteral("Portal"), 0);
    settings.WriteString(QStringLiteral("user"), QStringLiteral("login"),
                         QStringLiteral("игрок@mail.ru"));
    settings.WriteBool(QStringLiteral("Options"), QStringLiteral("sCheckBox1"), true);
    settings.WriteInteger(QStringLiteral("Options"), QStringLiteral("sComboBox4"), 2);
    settings.WriteDate(QStringLiteral("Options"), QStringLiteral("Duel"), QDate(2024, 3, 1));
    settings.WriteDateTime(QStringLiteral("Options"), QStringLiteral("TakeZone"),
                           QDateTime(QDate(2024, 3, 1), QTime(12, 0, 5)));
    // The settings object still exists here, so the seed holds what its writes have put on disk by
    // now.
    return FileBytes(path);
}

QByteArray ProgramLog(const QString& scratch) {
    VirtualClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    // A folder apart from the one Capture logs to: both clocks start on 1 March 2024, and a shared
    // folder would mix the two logs.
    ActivityLog log(clock, scratch + QStringLiteral("/daylog"));
    log.WriteLog(QStringLiteral("Бот запущен."));
    clock.Advance(65000);
    log.WriteLog(QStringLiteral("Выполнили задание на зоне."));
    // The date in the file name is that of the clock above. If one changes without the other,
    // FileBytes finds nothing and the log seeds lose their content.
    return FileBytes(scratch + QStringLiteral("/daylog/log2024-03-01.txt"));
}

// Each seed mirrors the order in which its target consumes its input. When a target gains, drops
// or reorders a read, its seeds here must follow, or their bytes land in other fields.
void WriteSeeds(SeedWriter& out, const Answers& a, const QByteArray& kamoraIni,
                const QByteArray& options, const QByteArray& dayLog) {
    const QByteArray bom("\xEF\xBB\xBF");
    // Numbers are read from the back: the last byte first.
    const QByteArray cuts("\x00\x40\x00\x10", 4);
    // The target takes the last byte as the index of the tag name, here 0 for "cities". The next
    // two from the back, 10 then 00, make the first cut 0x1000 (4096), and 40 then 00 make the
    // second 0x4000 (16384).
    out.Write("extract_tag", "cities", a.cities + cuts + '\x00');
    out.Write("extract_tag", "info", a.info + cuts + '\x0a');
    out.Write("extract_tag", "rewards", a.rewards + cuts + '\x05');
    const QByteArray numbers(8, '\x07');
    out.Write("answer_values", "energy",
              ExtractTag(FromCp1251(a.info), QStringLiteral("energy")).toLatin1() + numbers);
    out.Write(
        "answer_values", "seconds",
        ExtractTag(FromCp1251(a.rewards), QStringLiteral("timetoprofit")).toLatin1() + numbers);
    out.Write("answer_values", "fraction", " 12,5\r\n" + numbers);
    // The last byte is the target's flag: 0 reads the answer as a city list, 1 as a mission list.
    out.Write("element_scan", "cities", a.cities + '\x00');
    out.Write("element_scan", "missions", a.cityInfo + '\x01');
    out.Write("element_scan", "action", a.cityAction + '\x01');
    out.Write("launch_params", "vk",
              Field("12345") + Field("k1") + Field("s1") + a.vkPage + '\x01');
    out.Write("launch_params", "moimir",
              Field("12345") + Field("k1") + Field("s1") + a.moiMirPage + '\x02');
    // The separator is a 16-bit number read from the back: 00, then '&' (0x26), gives 0x0026. The
    // explicit length 2 keeps the NUL byte, which would otherwise end the literal.
    out.Write("delimited_text", "form",
              Field("method") + Field("getCities") +
                  "city=1&action_id=2&action_type=3&method=doCityAction" + QByteArray("&\x00", 2));
    // Covers a quoted item with a space, a doubled quote inside quotes, an empty item in the
    // middle and a separator at the end.
    out.Write("delimited_text", "quoted",
              Field("a") + Field("b") + "\"a b\",\"c\"\"d\",,e," + QByteArray(",\x00", 2));
    // The target first parses its whole input as one answer, so nothing is added: trailing bytes
    // would spoil the JSON.
    out.Write("friends", "vk", a.vkFriends);
    out.Write("friends", "moimir", a.moiMirFriends);
    out.Write("friends", "error", a.friendsError);
    out.Write("inflate", "gzip", Compressed(a.cities, sim::Compression::Gzip));
    out.Write("inflate", "zlib", Compressed(a.info, sim::Compression::Zlib));
    out.Write("inflate", "raw", Compressed(a.vkFriends, sim::Compression::RawDeflate));
    out.Write("response_text", "game", Field("text/html") + a.cities + '\x01');
    out.Write("response_text", "social",
              Field("application/json; charset=utf-8") + a.vkFriends + '\x00');
    out.Write("cp1251", "cities", a.cities);
    out.Write("cp1251", "log", dayLog);
    // Options/Duel and user/login are both entries that ProgramOptions has written.
    out.Write("ini_text", "options",
              Field("Options") + Field("Duel") + Field("02.03.2024") + Field("user") +
                  Field("login") + Field("") + options);
    // Proxy is a section that ProgramOptions does not write, and here the file text starts with a
    // byte order mark.
    out.Write("ini_text", "new-section",
              Field("Proxy") + Field("on") + Field("1") + Field("Options") + Field("sComboBox4") +
                  Field("") + bom + options);
    // Time, date, flag, number, then the kind of write (the last byte).
    out.Write(
        "settings", "options",
        Field("Options") + Field("Duel") + Field("x") + options + QByteArray(12, '\x01') + '\x03');
    out.Write(
        "settings", "user",
        Field("user") + Field("login") + Field("x") + options + QByteArray(12, '\x02') + '\x00');
    // Seven bytes are what the target takes from the back: three for the day, four for the
    // milliseconds. Four times 03 is 50529027, or 14:02:09.027. The text in front is then parsed
    // as a date.
    out.Write("day_time", "date", "01.03.2024" + QByteArray(7, '\x03'));
    out.Write("day_time", "short", "1.3.2024" + QByteArray(7, '\x41'));
    out.Write("service_config", "sim", kamoraIni);
    out.Write("service_config", "bom", bom + kamoraIni);
    out.Write("activity_log", "day", Field("Собрали прибыль.") + dayLog);
    // Works on a copy, since replace changes the array in place and dayLog is still needed for the
    // next seed.
    out.Write("activity_log", "lf", Field("x") + QByteArray(dayLog).replace("\r\n", "\n"));
    out.Write("activity_log", "utf8-bom", Field("x") + bom + FromCp1251(dayLog).toUtf8());
}

// Plays the sim's answers to the whole bot, method by method, and keeps what
// it answered in the layout of a bot_cycle input. Every `faultEvery`-th
// request (0: none) gets a failure status instead.
class RecordingSource final : public fuzz::AnswerSource {
  public:
    RecordingSource(const Answers& a, int faultEvery) : faultEvery_(faultEvery) {
        byMethod_ = {{"getCities", a.cities},
                     {"getCityInfo", a.cityInfo},
                     {"doCityAction", a.cityAction},
                     {"getInfo", a.info},
                     {"getAllBuildingsRewardsInfo", a.rewards},
                     {"office", a.office},
                     {"getUsersTasks", a.tasks},
                     {"getAllBuildingsRewards", a.collect},
                     {"useAllPresents", a.usePresents}};
        friends_ = a.vkFriends;
    }
    // Whatever is returned is also appended to recorded_, in the order of the requests, as a
    // replay has to hand the answers out in that same order.
    fuzz::Answer Next(const fuzz::OutgoingRequest& request) override {
        fuzz::Answer answer;
        // With faultEvery 3, requests 3, 6, 9 and so on fail, whatever their service. This comes
        // before the step count, so a failed doCityAction uses up no step.
        if (faultEvery_ > 0 && ++count_ % faultEvery_ == 0) {
            answer.kind = fuzz::Answer::Kind::Status;
            answer.status = 500;
            // The second byte, 0x64, is 100 and stands for the status 500 set above; the two must
            // change together.
            recorded_ += QByteArray("\x05\x64", 2);  // 400 + 100
            return answer;
        }
        switch (request.service) {
            case fuzz::Service::Game: {
                // The same answer again and again would grant energy for
                // ever: after a few steps the energy is spent.
                if (request.method == QLatin1String("doCityAction") && ++steps_ > 3) {
                    // The first three steps get the captured answer, the fourth and later ones
                    // this one.
                    answer.body = "<result><energy>0</energy></result>";
                    break;
                }
                const auto it = byMethod_.find(request.method);
                // A method that was not captured gets an empty result, so the run goes on.
                answer.body = it != byMethod_.end() ? it->second : QByteArray("<result/>");
                break;
            }
            case fuzz::Service::Social:
                // Both networks get the VK friends list, whichever of them is asked.
                answer.body = friends_;
                break;
            default:
                answer = fuzz::Healthy(request);
                break;
        }
        recorded_ += fuzz::EncodeRaw(answer.body);
        return answer;
    }
    const QByteArray& Recorded() const { return recorded_; }

  private:
    std::map<QString, QByteArray> byMethod_;
    QByteArray friends_;
    QByteArray recorded_;
    int faultEvery_;
    // Counts requests only while faults are on; with faultEvery_ at 0 the condition in Next stops
    // before the increment.
    int count_ = 0;
    int steps_ = 0;
};

void WriteBotCycleSeeds(SeedWriter& out, const Answers& a, const QString& scratch) {
    for (const auto& [name, faultEvery] : {std::pair{"sim", 0}, std::pair{"sim-faults", 3}}) {
        // A new source for each seed, so that counters and recorded bytes start from nothing.
        RecordingSource source(a, faultEvery);
        fuzz::RunBotCycles(source, scratch + QStringLiteral("/bot_cycle"));
        out.Write("bot_cycle", name, source.Recorded());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_capture_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    // Declared before the sim, so the folder is removed only after the sim object is gone.
    QTemporaryDir scratch;
    sim::SimServer sim;
    sim.Start();
    const Answers answers = Capture(sim, scratch.path());
    const QByteArray kamoraIni = Bytes(sim.KamoraIni());
    // The sim is no longer needed: the bot cycles below are answered from the captured bytes.
    sim.Stop();

    SeedWriter out(QString::fromLocal8Bit(argv[1]));
    // The last two arguments may be evaluated in either order, which does no harm as they write to
    // different paths in the scratch folder.
    WriteSeeds(out, answers, kamoraIni, ProgramOptions(scratch.path()), ProgramLog(scratch.path()));
    WriteBotCycleSeeds(out, answers, scratch.path());
    return out.Ok() ? 0 : 1;
}
