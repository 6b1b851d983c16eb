#include "fuzz/bot_cycle_engine.h"

#include <QDir>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "app/headless_front_end.h"
#include "bot/answer_values.h"
#include "bot/bot.h"
#include "bot/element_scan.h"
#include "common/clock.h"
#include "common/cp1251.h"
#include "common/service_config.h"
#include "game/extract_tag.h"
#include "game/game_answer.h"
#include "net/http_client.h"
#include "sim/services.h"
#include "sim/wire.h"
#include "social/sign_in.h"
#include "store/account_choices.h"
#include "store/ini_text.h"
#include "store/log_storage.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora::fuzz {

namespace {

[[noreturn]] void Broken(const QString& what) {
    std::fprintf(stderr, "property broken: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::abort();
}

void Require(bool condition, const QString& what) {
    if (!condition) {
        Broken(what);
    }
}

// --- the in-memory transport ---

class MemoryReply final : public QNetworkReply {
  public:
    MemoryReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                const Answer& answer, QObject* parent)
        : QNetworkReply(parent), body_(answer.body) {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        switch (answer.kind) {
            case Answer::Kind::Body:
            case Answer::Kind::Status:
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.status);
                if (answer.status >= 400) {
                    setError(ContentNotFoundError, QStringLiteral("status"));
                }
                break;
            case Answer::Kind::Cut:
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
                setError(RemoteHostClosedError, QStringLiteral("cut"));
                break;
            case Answer::Kind::TimeOut:
                body_.clear();
                setError(OperationCanceledError, QStringLiteral("time-out"));
                break;
        }
        if (operation == QNetworkAccessManager::HeadOperation) {
            body_.clear();
        }
        QMetaObject::invokeMethod(this, &MemoryReply::Deliver, Qt::QueuedConnection);
    }

    void abort() override { Finish(); }
    qint64 bytesAvailable() const override {
        return body_.size() - read_ + QNetworkReply::bytesAvailable();
    }
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, body_.size() - read_);
        if (n <= 0) {
            return finished_ ? -1 : 0;
        }
        std::memcpy(data, body_.constData() + read_, static_cast<std::size_t>(n));
        read_ += n;
        return n;
    }

  private:
    void Deliver() {
        if (finished_) {
            return;
        }
        Q_EMIT metaDataChanged();
        if (!body_.isEmpty()) {
            Q_EMIT readyRead();
        }
        Finish();
    }
    void Finish() {
        if (finished_) {
            return;
        }
        finished_ = true;
        setFinished(true);
        if (error() != NoError) {
            Q_EMIT errorOccurred(error());
        }
        Q_EMIT finished();
    }

    QByteArray body_;
    qint64 read_ = 0;
    bool finished_ = false;
};

class MemoryManager final : public QNetworkAccessManager {
  public:
    explicit MemoryManager(std::function<Answer(OutgoingRequest&)> answer)
        : answer_(std::move(answer)) {}

  protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        OutgoingRequest out;
        out.operation = operation;
        out.url = request.url();
        if (outgoingData != nullptr) {
            out.body = outgoingData->readAll();
        }
        return new MemoryReply(operation, request, answer_(out), this);
    }

  private:
    std::function<Answer(OutgoingRequest&)> answer_;
};

// --- the services ---

const QString kGameBase = QStringLiteral("http://game0.invalid");
const QString kGameBase1 = QStringLiteral("http://game1.invalid");
const QString kVkApi = QStringLiteral("http://api.vk.invalid/api.php");
const QString kMoiMirApi = QStringLiteral("http://api.moimir.invalid/");
const QString kProbe = QStringLiteral("http://probe.invalid/");
const QString kPublisher = QStringLiteral("http://publisher.invalid/");

ServiceConfig MemoryConfig() {
    ServiceConfig config = ServiceConfig::Defaults();
    config.Domen0 = kGameBase;
    config.Domen1 = kGameBase1;
    config.VkHost = QStringLiteral("http://vk.invalid");
    config.VkLoginHost = QStringLiteral("http://login.vk.invalid");
    config.MoiMirHost = QStringLiteral("http://moimir.invalid");
    config.MoiMirAuthHost = QStringLiteral("http://auth.moimir.invalid");
    config.VkApiUrl = kVkApi;
    config.MoiMirApiUrl = kMoiMirApi;
    config.ProbeUrl = kProbe;
    config.ServiceBaseUrl = kPublisher;
    const sim::Secrets secrets;
    config.SocialSecret[0] = QString::fromStdString(secrets.socialSecret0);
    config.SocialSecret[1] = QString::fromStdString(secrets.socialSecret1);
    config.GameSecretA = QString::fromStdString(secrets.gameSecretA);
    config.GameSecretB = QString::fromStdString(secrets.gameSecretB);
    return config;
}

// The fields of a form by name, each name once. Few enough for a list.
class FormFields {
  public:
    explicit FormFields(const QByteArray& body) : fields_(sim::ParseForm(body.toStdString())) {
        for (auto it = fields_.begin(); it != fields_.end(); ++it) {
            for (auto seen = fields_.begin(); seen != it; ++seen) {
                if (seen->first == it->first) {
                    Broken(QStringLiteral("a field is sent twice: ") +
                           QString::fromStdString(it->first));
                }
            }
        }
    }
    const sim::Fields& All() const { return fields_; }
    const std::string* Find(std::string_view name) const {
        for (const auto& [key, value] : fields_) {
            if (key == name) {
                return &value;
            }
        }
        return nullptr;
    }
    // A field the form must have.
    const std::string& Value(std::string_view name) const {
        const std::string* value = Find(name);
        if (value == nullptr) {
            Broken(QStringLiteral("a form without ") + QLatin1String(name));
        }
        return *value;
    }
    QString Text(std::string_view name) const { return QString::fromStdString(Value(name)); }

  private:
    sim::Fields fields_;
};

// A value that the request's form cannot misread: no separator of the form,
// no control character, no blank. Byte by byte: every byte of a longer UTF-8
// sequence is past the ASCII range, as is the character it makes.
bool PlainValue(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 32 || c == '&' || c == '=' || c == '%' || c == '+' || c == '"') {
            return false;
        }
    }
    return true;
}

struct CityPair {
    QString name;
    QString id;
};

// What the answers gave so far, and how the bot used it: each request is
// checked against it as it is sent.
class Protocol {
  public:
    Protocol(Bot& bot, HeadlessFrontEnd& ui) : bot_(bot), ui_(ui) {}

    Service Classify(OutgoingRequest& request) const;
    void Check(const OutgoingRequest& request);
    void Observe(const OutgoingRequest& request, const Answer& answer);

    void StartCycle() {
        requestsThisCycle_ = 0;
        energyGranted_ = std::max<qint64>(0, bot_.State().Energy);
        runsGranted_ = 0;
        retriesGranted_ = 0;
    }
    void CheckCycleBound() const;
    qint64 RequestsThisCycle() const { return requestsThisCycle_; }
    const std::vector<QString>& MissionIdTexts() const { return missionIds_; }
    bool AnyMissionList() const { return anyMissionList_; }
    const std::vector<CityPair>& Cities() const { return cities_; }
    // A friends answer gave no friend: the steps for friends have nothing
    // to send and are done for the day without a call.
    bool EmptyFriendsAnswered() const { return emptyFriendsAnswered_; }

  private:
    void CheckGame(const OutgoingRequest& request);
    void CheckSocial(const OutgoingRequest& request);
    void CheckCity(const QString& sent) const;
    void CheckFriend(const QString& id) const;

    Bot& bot_;
    HeadlessFrontEnd& ui_;
    std::vector<CityPair> cities_;
    std::vector<QString> missionIds_;  // "id" texts of the last mission list
    bool anyMissionList_ = false;
    QSet<QString> friends_;
    QString lastIdeas_;
    qint64 requestsThisCycle_ = 0;
    qint64 energyGranted_ = 0;
    qint64 runsGranted_ = 0;     // runs over the mission table that answers started
    qint64 retriesGranted_ = 0;  // requests that failed answers made the bot repeat
    qint64 friendsAnswered_ = 0;
    bool emptyFriendsAnswered_ = false;
};

Service Protocol::Classify(OutgoingRequest& request) const {
    const QString url = request.url.toString();
    if (url.startsWith(kGameBase + QStringLiteral("/kamora/universal.php?"))) {
        request.method = request.url.query();
        return Service::Game;
    }
    if (url == kVkApi) {
        return Service::Social;
    }
    if (url == kProbe) {
        return Service::Probe;
    }
    if (url == kPublisher + QStringLiteral("kamora/beta.txt") ||
        url == kPublisher + QStringLiteral("kamora/curver.php")) {
        request.method = request.url.fileName();
        return Service::Publisher;
    }
    return Service::Unknown;
}

void Protocol::Check(const OutgoingRequest& request) {
    ++requestsThisCycle_;
    // Checked as the requests go: a cycle that never ends never reaches its
    // end-of-cycle check.
    CheckCycleBound();
    switch (request.service) {
        case Service::Game:
            Require(request.operation == QNetworkAccessManager::PostOperation,
                    QStringLiteral("a game call that is no POST"));
            CheckGame(request);
            return;
        case Service::Social:
            Require(request.operation == QNetworkAccessManager::PostOperation,
                    QStringLiteral("a REST call that is no POST"));
            CheckSocial(request);
            return;
        case Service::Probe:
            Require(request.operation == QNetworkAccessManager::HeadOperation,
                    QStringLiteral("a probe that is no HEAD"));
            return;
        case Service::Publisher:
            Require(request.operation == QNetworkAccessManager::GetOperation,
                    QStringLiteral("a publisher request that is no GET"));
            return;
        case Service::Unknown:
            break;
    }
    Broken(QStringLiteral("a request no protocol describes: ") + request.url.toString());
}

void Protocol::CheckCity(const QString& sent) const {
    const QString chosen = ui_.CurrentCityText();
    if (ui_.CurrentCityIndex() < 0) {
        if (!sent.isEmpty()) {
            Broken(QStringLiteral("a city id sent with no city chosen: ") + sent);
        }
        return;
    }
    // A city the list gave twice under one name may be either.
    for (const CityPair& city : cities_) {
        if (city.name.compare(chosen, Qt::CaseInsensitive) == 0 && sent == city.id) {
            return;
        }
    }
    Broken(QStringLiteral("city id \"") + sent +
           QStringLiteral("\" is not an id the last city list gave for the chosen \"") + chosen +
           u'"');
}

void Protocol::CheckFriend(const QString& id) const {
    if (!friends_.contains(id)) {
        Broken(QStringLiteral("friend id \"") + id + QStringLiteral("\" no friends answer gave"));
    }
}

void Protocol::CheckGame(const OutgoingRequest& request) {
    const FormFields f(request.body);
    static const sim::Secrets secrets;
    const std::string* sig = f.Find("sig");
    if (sig == nullptr || sig->empty() ||
        sim::Md5Hex(sim::GameSignatureBase(f.All(), secrets, 0)) != *sig) {
        Broken(QStringLiteral("a game call with a wrong signature: ") +
               QString::fromUtf8(request.body));
    }
    Require(f.Value("user") == kViewerId && f.Value("key") == kAuthKey,
            QStringLiteral("a game call with a wrong identity"));
    for (const auto& [name, value] : f.All()) {
        if (!PlainValue(value)) {
            Broken(QStringLiteral("a value that changes the request's form: ") +
                   QString::fromStdString(name) + u'=' + QString::fromStdString(value));
        }
    }
    const QString method = f.Text("method");
    Require(method == request.method,
            QStringLiteral("the method in the address is not the one signed"));
    // The other names in order, as a map of them would list them.
    std::vector<std::string_view> names;
    for (const auto& field : f.All()) {
        const std::string_view name = field.first;
        if (name != "user" && name != "key" && name != "sig" && name != "method") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::string shape = method.toStdString() + ':';
    for (std::size_t i = 0; i < names.size(); ++i) {
        shape += i == 0 ? "" : ",";
        shape += names[i];
    }
    static const std::set<std::string, std::less<>> kBare = {
        "getCities:", "getAllBuildingsRewardsInfo:", "getInfo:",        "getUsersTasks:",
        "office:",    "getAllBuildingsRewards:",     "useAllPresents:",
    };
    if (kBare.count(shape) != 0) {
        return;
    }
    if (shape == "getCityInfo:city") {
        CheckCity(f.Text("city"));
    } else if (shape == "doCityAction:action_id,action_type,city") {
        CheckCity(f.Text("city"));
        Require(f.Value("action_type") == "3", QStringLiteral("action_type not 3"));
        const QString id = f.Text("action_id");
        bool given = false;
        for (const QString& text : missionIds_) {
            given = given || QString::number(ParseWholeNumber(text).value_or(0)) == id;
        }
        if (!anyMissionList_ || !given) {
            Broken(QStringLiteral("mission id ") + id + QStringLiteral(" no mission list gave"));
        }
    } else if (shape == "office:getidea") {
        const QString ideas = f.Text("getidea");
        Require(ideas == lastIdeas_ && ideas.toLongLong() > 0,
                QStringLiteral("getidea is not the ideascount the office gave"));
    } else if (shape == "challengeToDuel:enemy") {
        CheckFriend(f.Text("enemy"));
    } else if (shape == "sendPresent:present_id,recipients") {
        // No friends: the presents go to nobody, as the list says.
        const QString recipients = f.Text("recipients");
        for (const QString& id : recipients.isEmpty() ? QStringList() : recipients.split(u',')) {
            CheckFriend(id);
        }
        const int present = f.Text("present_id").toInt();
        Require(present >= 1 && present <= 5, QStringLiteral("present_id out of the list"));
    } else if (shape == "voteForFriend:friend_uid,model_id,vote") {
        CheckFriend(f.Text("friend_uid"));
        Require(f.Value("vote") == "5" && f.Value("model_id") == "1",
                QStringLiteral("a vote with other values"));
    } else {
        Broken(QStringLiteral("a game call no protocol describes: ") +
               QString::fromStdString(shape));
    }
}

void Protocol::CheckSocial(const OutgoingRequest& request) {
    const FormFields f(request.body);
    static const sim::Secrets secrets;
    const std::string* sig = f.Find("sig");
    Require(sig != nullptr && !sig->empty() &&
                sim::Md5Hex(sim::SocialSignatureBase(kViewerId, f.All(), secrets, 0)) == *sig,
            QStringLiteral("a REST call with a wrong signature"));
    const std::string* method = f.Find("method");
    Require(method != nullptr && *method == "getAppFriends",
            QStringLiteral("a REST call no protocol describes"));
}

std::vector<CityPair> CitiesIn(const QString& answer) {
    std::vector<CityPair> cities;
    ScanElements(ExtractTag(ReReadAsUtf8(answer), QStringLiteral("cities")), QStringLiteral("city"),
                 kCitySkip, [&](const QString& city) {
                     const QString id = ExtractTag(city, QStringLiteral("id"));
                     const QString name = ExtractTag(city, QStringLiteral("name"));
                     // Only a city whose id can go into a request unchanged
                     // and whose name can be looked up is one to choose.
                     const bool digits =
                         !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) {
                             return c >= u'0' && c <= u'9';
                         });
                     if (!city.contains(QLatin1String("<!-- no data in 'mastery' -->")) && digits &&
                         !name.contains(u'=')) {
                         cities.push_back({name, id});
                     }
                     return true;
                 });
    return cities;
}

void Protocol::Observe(const OutgoingRequest& request, const Answer& answer) {
    const bool answered =
        answer.kind == Answer::Kind::Body && answer.status >= 200 && answer.status < 300;
    if (!answered) {
        // The social and publisher requests are asked again until they get
        // an answer, each failure reported after a probe: the failed answer
        // pays for the probe and the next attempt.
        if (request.service == Service::Social || request.service == Service::Publisher) {
            retriesGranted_ += 2;
        }
        return;
    }
    // The game client reads one character per byte.
    const QString asCp1251 = FromCp1251(answer.body);
    if (request.service == Service::Social) {
        QString error;
        if (const auto ids = ParseFriendsAnswer(QString::fromUtf8(answer.body), &error, nullptr)) {
            for (const QString& id : *ids) {
                friends_.insert(id);
            }
            friendsAnswered_ += ids->size();
            emptyFriendsAnswered_ = emptyFriendsAnswered_ || ids->isEmpty();
        }
        return;
    }
    if (request.service != Service::Game) {
        return;
    }
    const QString method = request.method;
    if (method == QLatin1String("getCities")) {
        std::vector<CityPair> cities = CitiesIn(asCp1251);
        if (!cities.empty() || cities_.empty()) {
            cities_ = std::move(cities);
        }
    } else if (method == QLatin1String("getCityInfo") && asCp1251 != QLatin1String("-1")) {
        ++runsGranted_;  // a refreshed table starts a run over it
        // A page that is not the game's leaves the bot's table as it was.
        if (!IsGameAnswer(asCp1251)) {
            return;
        }
        anyMissionList_ = true;
        missionIds_.clear();
        ScanElements(ExtractTag(ReReadAsUtf8(asCp1251), QStringLiteral("missions")),
                     QStringLiteral("mission"), kMissionSkip, [&](const QString& mission) {
                         if (missionIds_.size() >= static_cast<std::size_t>(kMissionRows)) {
                             return false;
                         }
                         missionIds_.push_back(ExtractTag(mission, QStringLiteral("id")));
                         return true;
                     });
    } else if (method == QLatin1String("office") && !request.body.contains("getidea")) {
        const auto ideas = ParseWholeNumber(ExtractTag(asCp1251, QStringLiteral("ideascount")));
        lastIdeas_ = ideas ? QString::number(*ideas) : QString();
    } else if (method == QLatin1String("doCityAction") || method == QLatin1String("getInfo")) {
        if (const auto energy = ParseWholeNumber(ExtractTag(asCp1251, QStringLiteral("energy")))) {
            energyGranted_ += std::max<qint64>(0, *energy);
            // A step's answer that reports the energy starts a run over the
            // whole table, whose missions may need no energy at all (their
            // need is the server's word, zero or less included).
            runsGranted_ += method == QLatin1String("doCityAction") ? 1 : 0;
        }
    }
}

// Every call is at most three attempts, each failed one followed by a probe.
// The fixed steps make a few dozen calls; each friend adds a vote and a
// share of the presents; each mission step must be paid by energy that an
// answer reported (or that the cycle began with), or be one of the rows of a
// run over the table: the two runs of a cycle, and one more for each mission
// list and for each step answer that reported the energy. A social or
// publisher request the bot repeats until it is answered costs two requests
// (its probe and the next attempt) per failed answer.
void Protocol::CheckCycleBound() const {
    constexpr qint64 kPerCall = 6;
    constexpr qint64 kFixedCalls = 40;
    const qint64 bound = kPerCall * (kFixedCalls + 3 * friendsAnswered_ + energyGranted_ +
                                     (2 + runsGranted_) * kMissionRows) +
                         retriesGranted_;
    if (requestsThisCycle_ > bound) {
        Broken(QStringLiteral("%1 requests in one cycle, more than the answers allow (%2)")
                   .arg(requestsThisCycle_)
                   .arg(bound));
    }
}

// --- the files ---

// options.ini in memory: the run checks the INI text the bot wrote, without
// a safe replace on disk for every key.
class MemorySettings final : public SettingsStorage {
  public:
    std::optional<QByteArray> Load(const QString& path) const override {
        const auto it = files_.find(path);
        return it == files_.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    void Save(const QString& path, const QByteArray& bytes) override { files_[path] = bytes; }

  private:
    std::map<QString, QByteArray> files_;
};

// The day's logs in memory, byte for byte what the files would hold: the
// log's own code still prepares and appends every line.
class MemoryLog final : public LogStorage {
  public:
    std::optional<Ends> ReadEnds(const QString& path, int headBytes, int tailBytes) const override {
        const auto it = files_.find(path);
        if (it == files_.end()) {
            return std::nullopt;
        }
        const QByteArray& bytes = it->second;
        return Ends{bytes.size(), bytes.left(headBytes), bytes.right(tailBytes)};
    }
    QByteArray ReadAll(const QString& path) const override {
        const auto it = files_.find(path);
        return it == files_.end() ? QByteArray() : it->second;
    }
    void Replace(const QString& path, const QByteArray& bytes) override { files_[path] = bytes; }
    void Append(const QString& path, const QByteArray& bytes) override { files_[path] += bytes; }

    const std::map<QString, QByteArray>& Files() const { return files_; }

  private:
    std::map<QString, QByteArray> files_;
};

// "H:mm:ss:\t" or "HH:mm:ss:\t", then a text without a line break.
bool InLogLineForm(QStringView line) {
    const auto digit = [&](qsizetype i) { return line[i] >= u'0' && line[i] <= u'9'; };
    const qsizetype tab = line.indexOf(u'\t');
    if (tab != 8 && tab != 9) {
        return false;
    }
    const qsizetype h = tab - 8;  // the hour's first digit, when it has two
    for (qsizetype i = 0; i < tab; ++i) {
        const bool colon = i == h + 1 || i == h + 4 || i == h + 7;
        if (colon ? line[i] != u':' : !digit(i)) {
            return false;
        }
    }
    return !line.contains(u'\r') && !line.contains(u'\n');
}

void CheckLog(const MemoryLog& log, const QString& folder) {
    static const QRegularExpression kName(QStringLiteral("^log\\d{4}-\\d\\d-\\d\\d\\.txt$"));
    const QString prefix = folder + QStringLiteral("/log/");
    for (const auto& [path, bytes] : log.Files()) {
        Require(path.startsWith(prefix), QStringLiteral("a log file in another folder: ") + path);
        const QString name = path.mid(prefix.size());
        Require(kName.match(name).hasMatch(),
                QStringLiteral("a log file of another name: ") + name);
        Require(bytes.isEmpty() || bytes.endsWith("\r\n"),
                QStringLiteral("a log that does not end with a line break"));
        const QString text = FromCp1251(bytes);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        for (const QString& line : lines) {
            if (!InLogLineForm(line)) {
                Broken(QStringLiteral("a log line not of the log's form: ") + line.left(200));
            }
        }
    }
}

}  // namespace

void RunBotCycles(AnswerSource& source, const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const ServiceConfig config = MemoryConfig();
    // Late in the day: the next cycle is on the next day and loads the lists again.
    VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(23, 58, 30)));
    // Every answer is in memory and every timer virtual: nothing can arrive
    // between two steps of a pause that the pass at its start would miss.
    clock.SetPumpStepsPerEventPass(100);
    PasswordVault vault(PasswordVault::KeyStore::File, folder);
    BotPaths paths;
    paths.settingsFile = folder + QStringLiteral("/options.ini");
    paths.logFolder = folder + QStringLiteral("/log");

    Protocol* protocol = nullptr;
    QSet<QString> answeredMethods;
    SetAccessManagerFactory([&] {
        return std::make_shared<MemoryManager>([&](OutgoingRequest& request) {
            request.service = protocol->Classify(request);
            protocol->Check(request);
            const Answer answer = source.Next(request);
            protocol->Observe(request, answer);
            if (request.service == Service::Game && answer.kind == Answer::Kind::Body &&
                answer.status >= 200 && answer.status < 300 && answer.body != "-1") {
                answeredMethods.insert(request.method);
            }
            return answer;
        });
    });

    // Every check box ticked, as the start restores them.
    const auto settings = std::make_shared<MemorySettings>();
    SetSettingsStorage(settings);
    {
        Settings options(paths.settingsFile);
        for (const Choice box : ActionBoxes()) {
            WriteChoice(options, box, 1);
        }
    }
    const auto log = std::make_shared<MemoryLog>();
    SetLogStorage(log);
    {
        Bot bot(config, clock, vault, paths);
        HeadlessFrontEnd ui(bot);
        bot.AttachFrontEnd(&ui);
        Protocol checks(bot, ui);
        protocol = &checks;
        bot.SeedRandom(1);
        StateRecord& state = bot.State();
        state.Portal = 0;
        state.ViewerId = QString::fromLatin1(kViewerId);
        state.AuthKey = QString::fromLatin1(kAuthKey);

        int cycles = 0;
        QObject::connect(&bot, &Bot::CycleFinished, [&] {
            checks.CheckCycleBound();
            ++cycles;
            checks.StartCycle();
            // A cycle that outlasts the interval has the next one run right
            // after it: the run ends by stopping the timer.
            if (cycles >= 1 + kExtraCycles) {
                bot.Timer1().SetEnabled(false);
            }
        });
        checks.StartCycle();
        bot.StartBot();
        while (bot.BotStarted() && cycles < 1 + kExtraCycles && bot.Timer1().IsEnabled()) {
            const QDateTime tick = bot.Timer1().NextTickAt();
            clock.Advance(std::max<qint64>(1, clock.Now().msecsTo(tick)));
        }

        // Settings read back with every key they had, dates only for the
        // steps whose call was answered.
        const std::optional<QByteArray> written = settings->Load(paths.settingsFile);
        Require(written.has_value(), QStringLiteral("options.ini is gone"));
        const IniText ini = IniText::FromBytes(*written);
        for (const Choice box : ActionBoxes()) {
            Require(ini.Value(OptionsSection(), ChoiceKey(box)).has_value(),
                    QStringLiteral("options.ini lost the key ") + ChoiceKey(box));
        }
        struct GateKey {
            const char* key;
            const char* method;
            bool forFriends;
        };
        const GateKey gates[] = {{"getUsersTasks", "getUsersTasks", false},
                                 {"Duel", "challengeToDuel", true},
                                 {"TakeFood", "useAllPresents", false},
                                 {"GiveFood", "sendPresent", true},
                                 {"FrStr", "voteForFriend", true},
                                 {"TakeZone", "getAllBuildingsRewards", false}};
        for (const auto& [key, method, forFriends] : gates) {
            if (ini.Value(QStringLiteral("Options"), QString::fromLatin1(key)).has_value()) {
                Require(answeredMethods.contains(QString::fromLatin1(method)) ||
                            (forFriends && checks.EmptyFriendsAnswered()),
                        QStringLiteral("the date of ") + QString::fromLatin1(key) +
                            QStringLiteral(" was written, but no ") + QString::fromLatin1(method) +
                            QStringLiteral(" was answered"));
            }
        }

        // The mission table holds what the last list gave, or the fallback.
        if (checks.AnyMissionList()) {
            const auto& ids = checks.MissionIdTexts();
            for (std::size_t row = 0; row < ids.size(); ++row) {
                const qint32 id = state.MissionTable[row].Id;
                if (id != ParseWholeNumber(ids[row]).value_or(0)) {
                    Broken(QStringLiteral("mission row %1 holds id %2, the list gave \"%3\"")
                               .arg(row)
                               .arg(id)
                               .arg(ids[row]));
                }
            }
        }
        CheckLog(*log, folder);
        SetAccessManagerFactory({});
    }
    SetSettingsStorage({});
    SetLogStorage({});
}

}  // namespace kamora::fuzz
