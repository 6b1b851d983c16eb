// Reading a hostile 4 MB game answer must stay linear in its size: the walk
// over "city" and "mission" elements must neither copy nor search the rest of
// the answer again for every element.
//
// The getCities answer is handed to LoadCities as CallGame returns it (one
// character per byte), so that figure is the reading alone; LoadCities ends
// with a small getCityInfo request to kamora-sim. The getCityInfo shapes go
// the whole way: the sim (in this process, over loopback) answers PickMission
// with the shape under test. The bot runs on a virtual clock, so the pause
// before every game call costs only its event processing.
//
// Figures: time per read, the answer's size, and how many cities the read
// found (a bare closing tag still counts as a city with an empty name).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot/bot.h"
#include "bot/recording_front_end.h"
#include "common/clock.h"
#include "common/cp1251.h"
#include "common/service_config.h"
#include "sim/sim_server.h"
#include "sim/world.h"
#include "store/password_vault.h"
#include "support/loopback_only.h"

namespace {

using namespace kamora;

// 4 MB, not MiB: under the game client's limit on an answer's size.
constexpr std::size_t kAnswerBytes = 4000000;

std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) {
        out += piece;
    }
    return out;
}

std::string Half(const std::string& piece) {
    return Repeat(piece, kAnswerBytes / 2);
}

struct Shape {
    const char* name;
    std::string body;
};

// Every shape is wrapped in the outer element, so the walk gets all of it.
std::vector<Shape> CityShapes() {
    return {
        {"bare_closing_tags", "<cities>" + Repeat("</city>", kAnswerBytes) + "</cities>"},
        {"unclosed_opening_tags_then_closing_tags",
         "<cities>" + Half("<city>") + Half("</city>") + "</cities>"},
        {"closing_tags_then_unclosed_opening_tags",
         "<cities>" + Half("</city>") + Half("<city><name>") + "</cities>"},
        {"broken_tags_between_closing_tags",
         "<cities>" + Repeat("<city </cit</city <cit y></city>", kAnswerBytes) + "</cities>"},
        {"fields_without_closing_tags",
         "<cities>" + Repeat("<city><name><id><city></city>", kAnswerBytes) + "</cities>"},
        {"well_formed_cities",
         "<cities>" +
             Repeat("<city><id>7</id><name>\xD0\x91\xD1\x83\xD1\x82\xD1\x8B\xD1\x80\xD0\xBA\xD0\xB0"
                    "</name></city>",
                    kAnswerBytes) +
             "</cities>"},
    };
}

std::vector<Shape> MissionShapes() {
    return {
        {"bare_closing_tags", "<missions>" + Repeat("</mission>", kAnswerBytes) + "</missions>"},
        {"unclosed_opening_tags_then_closing_tags",
         "<missions>" + Half("<mission>") + Half("</mission>") + "</missions>"},
        {"outer_element_unclosed", "<missions>" + Repeat("<mission><id>1</id>", kAnswerBytes)},
    };
}

struct Rig {
    explicit Rig(sim::SimServer& sim) {
        QFile ini(dir.filePath(QStringLiteral("kamora.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("cannot write kamora.ini");
        }
        ini.write(QByteArray::fromStdString(sim.KamoraIni()));
        ini.close();
        config = ServiceConfig::LoadFile(ini.fileName());
        vault = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File,
                                                dir.filePath(QStringLiteral("keys")));
        BotPaths paths;
        paths.settingsFile = dir.filePath(QStringLiteral("options.ini"));
        paths.logFolder = dir.filePath(QStringLiteral("log"));
        bot = std::make_unique<Bot>(config, clock, *vault, paths);
        ui.bot = bot.get();
        bot->AttachFrontEnd(&ui);
        const sim::Account& account = sim.DemoAccount(0);
        bot->State().ViewerId = QString::fromStdString(account.viewerId);
        bot->State().AuthKey = QString::fromStdString(account.authKey);
        bot->Net().IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
    }

    QTemporaryDir dir;
    ServiceConfig config;
    VirtualClock clock{QDateTime(QDate(2011, 3, 11), QTime(12, 0))};
    std::unique_ptr<PasswordVault> vault;
    std::unique_ptr<Bot> bot;
    testing::RecordingFrontEnd ui;
};

sim::SimServer* g_sim = nullptr;

void BM_ReadCities(benchmark::State& state) {
    const Shape shape = CityShapes().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(shape.name);
    sim::World& world = g_sim->TheWorld();
    world.ClearAnswers();
    world.SetAnswer("getCityInfo", "<missions></missions>");
    const QString answer = FromCp1251(QByteArray::fromStdString(shape.body));
    Rig rig(*g_sim);
    for (auto _ : state) {
        rig.bot->LoadCities(answer);
    }
    state.counters["answer_bytes"] = static_cast<double>(shape.body.size());
    state.counters["cities"] = rig.bot->State().CityList.Count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(shape.body.size()));
}

void BM_ReadCityInfo(benchmark::State& state) {
    const Shape shape = MissionShapes().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(shape.name);
    sim::World& world = g_sim->TheWorld();
    world.ClearAnswers();
    world.SetAnswer("getCityInfo", shape.body);
    Rig rig(*g_sim);
    // Any read of the answer overwrites row 0; a refused answer leaves it.
    constexpr qint32 kUnread = 123456;
    rig.bot->State().MissionTable[0].Id = kUnread;
    for (auto _ : state) {
        rig.bot->PickMission();
    }
    if (rig.bot->State().MissionTable[0].Id == kUnread) {
        state.SkipWithError("the game client did not hand over the answer");
    }
    state.counters["answer_bytes"] = static_cast<double>(shape.body.size());
    state.counters["first_id"] = rig.bot->State().MissionTable[0].Id;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(shape.body.size()));
}

BENCHMARK(BM_ReadCities)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCityInfo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    sim::SimOptions options;
    options.energyRegenSeconds = 0;
    sim::SimServer sim(options);
    sim.Start();
    g_sim = &sim;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sim.Stop();
    return 0;
}
