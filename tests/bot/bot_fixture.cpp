/*
 * Runs a bot against the simulated game server, on a clock, settings file and log folder that
 * belong to the test, and reads back what the bot did. SetUp() prepares the configuration,
 * MakeBot() builds the bot from it, and SignedIn() then fills in the state a sign-in would leave.
 * After a cycle, GameRequests() gives the requests since the last MarkRequests(), and
 * LogMessages() and Option() read what was written to the log and the settings.
 */
#include "bot_fixture.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "common/cp1251.h"
#include "common/day_time.h"

namespace kamora::testing {

QDateTime March11(int hour, int minute, int second) {
    return QDateTime(QDate(2011, 3, 11), QTime(hour, minute, second));
}

sim::SimOptions BotTest::MakeSimOptions() const {
    sim::SimOptions options;
    options.energyRegenSeconds = 0;
    options.world.ideaSeconds = 0;
    return options;
}

void BotTest::SetUp() {
    SimTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    // The world takes its time from worldMs_ and not from the computer's clock.
    TheWorld().SetTimeSource([this] { return worldMs_.load(); });
    config_ = Config();
}

void BotTest::TearDown() {
    // The bot goes first, while the clock, the vault and the simulator it works with still exist.
    bot_.reset();
    SimTest::TearDown();
}

Bot& BotTest::MakeBot(const QDateTime& start) {
    clock_ = std::make_unique<VirtualClock>(start);
    vault_ = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File,
                                             dir_.filePath(QStringLiteral("keys")));
    BotPaths paths;
    paths.settingsFile = SettingsPath();
    paths.logFolder = LogFolder();
    bot_ = std::make_unique<Bot>(config_, *clock_, *vault_, paths);
    bot_->AttachFrontEnd(&ui_);
    // A fixed seed keeps the bot's random picks the same from run to run.
    bot_->SeedRandom(7);
    ui_.bot = bot_.get();
    return *bot_;
}

void BotTest::SignedIn(const QStringList& friends) {
    StateRecord& state = bot_->State();
    state.Portal = 0;
    state.ViewerId = QString::fromStdString(VkAccount().viewerId);
    state.AuthKey = QString::fromStdString(VkAccount().authKey);
    state.FriendIds = friends;
    // Set even for an empty list, so that having no friends is not taken for friends not loaded
    // yet.
    state.FriendsLoaded = true;
    bot_->Net().IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
}

QStringList BotTest::GameRequests() {
    QStringList out;
    const auto requests = Sim().Requests(sim::Service::Game0);
    for (std::size_t i = requestMark_; i < requests.size(); ++i) {
        QStringList fields;
        for (const auto& [name, value] : requests[i].fields) {
            // These fields are dropped so that expected texts need to name just what a step asks
            // for.
            if (name != "user" && name != "key" && name != "sig") {
                fields.append(QString::fromStdString(name + "=" + value));
            }
        }
        out.append(fields.join(u'&'));
    }
    return out;
}

void BotTest::MarkRequests() {
    requestMark_ = Sim().Requests(sim::Service::Game0).size();
}

QString BotTest::Sent(const QString& methodText) {
    QStringList parts = methodText.split(u'&');
    // Puts expected fields into the order GameRequests() shows: "vote=5&method=x" becomes
    // "method=x&vote=5".
    std::sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return parts.join(u'&');
}

QStringList BotTest::Sent(const QStringList& methodTexts) {
    QStringList out;
    for (const QString& text : methodTexts) {
        out.append(Sent(text));
    }
    return out;
}

QStringList BotTest::LogMessages() const {
    QStringList messages;
    const QDir folder(LogFolder());
    for (const QString& name :
         folder.entryList({QStringLiteral("log*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << name.toStdString();
            continue;
        }
        for (const QString& line : FromCp1251(file.readAll()).split(QStringLiteral("\r\n"))) {
            // The text up to the first colon and tab is cut off, so "12:00:00:\tabc" gives "abc".
            // Lines without that mark are skipped.
            const auto cut = line.indexOf(QStringLiteral(":\t"));
            if (cut >= 0) {
                messages.append(line.mid(cut + 2));
            }
        }
    }
    return messages;
}

int BotTest::LogCount(const QString& message) const {
    return static_cast<int>(LogMessages().count(message));
}

QString BotTest::Option(const QString& key) const {
    // A key that was not written reads as an empty string, which tests use to check that a gate is
    // still open.
    return bot_->TheSettings().ReadString(QStringLiteral("Options"), key, QString());
}

QString BotTest::Today() const {
    // The virtual clock's date, in the form the gate dates are stored in.
    return DateText(clock_->Now().date());
}

}  // namespace kamora::testing
